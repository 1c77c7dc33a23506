// SPDX-License-Identifier: MIT
#include <marrowvale_dat/verify.hpp>

#include <marrowvale_dat/byte_cursor.hpp>
#include <marrowvale_dat/file_type/motion_table.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <mutex>
#include <utility>

namespace marrowvale_dat {

namespace motion_table = file_type::motion_table;

// The switch has no default, so compilers that check enum switches can point out a new kind left
// without a name. The return after it serves values outside the enumerators.
std::string_view finding_kind_name(FindingKind kind) {
    switch (kind) {
        case FindingKind::DirectoryNode:
            return "directory node";
        case FindingKind::Failed:
            return "failed";
        case FindingKind::Refused:
            return "refused";
        case FindingKind::MotionTable:
            return "motion table";
        case FindingKind::Alias:
            return "alias";
        case FindingKind::Shadowed:
            return "shadowed";
    }
    return "failed";
}

// Lists the kinds that are mere warnings, so a kind added later counts as damage until it is named
// here.
bool is_damage(FindingKind kind) {
    return kind != FindingKind::Alias && kind != FindingKind::Shadowed;
}

namespace {

// The top byte of an id is its file type: 0x12345678 >> 24 gives 0x12. The shift binds tighter
// than the comparison.
bool is_motion_table(std::uint32_t id) { return id >> 24 == motion_table::FILE_TYPE; }

// Only compressed files and motion tables are looked into: every other file is sound once its
// chain is read.
bool needs_bytes(const DatFileEntry& entry) {
    // Has to cover whatever check_content parses: for a file left out here the pass still walks
    // the chain, but discards its bytes.
    return entry.is_compressed() || is_motion_table(entry.id);
}

// A chain that failed, named as the file whose chain it is.
std::string failed_message(std::uint32_t id, const DatError& error) {
    // Errors about another subject keep their own message. For a chain, a copy of the site gets
    // the file's id while the error's value stays the same, so the cause and the offsets survive.
    if (error.site().subject != ErrorSite::Subject::Chain) return error::message(error);
    ErrorSite site = error.site();
    site.subject = ErrorSite::Subject::File;
    site.id = id;
    return error::message(DatError(error.value(), site));
}

// Keeps only the range; who holds the bytes goes into the finding's partner and message.
ByteRun run_of(const SharedBytes& shared) { return {shared.first, shared.last}; }

// What the pass found, from any of its threads.
class Findings {
public:
    // Takes mutex_ itself, which is not recursive, so it must not be called with the lock held.
    void add(Finding finding) {
        const std::lock_guard lock(mutex_);
        found_.push_back(std::move(finding));
    }

    void check(const PassFile& file) {
        const std::uint32_t id = file.entry->id;
        // Counts each file handed over, whatever its outcome. Relaxed order is enough, since the
        // tally guards no other data.
        checked_.fetch_add(1, std::memory_order_relaxed);
        switch (file.outcome) {
            case PassOutcome::Read:
                check_content(*file.entry, file.bytes);
                break;
            case PassOutcome::Alias:
                // The pass marks a file as an alias only when the chain it repeats could be read;
                // one that repeats a refused or failed chain arrives with that outcome instead.
                add({.kind = FindingKind::Alias,
                     .id = id,
                     .partner = file.alias_of,
                     .offset = file.entry->offset,
                     .message = fmt::format(
                         "warning: 0x{:08X} is an alias of 0x{:08X}: the same offset, size and "
                         "flags",
                         id, file.alias_of)});
                break;
            case PassOutcome::Refused: {
                // Empty when a directory node holds the bytes. A chain that runs into its own
                // bytes names its own id as holder, which is cleared so that no file is listed as
                // its own partner; the message still says so.
                std::optional<std::uint32_t> holder = file.shared.id;
                if (holder == id) holder.reset();
                add({.kind = FindingKind::Refused,
                     .id = id,
                     .partner = holder,
                     .shared = run_of(file.shared),
                     .offset = file.shared.first,
                     .message = shared_bytes_message(id, file.shared)});
                break;
            }
            case PassOutcome::Failed:
                // Relies on error being set whenever the outcome is Failed.
                add({.kind = FindingKind::Failed,
                     .id = id,
                     .offset = file.error->site().offset,
                     .message = failed_message(id, *file.error)});
                break;
        }
    }

