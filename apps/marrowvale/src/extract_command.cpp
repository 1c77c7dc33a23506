// SPDX-License-Identifier: MIT
// extract: files written as DIR/TT/XXXXXXXX.bin, read in one pass over the archive and written by
// its worker threads. Names come from ids alone. A file already there is compared with the
// archive's bytes: one that is identical stays as it is, one that differs is kept and reported
// (--force replaces it), so a wrong file is never passed over in silence. A file that cannot be
// read, or whose bytes overlap another's, is reported and skipped; an alias of a lower id (the
// same offset, size and flags) becomes a hard link to that id's file once the pass is done; a
// destination that cannot take more (a full device, a read-only file system) stops the pass, or
// keeps it from starting, in one line. Nothing is written outside DIR: a type folder is never
// reached through a symbolic link, and whatever stands at DIR/TT instead of a folder is kept and
// named once, with the count of its files that were not written. An interrupt stops the pass
// too: what was written stays, and the summary says what was not. The folders are the
// destination's (extract_destination.hpp), what became of each file the ledger's
// (extract_ledger.hpp).

#include <marrowvale_tool/file_compare.hpp>
#include <marrowvale_tool/file_writer.hpp>
#include <marrowvale_tool/interrupts.hpp>

#include "commands.hpp"
#include "directory_losses.hpp"
#include "display.hpp"
#include "extract_destination.hpp"
#include "extract_ledger.hpp"
#include "options.hpp"
#include "progress.hpp"
#include "thread_shortfall.hpp"

#include <marrowvale_selections/entry_selection.hpp>
#include <marrowvale_selections/file_id.hpp>
#include <marrowvale_selections/file_name.hpp>

#include <fmt/format.h>
#include <CLI/CLI.hpp>

#include <atomic>
#include <cerrno>
#include <ctime>
#include <memory>

namespace marrowvale_tool {

// What the command line gave the subcommand.
namespace {

struct ExtractArguments {
    std::filesystem::path to;
    marrowvale_selections::Selection selection;  // every file when it has no element
    bool raw = false;
    bool force = false;
    bool verbose = false;  // -v: a line for each file written
    bool quiet = false;    // -q: the summary only when a file was neither written nor unchanged
    bool salvage = false;
};

}  // namespace

using marrowvale_selections::file_name;
using marrowvale_selections::format_id;
using marrowvale_selections::resolve_selection;
using marrowvale_selections::ResolvedSelection;

namespace {

using marrowvale_dat::DatFileEntry;
using marrowvale_dat::PassFile;
using marrowvale_dat::PassOutcome;

// The pass over the selected files, each written through the destination and its result kept in
// the ledger by its position among `entries`.
class Extraction {
public:
    Extraction(const Context& context, const ExtractArguments& arguments,
               std::span<const DatFileEntry> entries)
        : context_(context),
          arguments_(arguments),
          entries_(entries),
          destination_(context, arguments.to, arguments.force),
          ledger_(entries) {}

    // False when DIR is something other than a folder (reported). A folder that takes no file
    // is reported once, and the pass is not run: every file is counted as not reached.
    bool open_destination() { return destination_.open(entries_); }

    // The pass over the entries, then the links of the aliases it found.
    std::expected<marrowvale_dat::PassTotals, marrowvale_dat::DatError> run(
        const marrowvale_dat::DatDatabase& database, std::atomic<bool>& stop) {
        stop_ = &stop;
        if (destination_.takes_nothing()) return marrowvale_dat::PassTotals{};
        std::expected<marrowvale_dat::PassTotals, marrowvale_dat::DatError> passed;
        {
            Progress progress(context_.console, "extract", entries_.size());
            passed = database.pass(entries_,
                                   [&](const PassFile& file) {
                                       extract_one(file);
                                       progress.file_done(file.bytes.size());
                                   },
                                   {.raw = arguments_.raw,
                                    .jobs = context_.options.jobs,
                                    .stop = &stop,
                                    .short_of_threads = report_thread_shortfall(context_)});
        }
        link_aliases();
        return passed;
    }

    // Failures in id order, the files written under -v, then the summary; the exit status.
    int finish(std::uint64_t missing) {
        ledger_.report_first(destination_.unusable_folders());
        const bool complete =
            ledger_.write(context_, missing, arguments_.to,
                          {.verbose = arguments_.verbose, .quiet = arguments_.quiet});
        return complete && !destination_.takes_nothing() ? EXIT_OK : EXIT_FAILED;
    }

private:
    std::uint32_t id_at(std::size_t at) const { return entries_[at].id; }
    std::filesystem::path path_at(std::size_t at) const {
        return destination_.path_of(id_at(at));
    }

