// extract: files written as DIR/TT/XXXXXXXX.bin, read in one pass over the archive and written by
// its worker threads. Names come from ids alone. A file that cannot be read, or whose bytes
// overlap another's, is reported and skipped; an alias of a lower id (the same offset, size and
// flags) becomes a hard link to that id's file once the pass is done; a destination that cannot
// take more (a full device, a read-only file system) stops the pass. An interrupt stops it too:
// what was written stays, and the summary says what was not.

#include <commands.hpp>
#include <display.hpp>
#include <entry_selection.hpp>
#include <file_id.hpp>
#include <file_writer.hpp>
#include <interrupts.hpp>
#include <options.hpp>
#include <progress.hpp>

#include <marrowvale_dat/archive_file.hpp>

#include <fmt/format.h>
#include <CLI/CLI.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>

namespace marrowvale_tool {

namespace {

using marrowvale_dat::DatFileEntry;
using marrowvale_dat::PassFile;
using marrowvale_dat::PassOutcome;

// Errors of the destination as a whole: no later file can fare better.
bool ends_the_pass(int error) {
    return error == ENOSPC || error == EDQUOT || error == EROFS || error == EIO;
}

// A folder opened for the pass; closed when released.
using OpenFolder = marrowvale_dat::FileHandle;

// One type's folder DIR/TT: made when missing. Files are looked for before they are fetched only
// in a folder that was there before, since one made now holds nothing yet.
struct TypeFolder {
    OpenFolder folder;
    bool existed = false;
    std::unique_ptr<FolderWriter> writer;
    int error = 0;  // the folder could not be made or opened
};

std::string file_name(std::uint32_t id) { return fmt::format("{:08X}.bin", id); }
std::string type_folder_name(std::uint8_t type) { return fmt::format("{:02X}", type); }

struct Failure {
    std::uint32_t id;
    std::filesystem::path path;  // what the message is about: the archive, or the file written
    std::string message;
    std::optional<marrowvale_dat::DatError> error;
};

class Extraction {
public:
    Extraction(const Context& context, const ExtractArguments& arguments)
        : context_(context), arguments_(arguments) {}

