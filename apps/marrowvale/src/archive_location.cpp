// SPDX-License-Identifier: MIT
#include "archive_location.hpp"

#include "display.hpp"

#include <fmt/format.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

namespace marrowvale_tool {

namespace {

constexpr const char* VARIABLE = "MARROWVALE_PORTAL_DAT";
constexpr const char* IN_WORKING_FOLDER = "./portal.dat";

// 0 when something exists at `path` (symbolic links followed), else the errno of the query.
int existence_error(const std::filesystem::path& path) {
    // The `struct` keyword is needed because a function of the same name hides the type.
    struct stat metadata {};
    return ::stat(path.c_str(), &metadata) == 0 ? 0 : errno;
}

// Checks existence and nothing more: a folder passes too, and whether the path can be read is not
// tested. `named_by` goes into each message so the user knows which setting to correct, as in
// "(named by --archive)".
std::expected<std::filesystem::path, LocationError> must_exist(std::filesystem::path path,
                                                               std::string_view named_by) {
    // An empty path gets its own message, and no path in the error, because there is nothing to
    // show for it.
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
    // The overload taking an error code does not throw for a folder that cannot be read, so the
    // message is still built, only without this part.
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::current_path(error);
    return error ? std::string() : " (in " + display_path(folder) + ")";
}

}  // namespace

std::expected<std::filesystem::path, LocationError> locate_archive(
    const std::optional<std::filesystem::path>& given, std::string_view given_by) {
    // The result is returned even when it is an error, which is what keeps a mistyped path from
    // silently selecting another archive.
    if (given) return must_exist(*given, given_by);
    // An empty value counts as unset.
    const char* variable = std::getenv(VARIABLE);
    if (variable != nullptr && *variable != '\0') return must_exist(variable, VARIABLE);
    // The last place is optional: a failed query here leads to the general message below, not to
    // an error about this path.
    if (existence_error(IN_WORKING_FOLDER) == 0) return std::filesystem::path(IN_WORKING_FOLDER);
    return std::unexpected(LocationError{
        std::nullopt,
        fmt::format("no archive found: none was given with --archive or as the first operand, {} "
                    "is not set, and nothing is at {}{}; name an archive with -a PATH, as the "
                    "first operand, or with {}",
                    VARIABLE, IN_WORKING_FOLDER, working_folder(), VARIABLE)});
}

}  // namespace marrowvale_tool
