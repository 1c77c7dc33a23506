// SPDX-License-Identifier: MIT
#include "verification.hpp"

#include "motion_table_text.hpp"

#include <marrowvale_dat/file_type/motion_table.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <mutex>

namespace marrowvale_python {

namespace {

using marrowvale_dat::DatFileEntry;
using marrowvale_dat::ErrorSite;
using marrowvale_dat::PassFile;
using marrowvale_dat::PassOutcome;

// Turns one pass over an archive into a sorted list of findings. verify_archive first records the
// shadowed entries the database already lists, then gives the pass needs_bytes to pick the files
// whose bytes are wanted, and a callback into Findings::check, which maps each outcome to a record
// or to nothing. Records go in through Findings::add under one mutex, as the pass may work with
// several jobs. Sorting comes last, once the pass has returned.
constexpr std::uint8_t MOTION_TABLE_TYPE = 0x09;

// The top byte of an id is compared: 0x09000001 >> 24 is 0x09, while 0x0A000001 gives 0x0A and is
// no motion table.
bool is_motion_table(const DatFileEntry& entry) { return entry.id >> 24 == MOTION_TABLE_TYPE; }

// Only compressed files and motion tables are looked into: any other file is sound once its
// chain is read.
bool needs_bytes(const DatFileEntry& entry) {
    // A motion table stored uncompressed counts too, as check_table parses its bytes.
    return entry.is_compressed() || is_motion_table(entry);
}

// The library's words for a file that failed, its chain named as the file's.
std::string failed_message(std::uint32_t id, const marrowvale_dat::DatError& error) {
    if (error.site().subject != ErrorSite::Subject::Chain) {
        return marrowvale_dat::error::message(error);
    }
    // Works on a copy of the site, so the offset stays as the error gave it and only the subject
    // and id change.
    ErrorSite site = error.site();
    site.subject = ErrorSite::Subject::File;
    site.id = id;
    return marrowvale_dat::error::message(marrowvale_dat::DatError(error.value(), site));
}

class Findings {
public:
    void add(Finding finding) {
        const std::lock_guard lock(mutex_);
        found_.push_back(std::move(finding));
    }

    void check(const PassFile& file) {
        const std::uint32_t id = file.entry->id;
        switch (file.outcome) {
            case PassOutcome::Read:
                check_table(*file.entry, file.bytes);
                break;
            case PassOutcome::Alias:
                add({"alias",
                     false,
                     id,
                     {id, file.alias_of},
                     file.entry->offset,
                     fmt::format("warning: 0x{:08X} is an alias of 0x{:08X}: the same offset, "
                                 "size and flags",
                                 id, file.alias_of)});
                break;
            case PassOutcome::Refused: {
                std::vector<std::uint32_t> ids{id};
                // ids keeps a single entry when shared.id is empty or is this same id, so no id is
                // listed twice.
                if (file.shared.id && *file.shared.id != id) ids.push_back(*file.shared.id);
                add({"refused", true, id, std::move(ids), file.shared.first,
                     marrowvale_dat::shared_bytes_message(id, file.shared)});
                break;
            }
            case PassOutcome::Failed:
                add({"failed",
                     true,
                     id,
                     {id},
                     file.error->site().offset,
                     failed_message(id, *file.error)});
                break;
        }
    }

    // Takes no lock and moves the records out, so call it once, after the last add. The stable
    // sort keeps the order of adding within one id.
    std::vector<Finding> in_id_order() && {
        std::ranges::stable_sort(found_, {}, &Finding::id);
        return std::move(found_);
    }

private:
    void check_table(const DatFileEntry& entry, std::span<const std::uint8_t> bytes) {
        if (!is_motion_table(entry)) return;
        // The cursor is kept beyond the read because, on failure, its position becomes the
        // finding's offset.
        auto cursor = marrowvale_dat::ByteCursor::borrowing(bytes);
        const auto table = marrowvale_dat::file_type::motion_table::MotionTable::read(cursor);
        if (table) return;
        add({"motion table",
             true,
             entry.id,
             {entry.id},
             cursor.position(),
             table_failure_message(entry.id, table.error(), cursor.bytes().size())});
    }

    std::mutex mutex_;
    std::vector<Finding> found_;
};

}  // namespace

std::expected<std::vector<Finding>, marrowvale_dat::DatError> verify_archive(
    const marrowvale_dat::DatDatabase& database, std::span<const DatFileEntry> ascending,
    unsigned jobs) {
    Findings findings;
    // Added before the pass, so a shadowed warning comes ahead of the other findings of its id.
    for (const DatFileEntry& shadowed : database.shadowed()) {
        findings.add({"shadowed",
                      false,
                      shadowed.id,
                      {shadowed.id},
                      shadowed.offset,
                      fmt::format("warning: 0x{:08X} is listed more than once: its entry of {} "
                                  "bytes at offset 0x{:08X} is shadowed by a later one",
                                  shadowed.id, shadowed.size, shadowed.offset)});
    }
    const auto passed =
        database.pass(ascending, [&](const PassFile& file) { findings.check(file); },
                      {.jobs = jobs, .needs_bytes = needs_bytes});
    // A failed pass drops what was found so far, shadowed entries included.
    if (!passed) return std::unexpected(passed.error());
    return std::move(findings).in_id_order();
}

}  // namespace marrowvale_python