    // Counts the file at `at` as failed for its type folder, which is named once for all the
    // files it lost.
    void lose(std::size_t at, TypeFolder& folder) {
        folder.lost.fetch_add(1, std::memory_order_relaxed);
        ledger_.set(at, Result::Failed);
    }
    bool lost_to_its_folder(std::size_t at) {
        TypeFolder& folder = destination_.folder_of(id_at(at));
        if (folder.writer) return false;
        lose(at, folder);
        return true;
    }

    void extract_one(const PassFile& file) {
        const std::size_t at = file.position;
        const std::uint32_t id = file.entry->id;
        try {
            switch (file.outcome) {
                case PassOutcome::Read:
                    write_one(at, file.bytes);
                    break;
                case PassOutcome::Alias:
                    ledger_.add_alias(at, file.alias_of);
                    break;
                case PassOutcome::Refused:
                    ledger_.set(at, Result::Refused);
                    ledger_.report({id, context_.archive_path,
                                    marrowvale_dat::shared_bytes_message(id, file.shared),
                                    std::nullopt});
                    break;
                case PassOutcome::Failed:
                    ledger_.fail(at, {id, context_.archive_path, fetch_message(id, *file.error),
                                      *file.error});
                    break;
            }
        } catch (const std::exception& error) {
            ledger_.fail(at, {id, context_.archive_path,
                              fmt::format("file {}: {}", format_id(id), error.what()),
                              std::nullopt});
        }
    }

    void write_one(std::size_t at, std::span<const std::uint8_t> bytes) {
        const DatFileEntry& entry = entries_[at];
        // Handed over before the pass stopped, but not begun: the pass did not reach it.
        if (stop_->load()) return;
        if (lost_to_its_folder(at)) return;
        TypeFolder& folder = destination_.folder_of(entry.id);
        const std::string name = file_name(entry.id);
        const auto compare = [&] { return compare_with_bytes(folder.folder.fd(), name, bytes); };
        if (folder.existed && !arguments_.force && settle(at, compare())) return;
        if (folder.refuses_names.load()) return lose(at, folder);
        // The entry's timestamp is seconds since 1970, unsigned: 0xFFFFFFFF falls in 2106.
        settle_write(at,
                     folder.writer->write(name, bytes, static_cast<std::time_t>(entry.timestamp)),
                     compare);
    }

    // Where a write or a link left the file at `at`: written; kept where a file of that name
    // appeared meanwhile, written by another program, which `compare` then tells apart by what
    // it holds; or failed.
    template <class Compare>
    void settle_write(std::size_t at, const WriteResult& result, const Compare& compare) {
        if (result.outcome == WriteOutcome::Failed) {
            if (result.error == EACCES) {
                // The folder takes no new name: said once for all its files, as for a folder
                // that cannot be opened.
                TypeFolder& folder = destination_.folder_of(id_at(at));
                folder.refuses_names.store(true);
                return lose(at, folder);
            }
            if (ends_the_pass(result.error)) {
                stop_->store(true);
                // One line says the destination is lost; writes it cut short on other threads
                // at the same time leave their files among those not reached.
                if (destination_lost_.exchange(true)) return;
            }
            ledger_.fail(at, {id_at(at), path_at(at), system_message(result.error), std::nullopt});
        } else if (result.outcome == WriteOutcome::Written) {
            ledger_.set(at, Result::Written);
        } else {
            settle_kept(at, compare());
        }
    }

    void settle_kept(std::size_t at, const CompareResult& comparison) {
        if (settle(at, comparison)) return;
        ledger_.fail(at, {id_at(at), path_at(at),
                          fmt::format("{}: another program made and removed the file while it "
                                      "was written",
                                      format_id(id_at(at))),
                          std::nullopt});
    }

    // Counts the file at `at`'s name by how it compares with what it should hold; false when
    // there is none.
    bool settle(std::size_t at, const CompareResult& comparison) {
        const std::uint32_t id = id_at(at);
        switch (comparison.outcome) {
            case Comparison::Absent:
                return false;
            case Comparison::Identical:
                ledger_.set(at, Result::Unchanged);
                return true;
            case Comparison::Differs:
                ledger_.set(at, Result::Differs);
                ledger_.report({id, path_at(at),
                                fmt::format("{}: differs from the archive, kept; --force "
                                            "replaces it",
                                            format_id(id)),
                                std::nullopt});
                return true;
            case Comparison::Failed:
                ledger_.fail(at, {id, path_at(at),
                                  fmt::format("{}: cannot read it to compare it with the "
                                              "archive: {}",
                                              format_id(id), system_message(comparison.error)),
                                  std::nullopt});
                return true;
        }
        return true;
    }

