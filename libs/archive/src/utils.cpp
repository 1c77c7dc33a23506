// SPDX-License-Identifier: MIT
#include <marrowvale_dat/utils.hpp>

#include <marrowvale_common/entry_exists.hpp>
#include <marrowvale_common/utf8.hpp>

#include <cstdlib>
#include <string>
#include <string_view>

namespace marrowvale_dat::utils {

namespace {

constexpr const char* PORTAL_DAT_VARIABLE = "MARROWVALE_PORTAL_DAT";
// Relative to the library's source directory: from /w/libs/archive it leads to /w/dats/portal.dat,
// as long as no symbolic link changes what the parent steps mean.
constexpr std::string_view FALLBACK_SUFFIX = "../../dats/portal.dat";

}  // namespace

// The environment variable wins over the fallback, but a value that is not valid UTF-8 or names
// nothing that exists is passed over without an error. The result is empty when the fallback does
// not exist either.
std::optional<std::filesystem::path> get_portal_dat_path(
    const std::filesystem::path& library_source_dir) {
    if (const char* value = std::getenv(PORTAL_DAT_VARIABLE);
        value != nullptr && marrowvale_common::is_valid_utf8(value)) {
        std::filesystem::path candidate(value);
        if (marrowvale_common::entry_exists(candidate)) return candidate;
    }
    // Joined as text, not normalised: the system resolves the two parent steps.
    std::filesystem::path fallback(library_source_dir.native() + "/" +
                                   std::string(FALLBACK_SUFFIX));
    if (marrowvale_common::entry_exists(fallback)) return fallback;
    return std::nullopt;
}

std::optional<std::filesystem::path> get_portal_dat_path() {
    return get_portal_dat_path(MARROWVALE_DAT_SOURCE_DIR);
}

}  // namespace marrowvale_dat::utils
