#include <marrowvale_harness/debug.hpp>

#include <charconv>
#include <cmath>
#include <cstdint>

namespace marrowvale_harness {
namespace {

constexpr char hex_digits[] = "0123456789abcdef";

std::string to_hex(std::uint32_t value) {
    std::string digits;
    do {
        digits.insert(digits.begin(), hex_digits[value % 16]);
        value /= 16;
    } while (value != 0);
    return digits;
}

// Length of the well-formed UTF-8 sequence at the start of text and its code point, or 0 when
// the first byte does not start one.
std::size_t utf8_sequence(std::string_view text, std::uint32_t& code_point) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    std::uint32_t minimum = 0;
    if (lead < 0x80) {
        code_point = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, minimum = 0x80, code_point = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, minimum = 0x800, code_point = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, minimum = 0x10000, code_point = lead & 0x07;
    } else {
        return 0;
    }
    if (text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        code_point = (code_point << 6) | (byte(i) & 0x3F);
    }
    const bool surrogate = code_point >= 0xD800 && code_point <= 0xDFFF;
    if (code_point < minimum || code_point > 0x10FFFF || surrogate) return 0;
    return length;
}

bool is_control(std::uint32_t code_point) {
    return code_point < 0x20 || (code_point >= 0x7F && code_point <= 0x9F);
}

void append_escaped(std::string& out, std::string_view text, char delimiter) {
    while (!text.empty()) {
        std::uint32_t code_point = 0;
        const std::size_t length = utf8_sequence(text, code_point);
        if (length == 0) {
            const auto value = static_cast<unsigned char>(text.front());
            out += "\\x";
            out += hex_digits[value / 16];
            out += hex_digits[value % 16];
            text.remove_prefix(1);
            continue;
        }
        if (code_point == static_cast<std::uint32_t>(delimiter) || code_point == '\\') {
            out += '\\';
            out += static_cast<char>(code_point);
        } else if (code_point == '\n') {
            out += "\\n";
        } else if (code_point == '\t') {
            out += "\\t";
        } else if (code_point == '\r') {
            out += "\\r";
        } else if (is_control(code_point)) {
            out += "\\u{" + to_hex(code_point) + "}";
        } else {
            out.append(text.substr(0, length));
        }
        text.remove_prefix(length);
    }
}

template <class Float>
std::string format_shortest(Float value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, error == std::errc{} ? end : buffer);
    if (text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

}  // namespace

std::string quote(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    append_escaped(out, text, '"');
    out += '"';
    return out;
}

std::string debug_string(char value) {
    std::string out = "'";
    append_escaped(out, std::string_view(&value, 1), '\'');
    out += '\'';
    return out;
}

std::string format_float(double value) { return format_shortest(value); }
std::string format_float(float value) { return format_shortest(value); }

}  // namespace marrowvale_harness
