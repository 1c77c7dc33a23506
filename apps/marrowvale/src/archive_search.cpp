// SPDX-License-Identifier: MIT
#include "archive_search.hpp"

#include "display.hpp"

#include <marrowvale_selections/archive_location.hpp>

#include <fmt/format.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>
#include <utility>

namespace marrowvale_tool {

namespace {

using marrowvale_selections::ARCHIVE_VARIABLE;
using marrowvale_selections::ArchiveLocation;
using marrowvale_selections::ArchiveSource;
using marrowvale_selections::PlaceTried;

// `path` opened; when it cannot be, whether something is there at all (symbolic links followed),
// which only a failed open pays to ask: the errno of that query when nothing is.
std::expected<FoundArchive, int> open_found(const std::filesystem::path& path) {
    // O_NOCTTY keeps a terminal named by mistake from becoming the program's controlling terminal,
    // and O_CLOEXEC keeps the descriptor out of any program started later.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd >= 0) {
        return FoundArchive{path, std::make_shared<const marrowvale_common::FileDescriptor>(fd)};
    }
    struct stat metadata {};
    // A file the user may not read ends here: open fails, stat succeeds, and the null file still
    // counts as found. open_archive then tries the open again and reports why it fails.
    if (::stat(path.c_str(), &metadata) == 0) return FoundArchive{path, nullptr};
    // This errno is stat's, not open's, so no call may come between the two lines. A dangling
    // symbolic link gives ENOENT.
    return std::unexpected(errno);
}

std::expected<FoundArchive, LocationError> must_exist(const std::filesystem::path& path,
                                                      std::string_view named_by) {
    // Checked before any system call, because an empty path leaves nothing to show as the path of
    // the error; named_by alone tells the user where it came from.
    if (path.empty()) {
        return std::unexpected(LocationError{
            std::nullopt, fmt::format("the archive named by {} is an empty path", named_by)});
    }
    auto found = open_found(path);
    if (found) return std::move(*found);
    return std::unexpected(LocationError{
        path, fmt::format("{} (named by {})", system_message(found.error()), named_by)});
}

// The working folder, for a message; empty when it cannot be had.
std::string working_folder() {
    // The error_code form does not throw when the working folder has been removed, so the message
    // is still built, only without its "(in ...)" part.
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::current_path(error);
    return error ? std::string() : " (in " + display_path(folder) + ")";
}

// What was found at a place the search looked at.
std::string found_at(const PlaceTried& place) {
    switch (place.source) {
        case ArchiveSource::Given:
            return "none was given with --archive or as the first operand";
        case ArchiveSource::Variable:
            return fmt::format("{} is not set", ARCHIVE_VARIABLE);
        case ArchiveSource::WorkingFolder:
            break;
    }
    return fmt::format("nothing is at {}{}", display_path(place.path), working_folder());
}

std::string nothing_found(const ArchiveLocation& location) {
    std::string places;
    // The last place is joined by ", and ", even when there are only two: "A, and B", or "A, B,
    // and C".
    for (std::size_t at = 0; at < location.tried.size(); ++at) {
        if (at > 0) places += at + 1 == location.tried.size() ? ", and " : ", ";
        places += found_at(location.tried[at]);
    }
    return fmt::format(
        "no archive found: {}; name an archive with -a PATH, as the first operand, or with {}",
        places, ARCHIVE_VARIABLE);
}

}  // namespace

std::expected<FoundArchive, LocationError> find_archive(
    const std::optional<std::filesystem::path>& given, std::string_view given_by) {
    const ArchiveLocation location = marrowvale_selections::locate_archive(given);
    // A path that was given or set is final: when it names nothing, its own error is returned and
    // no other place is tried. Only a failure in the working folder lists the places.
    switch (location.source) {
        case ArchiveSource::Given:
            return must_exist(location.path, given_by);
        case ArchiveSource::Variable:
            return must_exist(location.path, ARCHIVE_VARIABLE);
        case ArchiveSource::WorkingFolder:
            break;
    }
    if (auto found = open_found(location.path)) return std::move(*found);
    return std::unexpected(LocationError{std::nullopt, nothing_found(location)});
}

}  // namespace marrowvale_tool
