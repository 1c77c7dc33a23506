// SPDX-License-Identifier: MIT
#include <marrowvale_common/quote.hpp>
#include <marrowvale_common/utf8.hpp>

namespace marrowvale_common {
namespace {

// Escaping walks the text from the front, one decoded sequence at a time, until the view is empty.
// decode_utf8 steers each step: a failure spends one byte on a \x escape, a success runs through a
// chain of cases that ends in copying the original bytes. quote wraps that walk in double quotes
// and passes the same character as the delimiter.
constexpr char HEX_DIGITS[] = "0123456789abcdef";

bool is_control(char32_t code_point) {
    return code_point < 0x20 || (code_point >= 0x7F && code_point <= 0x9F);
}

// \u{1b}: lower-case hexadecimal without leading zeros. Only control characters come here, so
// two digits suffice.
void append_code_point_escape(std::string& out, char32_t code_point) {
    out += "\\u{";
    // 0x1B gives 1 and then b, while 0x01 skips this line and gives 1 alone.
    if (code_point >= 0x10) out += HEX_DIGITS[code_point / 16];
    out += HEX_DIGITS[code_point % 16];
    out += '}';
}

void append_byte_escape(std::string& out, unsigned char byte) {
    out += "\\x";
    out += HEX_DIGITS[byte / 16];
    out += HEX_DIGITS[byte % 16];
}

}  // namespace

void append_escaped(std::string& out, std::string_view text, char delimiter) {
    // Through unsigned char first: a negative char would widen to a huge code point.
    const auto delimiter_code = static_cast<char32_t>(static_cast<unsigned char>(delimiter));
    while (!text.empty()) {
        const auto sequence = decode_utf8(text);
        if (!sequence) {
            append_byte_escape(out, static_cast<unsigned char>(text.front()));
            text.remove_prefix(1);
            continue;
        }
        const char32_t code_point = sequence->code_point;
        if (code_point == delimiter_code || code_point == '\\') {
            out += '\\';
            out += static_cast<char>(code_point);
        } else if (code_point == '\n') {
            out += "\\n";
        } else if (code_point == '\t') {
            out += "\\t";
        } else if (code_point == '\r') {
            out += "\\r";
        } else if (code_point == '\0') {
            out += "\\0";
        } else if (is_control(code_point)) {
            append_code_point_escape(out, code_point);
        } else {
            out.append(text.substr(0, sequence->length));
        }
        text.remove_prefix(sequence->length);
    }
}

std::string quote(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    append_escaped(out, text, '"');
    out += '"';
    return out;
}

}  // namespace marrowvale_common
