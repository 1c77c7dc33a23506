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
#include "display.hpp"
#include "options.hpp"
#include "progress.hpp"
#include "thread_shortfall.hpp"

#include <marrowvale_dat/file_type/motion_table.hpp>
#include <marrowvale_selections/entry_selection.hpp>
#include <marrowvale_selections/file_id.hpp>

#include <fmt/format.h>
#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <memory>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>

namespace marrowvale_tool {

// What the command line gave the subcommand.
namespace {

struct VerifyArguments {
    marrowvale_selections::Selection selection;  // every file when it has no element
    bool json = false;
    bool salvage = false;
};

}  // namespace

using marrowvale_selections::format_id;
using marrowvale_selections::resolve_selection;
using marrowvale_selections::ResolvedSelection;
using marrowvale_selections::type_of;

namespace {

using marrowvale_dat::DatFileEntry;
using marrowvale_dat::PassFile;
using marrowvale_dat::PassOutcome;

using marrowvale_dat::file_type::motion_table::FILE_TYPE;

struct Finding {
    std::uint32_t id;
    bool damage;            // else a warning
    std::string_view kind;  // "failed", "refused", "motion table", "alias", "shadowed" or
                            // "directory node" (id 0)
    std::string message;
    std::optional<std::uint32_t> node{};  // the directory node's offset, for "directory node"
};

// What the pass found, from any of its threads.
class Verification {
public:
    // Only compressed files and motion tables are looked into: every other file is sound once
    // its chain is read.
    static bool needs_bytes(const DatFileEntry& entry) {
        return entry.is_compressed() || type_of(entry.id) == FILE_TYPE;
    }

    void check(const PassFile& file) {
        const std::uint32_t id = file.entry->id;
        switch (file.outcome) {
            case PassOutcome::Read:
                checked_.fetch_add(1, std::memory_order_relaxed);
                check_content(*file.entry, file.bytes);
                break;
            case PassOutcome::Alias:
                checked_.fetch_add(1, std::memory_order_relaxed);
                found({id, false, "alias",
                       fmt::format("warning: {} is an alias of {}: the same offset, size and flags",
                                   format_id(id), format_id(file.alias_of))});
                break;
            case PassOutcome::Refused:
                checked_.fetch_add(1, std::memory_order_relaxed);
                found({id, true, "refused", marrowvale_dat::shared_bytes_message(id, file.shared)});
                break;
            case PassOutcome::Failed:
                checked_.fetch_add(1, std::memory_order_relaxed);
                found({id, true, "failed", fetch_message(id, *file.error)});
                break;
        }
    }

    void found(Finding finding) {
        std::lock_guard lock(mutex_);
        findings_.push_back(std::move(finding));
    }

    // The findings in id order, then the summary line.
    std::string text(std::size_t total, bool stopped, std::size_t losses) {
        sort();
        std::string out;
        std::size_t damaged = 0;
        for (const Finding& finding : findings_) {
            out += finding.message;
            out += '\n';
            if (finding.damage) ++damaged;
        }
        const std::size_t warnings = findings_.size() - damaged;
        const std::uint64_t checked = checked_.load();
        out += stopped ? fmt::format("{} of {} files checked", checked, total)
                       : fmt::format("{} files checked", checked);
        out += fmt::format(" ({} decompressed, {} motion tables parsed): ", decompressed_.load(),
                           tables_.load());
        out += damaged == 0 ? std::string(stopped ? "none damaged" : "all sound")
                            : fmt::format("{} damaged", damaged);
        if (warnings > 0) out += fmt::format(", {} warning{}", warnings, warnings == 1 ? "" : "s");
        if (losses > 0)
            out += fmt::format(", {} directory loss{}", losses, losses == 1 ? "" : "es");
        out += stopped ? ", stopped before the end\n" : "\n";
        return out;
    }

