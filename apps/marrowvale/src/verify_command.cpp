// SPDX-License-Identifier: MIT
// verify: every file read in one pass over the archive, every compressed file decompressed, every
// file of type 0x09 parsed as a motion table. One line per damaged file and per warning, by
// ascending id, then a summary. Given ids, ranges, globs or types, only the files they select.
// Decompression cannot fail: a stream that ends before its declared length is sound. Warnings
// (aliases, and entries a later entry of the same id shadows, which are not read) alone leave the
// status 0. --json gives the same as one JSON object. With --salvage, an archive whose directory is
// damaged is checked as far as its directory can be walked, and the summary counts the losses.

#include <marrowvale_tool/interrupts.hpp>

#include "commands.hpp"
#include "directory_losses.hpp"
#include "options.hpp"
#include "progress.hpp"
#include "stdout_sink.hpp"
#include "thread_shortfall.hpp"

#include <marrowvale_dat/verify.hpp>
#include <marrowvale_formats/verify_json.hpp>
#include <marrowvale_selections/entry_selection.hpp>

#include <fmt/format.h>
#include <CLI/CLI.hpp>

#include <memory>

#include <optional>
#include <span>
#include <string>

namespace marrowvale_tool {

// What the command line gave the subcommand.
namespace {

struct VerifyArguments {
    marrowvale_selections::Selection selection;  // every file when it has no element
    bool json = false;
    bool salvage = false;
};

}  // namespace

using marrowvale_selections::resolve_selection;
using marrowvale_selections::ResolvedSelection;

namespace {

using marrowvale_dat::Finding;
using marrowvale_dat::VerifyReport;

// The findings in id order, then the summary line.
std::string verify_text(const VerifyReport& report, std::size_t losses) {
    const marrowvale_dat::VerifyTotals& totals = report.totals;
    std::string out;
    for (const Finding& finding : report.findings) {
        out += finding.message;
        out += '\n';
    }
    out += totals.stopped ? fmt::format("{} of {} files checked", totals.checked, totals.files)
                          : fmt::format("{} files checked", totals.checked);
    out += fmt::format(" ({} decompressed, {} motion tables parsed): ", totals.decompressed,
                       totals.motion_tables);
    out += totals.damaged == 0 ? std::string(totals.stopped ? "none damaged" : "all sound")
                               : fmt::format("{} damaged", totals.damaged);
    if (totals.warnings > 0)
        out += fmt::format(", {} warning{}", totals.warnings, totals.warnings == 1 ? "" : "s");
    if (losses > 0) out += fmt::format(", {} directory loss{}", losses, losses == 1 ? "" : "es");
    out += totals.stopped ? ", stopped before the end\n" : "\n";
    return out;
}

}  // namespace

int run_verify(const Context& context, const VerifyArguments& arguments) {
    auto archive = open_archive(context, {}, arguments.salvage);
    if (!archive) return EXIT_FAILED;
    const marrowvale_dat::DatDatabase& database = archive->database;
    const ResolvedSelection selected = resolve_selection(arguments.selection, database.files());
    for (const auto& unmatched : selected.unmatched) context.report_archive(unmatched.message);

    InterruptGuard interrupts;
    VerifyReport report;
    {
        Progress progress(context.console, "verify", selected.entries.size());
        report = marrowvale_dat::verify(
            database, selected.entries,
            {.jobs = context.options.jobs,
             .stop = &interrupts.stop_requested(),
             .progress =
                 [&](const marrowvale_dat::DatFileEntry& entry) { progress.file_done(entry.size); },
             .short_of_threads = report_thread_shortfall(context)});
    }
    if (arguments.json) {
        StdoutSink sink(context.out);
        marrowvale_formats::write_verify_json(
            report, arguments.salvage ? std::optional(std::span(database.losses())) : std::nullopt,
            sink);
    } else {
        context.out.write(verify_text(report, database.losses().size()));
    }
    if (report.failure) {
        context.report_archive(marrowvale_dat::error::message(*report.failure), &*report.failure);
        return EXIT_FAILED;
    }
    const bool failed = report.damage_found() || !selected.unmatched.empty();
    return interrupts.exit_status(status_after_losses(failed ? EXIT_FAILED : EXIT_OK, database));
}

SubcommandRun declare_verify(CLI::App& command) {
    struct Values {
        VerifyArguments arguments;
        std::vector<std::string> selection;
        std::vector<std::string> types;
    };
    auto values = std::make_shared<Values>();
    add_selection_operands(command, values->selection,
                           "Files to check: ids, ranges 0x09000000-0x0900FFFF and globs '0900*' "
                           "(with --type, these as well); all when none is named");
    add_type_option(command, values->types,
                    "Files of this type (the id's high byte, in hexadecimal); may be repeated");
    command.add_flag("--json", values->arguments.json, "One JSON object");
    add_salvage_flag(command, values->arguments.salvage);
    return [values](const Context& context) {
        values->arguments.selection = checked_selection(values->selection, values->types);
        return run_verify(context, values->arguments);
    };
}

}  // namespace marrowvale_tool
