#include <marrowvale_dat/utils.hpp>

#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <string_view>

namespace marrowvale_dat::utils {

namespace {

constexpr const char* PORTAL_DAT_VARIABLE = "MARROWVALE_PORTAL_DAT";
constexpr std::string_view FALLBACK_SUFFIX = "../../dats/portal.dat";

// Something exists at the path: any kind of entry whose metadata can be queried, following
// symbolic links. Any failure counts as absence.
bool something_exists_at(const std::filesystem::path& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0;
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        std::uint32_t code = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            code = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            code = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            code = lead & 0x07;
        } else {
            return false;
        }
        if (i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        static constexpr std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            return false;
        }
        i += length;
    }
    return true;
}

}  // namespace

std::optional<std::filesystem::path> get_portal_dat_path(
    const std::filesystem::path& library_source_dir) {
    if (const char* value = std::getenv(PORTAL_DAT_VARIABLE);
        value != nullptr && is_valid_utf8(value)) {
        std::filesystem::path candidate(value);
        if (something_exists_at(candidate)) return candidate;
    }
    // Joined as text, not normalised: the system resolves the two parent steps.
    std::filesystem::path fallback(library_source_dir.native() + "/" + std::string(FALLBACK_SUFFIX));
    if (something_exists_at(fallback)) return fallback;
    return std::nullopt;
}

std::optional<std::filesystem::path> get_portal_dat_path() {
    return get_portal_dat_path(MARROWVALE_DAT_SOURCE_DIR);
}

}  // namespace marrowvale_dat::utils
