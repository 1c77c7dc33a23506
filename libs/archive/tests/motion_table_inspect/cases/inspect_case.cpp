// SPDX-License-Identifier: MIT
#include <motion_table_inspect/inspect_case.hpp>
#include "harness_err_sink.hpp"

#include <motion_table_report/report.hpp>

#include <marrowvale_common/entry_exists.hpp>
#include <marrowvale_dat/dat_database.hpp>
#include <marrowvale_dat/error.hpp>
#include <marrowvale_dat/utils.hpp>
#include <marrowvale_harness/harness.hpp>

#include <utility>
#include <vector>

#ifndef MARROWVALE_FALLBACK_PORTAL_DAT
#error "MARROWVALE_FALLBACK_PORTAL_DAT must name the fallback archive"
#endif

namespace motion_table_inspect {

namespace {

using marrowvale_dat::ByteCursor;
using marrowvale_dat::DatDatabase;

// Takes the bytes by value so the caller can move the file's contents in without a copy. A parse
// failure comes back as a ReadError, which load_human_motion_table turns into text.
std::expected<MotionTable, marrowvale_dat::ReadError> parse_table(
    std::vector<std::uint8_t> bytes) {
    // The cursor owns the bytes, so they are released as soon as the table is parsed.
    ByteCursor cursor(std::move(bytes));
    return MotionTable::read(cursor);
}

}  // namespace

// A discovered path is returned as it came, without an existence check here. Only the fallback is
// checked, so a discovered path that cannot be opened ends as a failure in
// load_human_motion_table, not as a skip.
std::optional<std::filesystem::path> locate_archive(
    std::optional<std::filesystem::path> discovered, const std::filesystem::path& fallback) {
    if (discovered) return discovered;
    if (marrowvale_common::entry_exists(fallback)) return fallback;
    return std::nullopt;
}

// Opening, fetching and parsing run in turn and stop at the first failure; the message's prefix
// tells which of the three failed.
std::expected<MotionTable, std::string> load_human_motion_table(
    const std::filesystem::path& archive) {
    using marrowvale_dat::error::debug_string;
    auto database = DatDatabase::open(archive);
    if (!database) {
        return std::unexpected("open client_portal.dat: " + debug_string(database.error()));
    }
    auto bytes = database->get_file(HUMAN_MOTION_TABLE_ID);
    if (!bytes) {
        return std::unexpected("motion table 0x09000001 must exist in retail portal: " +
                               debug_string(bytes.error()));
    }
    auto table = parse_table(std::move(*bytes));
    if (!table) {
        return std::unexpected("MotionTable::read should succeed on retail 0x09000001: " +
                               marrowvale_dat::to_string(table.error()));
    }
    // The local result carries a ReadError and the return type a string, so the table is moved out
    // and wrapped anew; without the move it would be copied.
    return std::move(*table);
}

void inspect_motion_table(std::optional<std::filesystem::path> discovered,
                          const std::filesystem::path& fallback,
                          motion_table_report::LineSink& sink) {
    const auto archive = locate_archive(std::move(discovered), fallback);
    if (!archive) {
        sink.line(FMT_COMPILE("{}"), SKIP_LINE);
        // The skip line may still sit in the sink's buffer, and buffered lines are lost when the
        // sink is destroyed. The other path needs no flush here because write_report ends with
        // one.
        sink.flush();
        return;
    }
    const auto table = load_human_motion_table(*archive);
    // The dereference on the next line relies on fail not returning, since an empty result holds
    // no table.
    if (!table) marrowvale_harness::fail(table.error());
    motion_table_report::write_report(*table, sink);
}

void inspect_human_motion_table_0x09000001() {
    HarnessErrSink sink;
    inspect_motion_table(marrowvale_dat::utils::get_portal_dat_path(),
                         MARROWVALE_FALLBACK_PORTAL_DAT, sink);
}

}  // namespace motion_table_inspect
