// SPDX-License-Identifier: MIT
#include <marrowvale_tool/context.hpp>

#include "directory_losses.hpp"
#include "display.hpp"
#include "open_failure.hpp"

#include <fmt/format.h>

#include <sys/stat.h>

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
    // The length is only for messages; when it cannot be had, the open below says why.
    struct stat metadata {};
    const bool known = ::stat(context.archive_path.c_str(), &metadata) == 0;
    // Nothing but a regular file is opened: a FIFO's open would wait for a writer, and a device's
    // reads never end.
    if (const auto refusal =
            known ? refusal_before_reading(context.archive_path, metadata) : std::nullopt) {
        context.report_archive(*refusal);
        return std::nullopt;
    }
    const std::uint64_t length = known ? static_cast<std::uint64_t>(metadata.st_size) : 0;
    // Never mapped: an archive that an updater truncates meanwhile must fail a read, not kill the
    // process with SIGBUS.
    auto database = marrowvale_dat::DatDatabase::open(
        context.archive_path,
        {.read_path = marrowvale_dat::ReadPath::Positional, .salvage = salvage});
    if (!database) {
        // Read again for the words: only a failed open pays for it.
        const auto header = marrowvale_dat::DatDatabase::read_header(context.archive_path);
        if (header && header_only) header_only(*header, length);
        context.report_archive(
            open_failure_message(database.error(), header ? &*header : nullptr, length),
            &database.error());
        return std::nullopt;
    }
    warn_of_losses(context, *database);
    return OpenArchive{std::move(*database), length};
}

}  // namespace marrowvale_tool
