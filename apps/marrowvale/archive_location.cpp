/*
 * Decides which archive path to use: the one given by the caller, then the one in the environment
 * variable, then the result of the library's own search. The first source that names something
 * settles the matter, so a wrong explicit path ends in an error and does not fall through to the
 * next source. Existence is the one thing tested for the first two; a directory passes here too.
 */
#include <archive_location.hpp>

#include <display.hpp>

#include <marrowvale_dat/utils.hpp>

#include <fmt/format.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

#ifndef MARROWVALE_LIBRARY_PORTAL_DAT
#error "MARROWVALE_LIBRARY_PORTAL_DAT must name the place the library's search looks at"
#endif

namespace marrowvale_tool {

namespace {

constexpr const char* VARIABLE = "MARROWVALE_PORTAL_DAT";

// 0 when something exists at `path` (symbolic links followed), else the errno of the query.
int existence_error(const std::filesystem::path& path) {
    struct stat metadata {};
    return ::stat(path.c_str(), &metadata) == 0 ? 0 : errno;
}

std::expected<std::filesystem::path, LocationError> must_exist(std::filesystem::path path,
                                                               std::string_view named_by) {
    // An empty path has nothing to show, so the error carries no path and the message names its
    // source instead.
    if (path.empty()) {
        return std::unexpected(LocationError{
            std::nullopt, fmt::format("the archive named by {} is an empty path", named_by)});
    }
    const int error = existence_error(path);
    if (error == 0) return path;
    return std::unexpected(
        LocationError{path, fmt::format("{} (named by {})", system_message(error), named_by)});
}

}  // namespace

std::expected<std::filesystem::path, LocationError> locate_archive(
    const std::optional<std::filesystem::path>& given) {
    if (given) return must_exist(*given, "--archive");
    // An empty value counts as unset, as it does for the library's own search.
    const char* variable = std::getenv(VARIABLE);
    // The null test has to come first: getenv returns null for an unset name, and reading its
    // first character would be undefined.
    if (variable != nullptr && *variable != '\0') return must_exist(variable, VARIABLE);
    if (auto found = marrowvale_dat::utils::get_portal_dat_path()) return *found;
    return std::unexpected(LocationError{
        std::nullopt,
        fmt::format("no archive found: --archive was not given, {} is not set, and nothing is at "
                    "{}; name an archive with --archive PATH or {}",
                    VARIABLE, display_path(MARROWVALE_LIBRARY_PORTAL_DAT), VARIABLE)});
}

}  // namespace marrowvale_tool
