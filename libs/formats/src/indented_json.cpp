// SPDX-License-Identifier: MIT
#include "indented_json.hpp"

#include <fmt/compile.h>

namespace marrowvale_formats {

namespace {

// Builds JSON text in a caller's buffer, working out commas, line breaks and indentation from its
// own state. Keys, values and opening brackets all go through before_value, which consults the
// stack of open levels and after_key_ to choose what separates them from the text before. Inside
// an object each value needs a key first, and each opened level needs one close. Strings are
// checked as UTF-8 against sequence_of, and malformed parts are replaced by U+FFFD, whose three
// bytes are given here.
constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";

// How many continuation bytes follow `lead`, and the range the first of them must lie in (which
// rules out overlong forms, surrogates and code points past U+10FFFF); none for a byte that
// cannot begin a character.
struct Sequence {
    // -1 marks a byte that cannot begin a character, as distinct from 0 for an ASCII byte that
    // stands alone.
    int continuations = -1;
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
};

Sequence sequence_of(std::uint8_t lead) {
    if (lead < 0x80) return {0};
    // 0xC0 and 0xC1 fall through to the invalid case, since they could only begin overlong forms
    // of ASCII.
    if (lead >= 0xC2 && lead <= 0xDF) return {1};
    if (lead == 0xE0) return {2, 0xA0, 0xBF};
    // A second byte above 0x9F would encode a surrogate, U+D800 to U+DFFF.
    if (lead == 0xED) return {2, 0x80, 0x9F};
    // The range spans 0xE0 and 0xED, so their narrower cases must be tested before it.
    if (lead >= 0xE1 && lead <= 0xEF) return {2};
    if (lead == 0xF0) return {3, 0x90, 0xBF};
    if (lead >= 0xF1 && lead <= 0xF3) return {3};
    if (lead == 0xF4) return {3, 0x80, 0x8F};
    return {};
}

void append_escaped_ascii(fmt::memory_buffer& out, char c) {
    switch (c) {
        case '"':
            out.append(std::string_view("\\\""));
            return;
        case '\\':
            out.append(std::string_view("\\\\"));
            return;
        case '\b':
            out.append(std::string_view("\\b"));
            return;
        case '\f':
            out.append(std::string_view("\\f"));
            return;
        case '\n':
            out.append(std::string_view("\\n"));
            return;
        case '\r':
            out.append(std::string_view("\\r"));
            return;
        case '\t':
            out.append(std::string_view("\\t"));
            return;
        default:
            break;
    }
    if (static_cast<unsigned char>(c) < 0x20) {
        fmt::format_to(fmt::appender(out), FMT_COMPILE("\\u{:04x}"), static_cast<unsigned>(c));
    } else {
        out.push_back(c);
    }
}

}  // namespace

void append_json_string(fmt::memory_buffer& out, std::string_view text) {
    out.push_back('"');
    std::size_t at = 0;
    while (at < text.size()) {
        const auto lead = static_cast<std::uint8_t>(text[at]);
        const Sequence sequence = sequence_of(lead);
        if (sequence.continuations == 0) {
            append_escaped_ascii(out, text[at++]);
            continue;
        }
        // A sequence broken off (or a byte that begins none) becomes one U+FFFD; the byte that
        // broke it is read again as the start of what follows.
        std::size_t length = 1;
        bool whole = sequence.continuations > 0;
        for (int i = 0; whole && i < sequence.continuations; ++i) {
            if (at + length >= text.size()) {
                whole = false;
                break;
            }
            const auto next = static_cast<std::uint8_t>(text[at + length]);
            const std::uint8_t low = i == 0 ? sequence.low : 0x80;
            const std::uint8_t high = i == 0 ? sequence.high : 0xBF;
            if (next < low || next > high) {
                whole = false;
                break;
            }
            ++length;
        }
        if (whole) {
            out.append(text.substr(at, length));
        } else {
            out.append(REPLACEMENT);
        }
        // Moves past the accepted bytes only. For E2 82 41 the third byte breaks the sequence at
        // length 2, so one U+FFFD is written and 41 is then read as "A".
        at += length;
    }
    out.push_back('"');
}

void IndentedJson::before_value() {
    // A value stays on its key's line; the comma and indentation were already written in front of
    // the key.
    if (after_key_) {
        after_key_ = false;
        return;
    }
    // The outermost value has nothing before it, so it starts without a line break.
    if (levels_.empty()) return;
    out_.append(std::string_view(levels_.back().empty ? "\n" : ",\n"));
    levels_.back().empty = false;
    for (std::size_t i = 0; i < levels_.size(); ++i) out_.push_back(' ');
}

IndentedJson& IndentedJson::key(std::string_view name) {
    before_value();
    append_json_string(out_, name);
    out_.append(std::string_view(": "));
    after_key_ = true;
    return *this;
}

IndentedJson& IndentedJson::open(char opening, char closing) {
    before_value();
    out_.push_back(opening);
    // Pushed after before_value, which must mark the enclosing level as non-empty and indent by
    // its depth, not by that of the new level.
    levels_.push_back({closing});
    return *this;
}

IndentedJson& IndentedJson::open_object() { return open('{', '}'); }

IndentedJson& IndentedJson::open_array() { return open('[', ']'); }

IndentedJson& IndentedJson::close() {
    // There must be an open level, as back() on an empty vector is undefined. Popping before the
    // indentation is written lines the bracket up with the line that opened it.
    const Level level = levels_.back();
    levels_.pop_back();
    if (!level.empty) {
        out_.push_back('\n');
        for (std::size_t i = 0; i < levels_.size(); ++i) out_.push_back(' ');
    }
    out_.push_back(level.closing);
    return *this;
}

IndentedJson& IndentedJson::string(std::string_view text) {
    before_value();
    append_json_string(out_, text);
    return *this;
}

IndentedJson& IndentedJson::number(std::uint64_t value) {
    before_value();
    fmt::format_to(fmt::appender(out_), FMT_COMPILE("{}"), value);
    return *this;
}

IndentedJson& IndentedJson::null() {
    before_value();
    out_.append(std::string_view("null"));
    return *this;
}

}  // namespace marrowvale_formats