    // The files' findings in id order, the nodes' among them as the findings of id 0.
    void hand_over(std::vector<Finding> nodes, VerifyReport& report) {
        // The sort is stable, so findings of one id stay in the order they were added: the
        // shadowed ones, added before the pass starts, precede what the pass found.
        std::ranges::stable_sort(found_, {}, &Finding::id);
        // With file findings of ids 0 and 5 and two nodes, the order becomes 0, node, node, 5. If
        // no id is above 0, the nodes go to the end.
        const auto first_past_zero =
            std::ranges::find_if(found_, [](const Finding& finding) { return finding.id != 0; });
        found_.insert(first_past_zero, std::make_move_iterator(nodes.begin()),
                      std::make_move_iterator(nodes.end()));
        // Empties found_ without taking the lock, so this may run only once, after the pass has
        // returned and no thread adds findings.
        report.findings = std::move(found_);
        report.totals.checked = checked_.load();
        report.totals.decompressed = decompressed_.load();
        report.totals.motion_tables = tables_.load();
    }

private:
    void check_content(const DatFileEntry& entry, std::span<const std::uint8_t> bytes) {
        if (entry.is_compressed()) decompressed_.fetch_add(1, std::memory_order_relaxed);
        if (!is_motion_table(entry.id)) return;
        auto cursor = ByteCursor::borrowing(bytes);
        const auto table = motion_table::MotionTable::read(cursor);
        // Counted before the result is looked at, so tables that fail to parse are in the total
        // too.
        tables_.fetch_add(1, std::memory_order_relaxed);
        if (table) return;
        add({.kind = FindingKind::MotionTable,
             .id = entry.id,
             .offset = cursor.position(),
             .message =
                 motion_table::failure_message(entry.id, table.error(), cursor.bytes().size())});
    }

    std::atomic<std::uint64_t> checked_{0};
    std::atomic<std::uint64_t> decompressed_{0};
    std::atomic<std::uint64_t> tables_{0};
    std::mutex mutex_;
    std::vector<Finding> found_;
};

}  // namespace

// Needs ascending sorted by id, since the search below is binary. Shadowed entries are recorded
// first, then the pass feeds check, then hand_over fills the report that the last totals are
// counted from.
VerifyReport verify(const DatDatabase& database, std::span<const DatFileEntry> ascending,
                    const VerifyOptions& options) {
    Findings findings;
    for (const DatFileEntry& shadowed : database.shadowed()) {
        // A shadowed entry is reported only if its id is among the files asked for, so verifying a
        // selection does not warn about the rest of the archive.
        if (!std::ranges::binary_search(ascending, shadowed.id, {}, &DatFileEntry::id)) continue;
        findings.add({.kind = FindingKind::Shadowed,
                      .id = shadowed.id,
                      .offset = shadowed.offset,
                      .message = fmt::format("warning: 0x{:08X} is listed more than once: its "
                                             "entry of {} bytes at offset 0x{:08X} is shadowed "
                                             "by a later one",
                                             shadowed.id, shadowed.size, shadowed.offset)});
    }
    const auto passed = database.pass(ascending,
                                      [&](const PassFile& file) {
                                          // The file's findings are recorded before progress hears
                                          // of it. The callback runs on the thread that visits the
                                          // file, outside the findings' lock.
                                          findings.check(file);
                                          if (options.progress) options.progress(*file.entry);
                                      },
                                      {.jobs = options.jobs,
                                       .stop = options.stop,
                                       .needs_bytes = needs_bytes,
                                       .short_of_threads = options.short_of_threads});

    VerifyReport report;
    std::vector<Finding> nodes;
    if (passed) {
        for (const SharedNodeBytes& node : passed->shared_nodes) {
            nodes.push_back({.kind = FindingKind::DirectoryNode,
                             .node = node.node,
                             .shared = run_of(node.shared),
                             .offset = node.shared.first,
                             .message = shared_node_bytes_message(node)});
        }
        report.totals.stopped = passed->stopped;
    } else {
        // The pass breaks off when the archive shrinks under it, but looks for other changes only
        // after the last file, so not every failure means that files were left out. What was found
        // before the failure is still reported.
        report.totals.stopped = passed.error().site().shrank;
        report.failure = passed.error();
    }
    // Must come before the damage count, which reads report.findings.
    findings.hand_over(std::move(nodes), report);
    // The number asked for; checked can be lower when the pass ends early.
    report.totals.files = ascending.size();
    report.totals.damaged =
        static_cast<std::uint64_t>(std::ranges::count_if(report.findings, &Finding::damage));
    // Whatever is not damage is a warning: 5 findings with 3 damaged leave 2. The damaged are
    // counted from the same list, so this cannot wrap below zero.
    report.totals.warnings = report.findings.size() - report.totals.damaged;
    return report;
}

}  // namespace marrowvale_dat
