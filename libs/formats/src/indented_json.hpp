// SPDX-License-Identifier: MIT
#pragma once

#include <fmt/format.h>

#include <cstdint>
#include <string_view>
#include <vector>

namespace marrowvale_formats {

// A JSON document laid out one member or element a line, each level indented by one space more,
// "key": value, an empty array or object as [] or {}: the layout of the tool's info and verify.
// Strings are escaped as JSON needs, other bytes kept; what is not UTF-8 becomes U+FFFD.
class IndentedJson {
public:
    explicit IndentedJson(fmt::memory_buffer& out) : out_(out) {}

    IndentedJson& key(std::string_view name);  // then the member's value
    IndentedJson& open_object();
    IndentedJson& open_array();
    IndentedJson& close();
    IndentedJson& string(std::string_view text);
    IndentedJson& number(std::uint64_t value);
    IndentedJson& null();

private:
    struct Level {
        char closing;
        bool empty = true;
    };

    void before_value();
    IndentedJson& open(char opening, char closing);

    fmt::memory_buffer& out_;
    std::vector<Level> levels_;
    bool after_key_ = false;
};

// `text` as a JSON string, quotes included.
void append_json_string(fmt::memory_buffer& out, std::string_view text);

}  // namespace marrowvale_formats
