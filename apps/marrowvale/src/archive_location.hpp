// SPDX-License-Identifier: MIT
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace marrowvale_tool {

// A failed search: the path it concerns (none when nothing was found anywhere) and the message.
struct LocationError {
    std::optional<std::filesystem::path> path;
    std::string message;
};

// The archive to read: the path given (by --archive or as the first operand, `given_by` says
// which), else MARROWVALE_PORTAL_DAT, else ./portal.dat. Never the tree the program was built
// from. A path given either way must name something: it is never passed over for the next place.
// The message of a search that finds nothing names every place it tried.
std::expected<std::filesystem::path, LocationError> locate_archive(
    const std::optional<std::filesystem::path>& given, std::string_view given_by = "--archive");

}  // namespace marrowvale_tool
