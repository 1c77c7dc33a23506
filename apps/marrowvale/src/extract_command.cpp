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
// too: what was written stays, and the summary says what was not.

#include <marrowvale_tool/file_compare.hpp>
#include <marrowvale_tool/file_writer.hpp>
#include <marrowvale_tool/interrupts.hpp>

#include "commands.hpp"
#include "directory_losses.hpp"
#include "display.hpp"
#include "extract_summary.hpp"
#include "options.hpp"
#include "progress.hpp"
#include "thread_shortfall.hpp"

#include <marrowvale_common/file_descriptor.hpp>
#include <marrowvale_selections/entry_selection.hpp>
#include <marrowvale_selections/file_id.hpp>
#include <marrowvale_selections/file_name.hpp>

#include <fmt/format.h>
#include <CLI/CLI.hpp>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <unordered_map>

namespace marrowvale_tool {

using marrowvale_selections::file_name;
using marrowvale_selections::file_path;
using marrowvale_selections::format_id;
using marrowvale_selections::resolve_selection;
using marrowvale_selections::ResolvedSelection;
using marrowvale_selections::type_folder_name;
using marrowvale_selections::type_of;

namespace {

using marrowvale_dat::DatFileEntry;
using marrowvale_dat::PassFile;
using marrowvale_dat::PassOutcome;

// Errors of the destination as a whole: no later file can fare better.
bool ends_the_pass(int error) {
    return error == ENOSPC || error == EDQUOT || error == EROFS || error == EIO;
}

// Errors making a type folder in DIR, or DIR itself, that say DIR takes no file at all.
bool takes_no_file(int error) { return ends_the_pass(error) || error == EACCES || error == EPERM; }

// What stands at a name instead of a folder, in words.
std::string_view kind_of(mode_t mode) {
    if (S_ISLNK(mode)) return "a symbolic link";
    if (S_ISREG(mode)) return "a regular file";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    return "of an unknown kind";
}

// A folder opened for the pass; closed when released.
using OpenFolder = marrowvale_common::FileDescriptor;

// One type's folder DIR/TT: made when missing. Files are compared with what is there only in a
// folder that was there before, since one made now holds nothing yet.
struct TypeFolder {
    OpenFolder folder;
    bool existed = false;
    std::unique_ptr<FolderWriter> writer;
    // Without a writer: why none of the type's files can be written, said once for them all.
    std::string unusable;
    // A new name in it was refused (EACCES): its other files that need writing are not tried.
    std::atomic<bool> refuses_names{false};
    std::atomic<std::uint64_t> lost{0};  // files of the type not written for either
};

// What became of one selected file; each lands in exactly one count of the summary.
enum class Result : std::uint8_t { NotReached, Written, Unchanged, Differs, Refused, Failed };

struct Failure {
    std::uint32_t id;
    std::filesystem::path path;  // what the message is about: the archive, or the file written
    std::string message;
    std::optional<marrowvale_dat::DatError> error;
};

class Extraction {
public:
    Extraction(const Context& context, const ExtractArguments& arguments,
               std::span<const DatFileEntry> entries)
        : context_(context), arguments_(arguments), results_(entries.size()) {
        for (std::size_t at = 0; at < entries.size(); ++at) position_[entries[at].id] = at;
    }

