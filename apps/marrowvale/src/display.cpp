// SPDX-License-Identifier: MIT
#include "display.hpp"

#include <marrowvale_common/quote.hpp>

#include <cstring>

namespace marrowvale_tool {

std::string display_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // '\\' is escaped whatever the delimiter: naming it adds no other escape.
    marrowvale_common::append_escaped(out, text, '\\');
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
    marrowvale_dat::ErrorSite site = error.site();
    site.subject = marrowvale_dat::ErrorSite::Subject::File;
    site.id = id;
    return marrowvale_dat::error::message(marrowvale_dat::DatError(error.value(), site));
}

}  // namespace marrowvale_tool
