// SPDX-License-Identifier: MIT
#include <marrowvale_formats/verify_json.hpp>

#include "indented_json.hpp"
#include "losses_json.hpp"

#include <fmt/format.h>

#include <string_view>

namespace marrowvale_formats {

namespace {

using marrowvale_dat::Finding;

// Called once with damage true and once with false, so each finding lands in exactly one of the
// two arrays, in the report's order. With no match the array is written empty.
void append_findings(IndentedJson& json, const marrowvale_dat::VerifyReport& report, bool damage) {
    json.open_array();
    for (const Finding& finding : report.findings) {
        if (finding.damage() != damage) continue;
        json.open_object();
        // A finding with a node is keyed "node" and its id is not written; one without falls back
        // to "id". A node of 0x4C00 becomes "0x00004C00".
        json.key(finding.node ? "node" : "id")
            .string(fmt::format("0x{:08X}", finding.node.value_or(finding.id)));
        json.key("kind").string(marrowvale_dat::finding_kind_name(finding.kind));
        json.key("message").string(finding.message);
        json.close();
    }
    json.close();
}

}  // namespace

void write_verify_json(const marrowvale_dat::VerifyReport& report,
                       std::optional<std::span<const marrowvale_dat::DirectoryLoss>> losses,
                       TextSink& sink) {
    const marrowvale_dat::VerifyTotals& totals = report.totals;
    // A stop outranks a failure: a report with both set is "stopped", not "failed".
    const bool failed = report.failure && !totals.stopped;
    // An absent list and an empty one both count as no directory damage here.
    const bool directory_damaged = losses && !losses->empty();
    const std::string_view status = failed                                       ? "failed"
                                    : totals.stopped                             ? "stopped"
                                    : report.damage_found() || directory_damaged ? "damaged"
                                                                                 : "sound";
    fmt::memory_buffer out;
    IndentedJson json(out);
    json.open_object();
    json.key("files").number(totals.files);
    json.key("files_checked").number(totals.checked);
    json.key("decompressed").number(totals.decompressed);
    json.key("motion_tables_parsed").number(totals.motion_tables);
    json.key("damaged");
    append_findings(json, report, true);
    json.key("warnings");
    append_findings(json, report, false);
    json.key("status").string(status);
    // A list that is given but empty still writes "losses": [], which tells it apart from a pass
    // that was given none.
    if (losses) {
        json.key("losses");
        append_losses(json, *losses);
    }
    json.close();
    // The whole document is built in memory, ended with a newline and handed to the sink in one
    // write.
    out.push_back('\n');
    sink.write(std::string_view(out.data(), out.size()));
}

}  // namespace marrowvale_formats