    // False when DIR is something other than a folder (reported). A folder that takes no file
    // is reported once, and the pass is not run: every file is counted as not reached.
    bool open_destination(std::span<const DatFileEntry> entries) {
        // A file past the size limit fails with EFBIG, named and counted like any failed write,
        // instead of the signal ending the program halfway through it with no summary.
        std::signal(SIGXFSZ, SIG_IGN);
        std::error_code error;
        std::filesystem::create_directories(arguments_.to, error);
        if (error) {
            std::error_code ignored;
            if (std::filesystem::exists(arguments_.to, ignored)) {
                context_.report(arguments_.to, "exists and is not a folder");
                return false;
            }
            return destination_takes_nothing("cannot make the folder: " + error.message());
        }
        // DIR itself is followed where it is a link: the user named it.
        destination_ =
            OpenFolder(::open(arguments_.to.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (destination_.fd() < 0) {
            return destination_takes_nothing("cannot open the folder: " + system_message(errno));
        }
        for (const DatFileEntry& entry : entries) {
            TypeFolder& folder = folders_[type_of(entry.id)];
            if (folder.writer || !folder.unusable.empty()) continue;
            if (const int made = open_type_folder(type_of(entry.id), folder); made != 0) {
                return destination_takes_nothing("cannot write in the folder: " +
                                                 system_message(made));
            }
        }
        return true;
    }

    // The pass over `entries`, then the links of the aliases it found.
    std::expected<marrowvale_dat::PassTotals, marrowvale_dat::DatError> run(
        const marrowvale_dat::DatDatabase& database, std::span<const DatFileEntry> entries,
        std::atomic<bool>& stop) {
        stop_ = &stop;
        if (takes_nothing_) return marrowvale_dat::PassTotals{};
        std::expected<marrowvale_dat::PassTotals, marrowvale_dat::DatError> passed;
        {
            Progress progress(context_.console, "extract", entries.size());
            passed = database.pass(entries,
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
    int finish(std::span<const DatFileEntry> entries, std::uint64_t missing) {
        name_unusable_folders();
        // Stable: a type folder's line comes before any about a file of id TT000000.
        std::ranges::stable_sort(failures_, {}, &Failure::id);
        for (const Failure& failure : failures_) {
            context_.report(failure.path, failure.message,
                            failure.error ? &*failure.error : nullptr);
        }
        ExtractCounts counts{.missing = missing};
        for (std::size_t at = 0; at < entries.size(); ++at) {
            switch (results_[at]) {
                case Result::NotReached:
                    ++counts.not_reached;
                    break;
                case Result::Written:
                    ++counts.written;
                    if (arguments_.verbose) {
                        context_.out.write(
                            fmt::format("written {}\n", display_path(path_of(entries[at].id))));
                    }
                    break;
                case Result::Unchanged:
                    ++counts.unchanged;
                    break;
                case Result::Differs:
                    ++counts.differs;
                    break;
                case Result::Refused:
                    ++counts.refused;
                    break;
                case Result::Failed:
                    ++counts.failed;
                    break;
            }
        }
        if (!arguments_.quiet || !counts.complete()) {
            context_.out.write(summary_line(counts, arguments_.to));
        }
        return counts.complete() && !takes_nothing_ ? EXIT_OK : EXIT_FAILED;
    }

private:
    // DIR cannot take a single file: said once, naming it; true, for the summary still follows.
    bool destination_takes_nothing(const std::string& reason) {
        context_.report(arguments_.to, reason);
        takes_nothing_ = true;
        return true;
    }

    // Opens DIR/TT, made when missing, and never through a symbolic link: the archive names the
    // folder, and what else stands there is kept. 0, or the errno when DIR takes no folder at all.
    int open_type_folder(std::uint8_t type, TypeFolder& folder) {
        const std::string name = type_folder_name(type);
        if (::mkdirat(destination_.fd(), name.c_str(), 0777) != 0) {
            const int error = errno;
            if (error != EEXIST) {
                if (takes_no_file(error)) return error;
                folder.unusable = "cannot make or open the folder: " + system_message(error);
                return 0;
            }
            folder.existed = true;
        }
        folder.folder = OpenFolder(::openat(destination_.fd(), name.c_str(),
                                            O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (folder.folder.fd() < 0) {
            const int error = errno;
            struct stat there {};
            if ((error == ELOOP || error == ENOTDIR) &&
                ::fstatat(destination_.fd(), name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
                !S_ISDIR(there.st_mode)) {
                folder.unusable = fmt::format("not a folder ({}), kept", kind_of(there.st_mode));
            } else {
                folder.unusable = "cannot make or open the folder: " + system_message(error);
            }
            return 0;
        }
        folder.writer = std::make_unique<FolderWriter>(folder.folder.fd(), arguments_.force);
        return 0;
    }

    // Counts `id` as failed for its type folder, which is named once for all the files it lost.
    void lose(std::uint32_t id, TypeFolder& folder) {
        folder.lost.fetch_add(1, std::memory_order_relaxed);
        set(id, Result::Failed);
    }
    bool lost_to_its_folder(std::uint32_t id) {
        TypeFolder& folder = folders_.at(type_of(id));
        if (folder.writer) return false;
        lose(id, folder);
        return true;
    }

    void name_unusable_folders() {
        std::vector<Failure> lines;
        for (const auto& [type, folder] : folders_) {
            const std::uint64_t lost = folder.lost.load();
            if (lost == 0) continue;
            const std::string why = folder.writer
                                        ? "cannot write in the folder: " + system_message(EACCES)
                                        : folder.unusable;
            lines.push_back({std::uint32_t{type} << 24, arguments_.to / type_folder_name(type),
                             fmt::format("{}; its {} {} not written", why, lost,
                                         lost == 1 ? "file was" : "files were"),
                             std::nullopt});
        }
        failures_.insert(failures_.begin(), lines.begin(), lines.end());
    }

    std::filesystem::path path_of(std::uint32_t id) const { return arguments_.to / file_path(id); }

    // Each file is handed over once, so each thread sets results of its own.
    void set(std::uint32_t id, Result result) { results_[position_.at(id)] = result; }
    Result result_of(std::uint32_t id) const { return results_[position_.at(id)]; }

    void extract_one(const PassFile& file) {
        const std::uint32_t id = file.entry->id;
        try {
            switch (file.outcome) {
                case PassOutcome::Read:
                    write_one(*file.entry, file.bytes);
                    break;
                case PassOutcome::Alias: {
                    std::lock_guard lock(failures_mutex_);
                    aliases_.emplace_back(id, file.alias_of);
                    break;
                }
                case PassOutcome::Refused:
                    set(id, Result::Refused);
                    report({id, context_.archive_path,
                            marrowvale_dat::shared_bytes_message(id, file.shared), std::nullopt});
                    break;
                case PassOutcome::Failed:
                    fail({id, context_.archive_path, fetch_message(id, *file.error), *file.error});
                    break;
            }
        } catch (const std::exception& error) {
            fail({id, context_.archive_path,
                  fmt::format("file {}: {}", format_id(id), error.what()), std::nullopt});
        }
    }

    void write_one(const DatFileEntry& entry, std::span<const std::uint8_t> bytes) {
        const std::uint32_t id = entry.id;
        // Handed over before the pass stopped, but not begun: the pass did not reach it.
        if (stop_->load()) return;
        if (lost_to_its_folder(id)) return;
        TypeFolder& folder = folders_.at(type_of(id));
        const std::string name = file_name(id);
        const auto compare = [&] { return compare_with_bytes(folder.folder.fd(), name, bytes); };
        if (folder.existed && !arguments_.force && settle(id, compare())) return;
        if (folder.refuses_names.load()) return lose(id, folder);
        // The entry's timestamp is seconds since 1970, unsigned: 0xFFFFFFFF falls in 2106.
        settle_write(id,
                     folder.writer->write(name, bytes, static_cast<std::time_t>(entry.timestamp)),
                     compare);
    }

    // Kept: a file of that name came into being since it was looked for, written by another
    // program; it is counted by what it holds.
    // Where a write or a link left `id`: written; kept where a file of that name appeared
    // meanwhile, which `compare` then tells apart; or failed.
    template <class Compare>
    void settle_write(std::uint32_t id, const WriteResult& result, const Compare& compare) {
        if (result.outcome == WriteOutcome::Failed) {
            if (result.error == EACCES) {
                // The folder takes no new name: said once for all its files, as for a folder
                // that cannot be opened.
                TypeFolder& folder = folders_.at(type_of(id));
                folder.refuses_names.store(true);
                return lose(id, folder);
            }
            if (ends_the_pass(result.error)) {
                stop_->store(true);
                // One line says the destination is lost; writes it cut short on other threads
                // at the same time leave their files among those not reached.
                if (destination_lost_.exchange(true)) return;
            }
            fail({id, path_of(id), system_message(result.error), std::nullopt});
        } else if (result.outcome == WriteOutcome::Written) {
            set(id, Result::Written);
        } else {
            settle_kept(id, compare());
        }
    }

    void settle_kept(std::uint32_t id, const CompareResult& comparison) {
        if (settle(id, comparison)) return;
        fail({id, path_of(id),
              fmt::format("{}: another program made and removed the file while it was written",
                          format_id(id)),
              std::nullopt});
    }

    // Counts the file at `id`'s name by how it compares with what it should hold; false when
    // there is none.
    bool settle(std::uint32_t id, const CompareResult& comparison) {
        switch (comparison.outcome) {
            case Comparison::Absent:
                return false;
            case Comparison::Identical:
                set(id, Result::Unchanged);
                return true;
            case Comparison::Differs:
                set(id, Result::Differs);
                report({id, path_of(id),
                        fmt::format("{}: differs from the archive, kept; --force replaces it",
                                    format_id(id)),
                        std::nullopt});
                return true;
            case Comparison::Failed:
                fail({id, path_of(id),
                      fmt::format("{}: cannot read it to compare it with the archive: {}",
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
        std::ranges::sort(aliases_);
        for (const auto& [alias, original] : aliases_) {
            if (stop_->load()) return;
            if (lost_to_its_folder(alias)) continue;
            const Result made = result_of(original);
            if (made != Result::Written && made != Result::Unchanged) {
                if (made == Result::NotReached) continue;
                fail({alias, path_of(alias),
                      fmt::format(
                          "{}: not linked to the file of {}, which {}", format_id(alias),
                          format_id(original),
                          made == Result::Differs ? "differs from the archive" : "was not written"),
                      std::nullopt});
                continue;
            }
            link_alias(alias, original);
        }
    }

    void link_alias(std::uint32_t alias, std::uint32_t original) {
        const TypeFolder& from = folders_.at(type_of(original));
        TypeFolder& to = folders_.at(type_of(alias));
        const auto compare = [&] {
            return compare_with_file(to.folder.fd(), file_name(alias), from.folder.fd(),
                                     file_name(original));
        };
        // --force makes the name a link even where a copy has the bytes.
        if (!arguments_.force && settle(alias, compare())) return;
        if (to.refuses_names.load()) return lose(alias, to);
        settle_write(alias,
                     to.writer->link(from.folder.fd(), file_name(original), file_name(alias)),
                     compare);
    }

    void fail(Failure failure) {
        set(failure.id, Result::Failed);
        report(std::move(failure));
    }
    void report(Failure failure) {
        std::lock_guard lock(failures_mutex_);
        failures_.push_back(std::move(failure));
    }

    const Context& context_;
    const ExtractArguments& arguments_;
    std::atomic<bool>* stop_ = nullptr;
    bool takes_nothing_ = false;                 // DIR cannot take a file: the pass is not run
    std::atomic<bool> destination_lost_{false};  // a write ended the pass: it is named
    OpenFolder destination_;
    std::map<std::uint8_t, TypeFolder> folders_;
    std::unordered_map<std::uint32_t, std::size_t> position_;  // of each id among the entries
    std::vector<Result> results_;                              // by position
    std::mutex failures_mutex_;
    std::vector<Failure> failures_;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> aliases_;  // (alias, original)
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
    if (!extraction.open_destination(entries)) return EXIT_FAILED;
    InterruptGuard interrupts;
    const auto passed = extraction.run(archive->database, entries, interrupts.stop_requested());
    int status = extraction.finish(entries, missing);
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