    // One object: the counts, the damaged files and the warnings in id order, the directory's
    // losses under --salvage, and the status: "sound", "damaged" (files or directory), "stopped"
    // (before the end) or "failed" (the pass itself).
    std::string json(std::size_t total, bool stopped, bool failed,
                     const std::optional<nlohmann::ordered_json>& losses) {
        sort();
        nlohmann::ordered_json damaged = nlohmann::ordered_json::array();
        nlohmann::ordered_json warnings = nlohmann::ordered_json::array();
        for (const Finding& finding : findings_) {
            (finding.damage ? damaged : warnings)
                .push_back({{finding.node ? "node" : "id",
                             format_id(finding.node ? *finding.node : finding.id)},
                            {"kind", finding.kind},
                            {"message", finding.message}});
        }
        const bool directory_damaged = losses && !losses->empty();
        const std::string_view status = failed                                ? "failed"
                                        : stopped                             ? "stopped"
                                        : damage_found() || directory_damaged ? "damaged"
                                                                              : "sound";
        nlohmann::ordered_json document = {
            {"files", total},
            {"files_checked", checked_.load()},
            {"decompressed", decompressed_.load()},
            {"motion_tables_parsed", tables_.load()},
            {"damaged", damaged},
            {"warnings", warnings},
            {"status", status},
        };
        if (losses) document["losses"] = *losses;
        return document.dump(1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) +
               "\n";
    }

    bool damage_found() const { return std::ranges::any_of(findings_, &Finding::damage); }

private:
    void sort() { std::ranges::stable_sort(findings_, {}, &Finding::id); }

    void check_content(const DatFileEntry& entry, std::span<const std::uint8_t> bytes) {
        if (entry.is_compressed()) decompressed_.fetch_add(1, std::memory_order_relaxed);
        if (type_of(entry.id) != FILE_TYPE) return;
        auto cursor = marrowvale_dat::ByteCursor::borrowing(bytes);
        auto table = marrowvale_dat::file_type::motion_table::MotionTable::read(cursor);
        tables_.fetch_add(1, std::memory_order_relaxed);
        if (!table) {
            found({entry.id, true, "motion table",
                   marrowvale_dat::file_type::motion_table::failure_message(
                       entry.id, table.error(), cursor.bytes().size())});
        }
    }

    std::atomic<std::uint64_t> checked_{0};
    std::atomic<std::uint64_t> decompressed_{0};
    std::atomic<std::uint64_t> tables_{0};
    std::mutex mutex_;
    std::vector<Finding> findings_;
};

}  // namespace

int run_verify(const Context& context, const VerifyArguments& arguments) {
    auto archive = open_archive(context, {}, arguments.salvage);
    if (!archive) return EXIT_FAILED;
    const marrowvale_dat::DatDatabase& database = archive->database;
    const ResolvedSelection selected = resolve_selection(arguments.selection, database.files());
    const std::vector<DatFileEntry>& entries = selected.entries;
    for (const auto& unmatched : selected.unmatched) context.report_archive(unmatched.message);

    Verification verification;
    for (const DatFileEntry& shadowed : database.shadowed()) {
        const bool is_selected =
            std::ranges::binary_search(entries, shadowed.id, {}, &DatFileEntry::id);
        if (!is_selected) continue;
        verification.found({shadowed.id, false, "shadowed",
                            fmt::format("warning: {} is listed more than once: its entry of {} "
                                        "bytes at offset 0x{:08X} is shadowed by a later one",
                                        format_id(shadowed.id), shadowed.size, shadowed.offset)});
    }
    InterruptGuard interrupts;
    std::expected<marrowvale_dat::PassTotals, marrowvale_dat::DatError> passed;
    {
        Progress progress(context.console, "verify", entries.size());
        passed = database.pass(entries,
                               [&](const PassFile& file) {
                                   verification.check(file);
                                   progress.file_done(file.entry->size);
                               },
                               {.jobs = context.options.jobs,
                                .stop = &interrupts.stop_requested(),
                                .needs_bytes = Verification::needs_bytes,
                                .short_of_threads = report_thread_shortfall(context)});
    }
    // Overlapping directory nodes are damage whatever is selected; they come before the files.
    if (passed) {
        for (const marrowvale_dat::SharedNodeBytes& node : passed->shared_nodes) {
            verification.found({0, true, "directory node",
                                marrowvale_dat::shared_node_bytes_message(node), node.node});
        }
    }
    const bool stopped = passed ? passed->stopped : passed.error().site().shrank;
    const std::size_t losses = database.losses().size();
    context.out.write(
        arguments.json ? verification.json(entries.size(), stopped, !passed && !stopped,
                                           arguments.salvage ? std::optional(losses_json(database))
                                                             : std::nullopt)
                       : verification.text(entries.size(), stopped, losses));
    if (!passed) {
        context.report_archive(marrowvale_dat::error::message(passed.error()), &passed.error());
        return EXIT_FAILED;
    }
    const bool failed = verification.damage_found() || !selected.unmatched.empty();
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
