/*
 * Prepares paths, system error codes and fetch failures for display in messages.
 */
#include <display.hpp>

#include <fmt/format.h>

#include <cstring>

namespace marrowvale_tool {

std::string display_path(const std::filesystem::path& path) {
    std::string out;
    for (const char c : path.native()) {
        const auto byte = static_cast<unsigned char>(c);
        // A newline becomes \x0A, while bytes from 0x80 up pass unchanged, which keeps UTF-8 names
        // readable. Without the unsigned cast those bytes could be negative and count as control
        // characters.
        if (byte < 0x20 || byte == 0x7F) {
            out += fmt::format("\\x{:02X}", byte);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::string system_message(int code) {
    char buffer[256] = {};
    // The GNU strerror_r may return a static text instead of filling the buffer.
    return strerror_r(code, buffer, sizeof buffer);
}

std::string fetch_message(std::uint32_t id, const marrowvale_dat::DatError& error) {
    if (error.site().subject != marrowvale_dat::ErrorSite::Subject::Chain) {
        return marrowvale_dat::error::message(error);
    }
    // The error is rebuilt around a changed copy of its site, so the message names the file and
    // not the chain.
    marrowvale_dat::ErrorSite site = error.site();
    site.subject = marrowvale_dat::ErrorSite::Subject::File;
    site.id = id;
    return marrowvale_dat::error::message(marrowvale_dat::DatError(error.value(), site));
}

}  // namespace marrowvale_tool