    // Each alias becomes a hard link to its lower id's file, as archivers store hard links, once
    // that file holds the archive's bytes; a name that already has them, as the same file or a
    // copy, is unchanged. After a stop no alias is reached.
    void link_aliases() {
        for (const PendingLink& link : ledger_.aliases()) {
            if (stop_->load()) return;
            if (lost_to_its_folder(link.alias)) continue;
            const Result made = ledger_.result(link.original);
            if (made != Result::Written && made != Result::Unchanged) {
                if (made == Result::NotReached) continue;
                ledger_.fail(link.alias,
                             {id_at(link.alias), path_at(link.alias),
                              fmt::format("{}: not linked to the file of {}, which {}",
                                          format_id(id_at(link.alias)),
                                          format_id(id_at(link.original)),
                                          made == Result::Differs ? "differs from the archive"
                                                                  : "was not written"),
                              std::nullopt});
                continue;
            }
            link_alias(link.alias, link.original);
        }
    }

    void link_alias(std::size_t alias, std::size_t original) {
        const std::uint32_t alias_id = id_at(alias);
        const std::uint32_t original_id = id_at(original);
        const TypeFolder& from = destination_.folder_of(original_id);
        TypeFolder& to = destination_.folder_of(alias_id);
        const auto compare = [&] {
            return compare_with_file(to.folder.fd(), file_name(alias_id), from.folder.fd(),
                                     file_name(original_id));
        };
        // --force makes the name a link even where a copy has the bytes.
        if (!arguments_.force && settle(alias, compare())) return;
        if (to.refuses_names.load()) return lose(alias, to);
        settle_write(alias,
                     to.writer->link(from.folder.fd(), file_name(original_id), file_name(alias_id)),
                     compare);
    }

    const Context& context_;
    const ExtractArguments& arguments_;
    std::span<const DatFileEntry> entries_;  // ascending ids
    ExtractDestination destination_;
    ExtractLedger ledger_;
    std::atomic<bool>* stop_ = nullptr;
    std::atomic<bool> destination_lost_{false};  // a write ended the pass: it is named
};

}  // namespace

int run_extract(const Context& context, const ExtractArguments& arguments) {
    auto archive = open_archive(context, {}, arguments.salvage);
    if (!archive) return EXIT_FAILED;
    const ResolvedSelection selected =
        resolve_selection(arguments.selection, archive->database.files());
    const std::vector<DatFileEntry>& entries = selected.entries;
    // Every element that matches nothing is named, and counted as missing from the archive.
    for (const auto& unmatched : selected.unmatched) context.report_archive(unmatched.message);
    const std::uint64_t missing = selected.unmatched.size();

    Extraction extraction(context, arguments, entries);
    if (!extraction.open_destination()) return EXIT_FAILED;
    InterruptGuard interrupts;
    const auto passed = extraction.run(archive->database, interrupts.stop_requested());
    int status = extraction.finish(missing);
    if (!passed) {
        context.report_archive(marrowvale_dat::error::message(passed.error()), &passed.error());
        status = EXIT_FAILED;
    }
    return interrupts.exit_status(status_after_losses(status, archive->database));
}

SubcommandRun declare_extract(CLI::App& command) {
    struct Values {
        ExtractArguments arguments;
        std::vector<std::string> selection;
        std::vector<std::string> types;
    };
    auto values = std::make_shared<Values>();
    command.add_option("--to", values->arguments.to, "The folder to write into")
        ->option_text("DIR")
        ->required();
    add_type_option(command, values->types,
                    "Files of this type (the id's high byte, in hexadecimal); may be repeated");
    add_selection_operands(command, values->selection,
                           "Files to extract: ids, ranges 0x09000000-0x0900FFFF and globs '0900*' "
                           "(with --type, these as well); all when none is named");
    command.add_flag("--raw", values->arguments.raw, "The bytes as stored, not decompressed");
    command.add_flag("--force", values->arguments.force,
                     "Replace files that exist with other bytes (they are kept otherwise)");
    command.add_flag("-v,--verbose", values->arguments.verbose, "Name each file written");
    command.add_flag("-q,--quiet", values->arguments.quiet,
                     "No summary when every file was written or unchanged");
    add_salvage_flag(command, values->arguments.salvage);
    return [values](const Context& context) {
        ExtractArguments& arguments = values->arguments;
        arguments.selection = checked_selection(values->selection, values->types);
        return run_extract(context, arguments);
    };
}

}  // namespace marrowvale_tool