    // False when the destination folder itself cannot be made or opened (reported).
    bool open_destination(std::span<const DatFileEntry> entries) {
        std::error_code error;
        std::filesystem::create_directories(arguments_.to, error);
        if (error) {
            std::error_code ignored;
            const bool taken = std::filesystem::exists(arguments_.to, ignored);
            context_.report(arguments_.to, taken ? "exists and is not a folder"
                                                 : "cannot make the folder: " + error.message());
            return false;
        }
        destination_ =
            OpenFolder(::open(arguments_.to.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (destination_.fd() < 0) {
            context_.report(arguments_.to, "cannot open the folder: " + system_message(errno));
            return false;
        }
        for (const DatFileEntry& entry : entries) {
            TypeFolder& folder = folders_[type_of(entry.id)];
            if (folder.writer || folder.error != 0) continue;
            open_type_folder(type_of(entry.id), folder);
        }
        return true;
    }

    // The pass over `entries`, then the links of the aliases it found.
    std::expected<marrowvale_dat::PassTotals, marrowvale_dat::DatError> run(
        const marrowvale_dat::DatDatabase& database, std::span<const DatFileEntry> entries,
        std::atomic<bool>& stop) {
        stop_ = &stop;
        std::expected<marrowvale_dat::PassTotals, marrowvale_dat::DatError> passed;
        {
            Progress progress(context_.console, "extract", entries.size());
            passed = database.pass(
                entries,
                [&](const PassFile& file) {
                    extract_one(file);
                    progress.file_done(file.bytes.size());
                },
                {.raw = arguments_.raw, .jobs = context_.options.jobs, .stop = &stop});
        }
        link_aliases();
        return passed;
    }

    // Failures in id order, then the summary; the exit status.
    int finish(std::size_t total, int status) {
        std::ranges::sort(failures_, {}, &Failure::id);
        for (const Failure& failure : failures_) {
            context_.report(failure.path, failure.message,
                            failure.error ? &*failure.error : nullptr);
        }
        const std::uint64_t written = written_.load();
        const std::uint64_t kept = kept_.load();
        const std::uint64_t refused = refused_.load();
        const std::uint64_t failed = failed_.load();
        const std::uint64_t not_reached = total - written - kept - refused - failed;
        std::string summary = fmt::format("{} written, {} kept", written, kept);
        if (refused > 0) summary += fmt::format(", {} refused (shares bytes)", refused);
        summary += fmt::format(", {} failed", failed);
        if (not_reached > 0) summary += fmt::format(", {} not reached", not_reached);
        context_.out.write(
            fmt::format("{} of {} files in {}\n", summary, total, display_path(arguments_.to)));
        return failed + refused + not_reached == 0 ? status : EXIT_FAILED;
    }

private:
    void open_type_folder(std::uint8_t type, TypeFolder& folder) {
        const std::string name = type_folder_name(type);
        if (::mkdirat(destination_.fd(), name.c_str(), 0777) != 0) {
            if (errno != EEXIST) {
                folder.error = errno;
                return;
            }
            folder.existed = true;
        }
        folder.folder = OpenFolder(
            ::openat(destination_.fd(), name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (folder.folder.fd() < 0) {
            folder.error = errno;
            return;
        }
        folder.writer = std::make_unique<FolderWriter>(folder.folder.fd(), arguments_.force);
    }

    std::filesystem::path destination_path(std::uint32_t id) const {
        return arguments_.to / type_folder_name(type_of(id)) / file_name(id);
    }

    void extract_one(const PassFile& file) {
        const std::uint32_t id = file.entry->id;
        try {
            switch (file.outcome) {
                case PassOutcome::Read:
                    write_one(id, file.bytes);
                    break;
                case PassOutcome::Alias: {
                    std::lock_guard lock(failures_mutex_);
                    aliases_.emplace_back(id, file.alias_of);
                    break;
                }
                case PassOutcome::Refused:
                    refused_.fetch_add(1);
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

    void write_one(std::uint32_t id, std::span<const std::uint8_t> bytes) {
        const TypeFolder& folder = folders_.at(type_of(id));
        if (!folder.writer) {
            fail({id, destination_path(id).parent_path(),
                  "cannot make or open the folder: " + system_message(folder.error), std::nullopt});
            return;
        }
        const std::string name = file_name(id);
        if (folder.existed && !arguments_.force) {
            struct stat metadata {};
            if (::fstatat(folder.folder.fd(), name.c_str(), &metadata, AT_SYMLINK_NOFOLLOW) == 0) {
                kept_.fetch_add(1);
                return;
            }
        }
        const WriteResult result = folder.writer->write(name, bytes);
        if (result.outcome == WriteOutcome::Failed) {
            if (ends_the_pass(result.error)) stop_->store(true);
            fail({id, destination_path(id), system_message(result.error), std::nullopt});
            return;
        }
        (result.outcome == WriteOutcome::Written ? written_ : kept_).fetch_add(1);
    }

    // Each alias becomes a hard link to its lower id's file, as archivers store hard links; one
    // whose lower id was not written (a failed write, an interrupted pass) is not reached.
    void link_aliases() {
        for (const auto& [alias, original] : aliases_) {
            const TypeFolder& from = folders_.at(type_of(original));
            const TypeFolder& to = folders_.at(type_of(alias));
            if (!from.writer || !to.writer) {
                fail({alias, destination_path(alias).parent_path(),
                      "cannot make or open the folder: " +
                          system_message(from.writer ? to.error : from.error),
                      std::nullopt});
                continue;
            }
            const WriteResult result =
                to.writer->link(from.folder.fd(), file_name(original), file_name(alias));
            if (result.outcome == WriteOutcome::Failed) {
                if (result.error == ENOENT) continue;  // its original was never written
                fail({alias, destination_path(alias), system_message(result.error), std::nullopt});
                continue;
            }
            (result.outcome == WriteOutcome::Written ? written_ : kept_).fetch_add(1);
        }
    }

    void fail(Failure failure) {
        failed_.fetch_add(1);
        report(std::move(failure));
    }
    void report(Failure failure) {
        std::lock_guard lock(failures_mutex_);
        failures_.push_back(std::move(failure));
    }

    const Context& context_;
    const ExtractArguments& arguments_;
    std::atomic<bool>* stop_ = nullptr;
    OpenFolder destination_;
    std::map<std::uint8_t, TypeFolder> folders_;
    std::atomic<std::uint64_t> written_{0};
    std::atomic<std::uint64_t> kept_{0};
    std::atomic<std::uint64_t> refused_{0};
    std::atomic<std::uint64_t> failed_{0};
    std::mutex failures_mutex_;
    std::vector<Failure> failures_;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> aliases_;  // (alias, original)
};

}  // namespace

int run_extract(const Context& context, const ExtractArguments& arguments) {
    auto archive = open_archive(context);
    if (!archive) return EXIT_FAILED;
    int status = EXIT_OK;
    const ResolvedSelection selected =
        resolve_selection(arguments.selection, archive->database.files());
    const std::vector<DatFileEntry>& entries = selected.entries;
    for (const std::string& message : selected.unmatched) {
        context.report_archive(message);
        status = EXIT_FAILED;
    }

    Extraction extraction(context, arguments);
    if (!extraction.open_destination(entries)) return EXIT_FAILED;
    InterruptGuard interrupts;
    const auto passed = extraction.run(archive->database, entries, interrupts.stop_requested());
    status = extraction.finish(entries.size(), status);
    if (!passed) {
        context.report_archive(marrowvale_dat::error::message(passed.error()), &passed.error());
        status = EXIT_FAILED;
    }
    return interrupts.exit_status(status);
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
    command.add_flag("--force", values->arguments.force, "Replace files that exist");
    return [values](const Context& context) {
        ExtractArguments& arguments = values->arguments;
        arguments.selection = parse_selection(values->selection, values->types);
        return run_extract(context, arguments);
    };
}

}  // namespace marrowvale_tool
