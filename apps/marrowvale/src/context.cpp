// SPDX-License-Identifier: MIT
#include <marrowvale_tool/context.hpp>

#include "directory_losses.hpp"
#include "display.hpp"
#include "open_failure.hpp"

#include <fmt/format.h>

#include <marrowvale_common/file_descriptor.hpp>

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

namespace marrowvale_tool {

void Context::report(const std::filesystem::path& path, std::string_view message,
                     const marrowvale_dat::DatError* error) const {
    std::string line = fmt::format("marrowvale: {}: {}", display_path(path), message);
    if (options.debug && error != nullptr) {
        line += " (debug: " +
                marrowvale_dat::error::debug_string(
                    *error, marrowvale_dat::error::NumberBase::Hexadecimal) +
                ")";
    }
    console.error_line(line);
}

std::optional<OpenArchive> open_archive(const Context& context, const HeaderOnly& header_only,
                                        bool salvage) {
    // Opened once, without waiting (a FIFO's open would wait for a writer), and looked at through
    // the descriptor: what is refused is never read, and what is read is what was looked at.
    const std::filesystem::path& path = context.archive_path;
    // The search opened it already, unless it could not; a program that names its archive
    // otherwise has it opened here.
    const bool opened_before = context.archive_file != nullptr && context.archive_file->is_open();
    marrowvale_common::FileDescriptor opened_here;
    if (!opened_before) {
        opened_here = marrowvale_common::FileDescriptor(
            ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    }
    const marrowvale_common::FileDescriptor& file =
        opened_before ? *context.archive_file : opened_here;
    if (!file.is_open()) {
        const marrowvale_dat::DatError error(marrowvale_dat::error::PathError{
            path, marrowvale_dat::error::IoError::from_errno(errno)});
        // What cannot be opened may be what would be refused anyway (a socket, a device the user
        // may not open): only a failed open pays for the look that tells.
        struct stat metadata {};
        const auto refusal = ::stat(path.c_str(), &metadata) == 0
                                 ? refusal_before_reading(path, metadata)
                                 : std::nullopt;
        if (refusal) {
            context.report_archive(*refusal);
        } else {
            context.report_archive(open_failure_message(error, nullptr, 0), &error);
        }
        return std::nullopt;
    }
    // The length is only for messages; when it cannot be had, the open below says why.
    struct stat metadata {};
    const bool known = ::fstat(file.fd(), &metadata) == 0;
    // Nothing but a regular file is read: a device's reads never end.
    if (const auto refusal = known ? refusal_before_reading(file.fd(), metadata) : std::nullopt) {
        context.report_archive(*refusal);
        return std::nullopt;
    }
    const std::uint64_t length = known ? static_cast<std::uint64_t>(metadata.st_size) : 0;
    // Never mapped: an archive that an updater truncates meanwhile must fail a read, not kill the
    // process with SIGBUS.
    auto database = marrowvale_dat::DatDatabase::open_descriptor(
        file.fd(), path, {.read_path = marrowvale_dat::ReadPath::Positional, .salvage = salvage});
    if (!database) {
        // Read again for the words: only a failed open pays for it.
        const auto header = marrowvale_dat::DatDatabase::read_header_descriptor(file.fd(), path);
        if (header && header_only) header_only(*header, length);
        context.report_archive(
            open_failure_message(database.error(), header ? &*header : nullptr, length),
            &database.error());
        return std::nullopt;
    }
    warn_of_losses(context, *database);
    const std::uint64_t opened_length = database->length();
    return OpenArchive{std::move(*database), opened_length};
}

}  // namespace marrowvale_tool
