// SPDX-License-Identifier: MIT
#include <marrowvale_common/utf8.hpp>

namespace marrowvale_common {

// Decoding takes the length from the lead byte's high bits, gathers six bits from each
// continuation byte, and checks the range of the finished value last. is_valid_utf8 repeats this
// over a whole text. It advances by the length returned, which is at least 1, so its loop ends.
std::optional<Utf8Sequence> decode_utf8(std::string_view text) {
    if (text.empty()) return std::nullopt;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    char32_t code_point = 0;
    char32_t smallest = 0;  // below it the same code point has a shorter form
    if (lead < 0x80) {
        return Utf8Sequence{lead, 1};
    }
    if ((lead & 0xE0) == 0xC0) {
        length = 2, smallest = 0x80, code_point = lead & 0x1Fu;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, smallest = 0x800, code_point = lead & 0x0Fu;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, smallest = 0x10000, code_point = lead & 0x07u;
    } else {
        return std::nullopt;
    }
    // Must precede the loop, which indexes up to length - 1.
    if (text.size() < length) return std::nullopt;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return std::nullopt;
        // E2 86 92 goes 0x2, 0x86, 0x2192.
        code_point = (code_point << 6) | (byte(i) & 0x3Fu);
    }
    const bool surrogate = code_point >= 0xD800 && code_point <= 0xDFFF;
    // C1 BF, for one, comes to 0x7F, which is below 0x80 and so overlong.
    if (code_point < smallest || code_point > 0x10FFFF || surrogate) return std::nullopt;
    return Utf8Sequence{code_point, length};
}

bool is_valid_utf8(std::string_view text) {
    while (!text.empty()) {
        const auto sequence = decode_utf8(text);
        if (!sequence) return false;
        text.remove_prefix(sequence->length);
    }
    return true;
}

}  // namespace marrowvale_common
