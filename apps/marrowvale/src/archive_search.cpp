// SPDX-License-Identifier: MIT
#include "archive_search.hpp"

#include "display.hpp"

#include <marrowvale_selections/archive_location.hpp>

#include <fmt/format.h>

#include <sys/stat.h>

#include <cerrno>

namespace marrowvale_tool {

namespace {

using marrowvale_selections::ARCHIVE_VARIABLE;
using marrowvale_selections::ArchiveLocation;
using marrowvale_selections::ArchiveSource;
using marrowvale_selections::PlaceTried;

// 0 when something exists at `path` (symbolic links followed), else the errno of the query.
int existence_error(const std::filesystem::path& path) {
    struct stat metadata {};
    return ::stat(path.c_str(), &metadata) == 0 ? 0 : errno;
}

std::expected<std::filesystem::path, LocationError> must_exist(std::filesystem::path path,
                                                               std::string_view named_by) {
    if (path.empty()) {
        return std::unexpected(LocationError{
            std::nullopt, fmt::format("the archive named by {} is an empty path", named_by)});
    }
    const int error = existence_error(path);
    if (error == 0) return path;
    return std::unexpected(
        LocationError{path, fmt::format("{} (named by {})", system_message(error), named_by)});
}

// The working folder, for a message; empty when it cannot be had.
std::string working_folder() {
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
    for (std::size_t at = 0; at < location.tried.size(); ++at) {
        if (at > 0) places += at + 1 == location.tried.size() ? ", and " : ", ";
        places += found_at(location.tried[at]);
    }
    return fmt::format(
        "no archive found: {}; name an archive with -a PATH, as the first operand, or with {}",
        places, ARCHIVE_VARIABLE);
}

}  // namespace

std::expected<std::filesystem::path, LocationError> find_archive(
    const std::optional<std::filesystem::path>& given, std::string_view given_by) {
    const ArchiveLocation location = marrowvale_selections::locate_archive(given);
    switch (location.source) {
        case ArchiveSource::Given:
            return must_exist(location.path, given_by);
        case ArchiveSource::Variable:
            return must_exist(location.path, ARCHIVE_VARIABLE);
        case ArchiveSource::WorkingFolder:
            break;
    }
    if (existence_error(location.path) == 0) return location.path;
    return std::unexpected(LocationError{std::nullopt, nothing_found(location)});
}

}  // namespace marrowvale_tool
