// SPDX-License-Identifier: MIT
#include <marrowvale_selections/archive_location.hpp>

#include <cstdlib>
#include <string>
#include <utility>

namespace marrowvale_selections {

namespace {

// Walks the places in a fixed order and stops at the first that names a path. The list of places
// passed over grows on the way, and this helper appends the winner to it, so the chosen place ends
// up last.
ArchiveLocation chosen(std::vector<PlaceTried> passed_over, ArchiveSource source,
                       std::filesystem::path path) {
    // Copied, not moved: the next line still needs `path` for the result.
    passed_over.push_back({source, path});
    return {std::move(path), source, std::move(passed_over)};
}

}  // namespace

ArchiveLocation locate_archive(const std::optional<std::filesystem::path>& given) {
    if (given) return chosen({}, ArchiveSource::Given, *given);
    std::vector<PlaceTried> passed_over{{ArchiveSource::Given}};
    // An empty value counts as unset.
    const char* named = std::getenv(std::string(ARCHIVE_VARIABLE).c_str());
    if (named != nullptr && *named != '\0') {
        return chosen(std::move(passed_over), ArchiveSource::Variable, named);
    }
    passed_over.push_back({ArchiveSource::Variable});
    return chosen(std::move(passed_over), ArchiveSource::WorkingFolder,
                  std::filesystem::path(ARCHIVE_IN_WORKING_FOLDER));
}

}  // namespace marrowvale_selections
