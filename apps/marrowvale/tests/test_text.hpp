// SPDX-License-Identifier: MIT
#pragma once

// Small helpers the cases share.

#include <marrowvale_testing/output_lines.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace marrowvale_tool_test {

inline std::string as_text(const std::vector<std::uint8_t>& bytes) {
    return {bytes.begin(), bytes.end()};
}

using marrowvale_testing::lines_of;

inline std::string first_line(std::string_view text) {
    return std::string(text.substr(0, text.find('\n')));
}

// Cases show as their names in gtest's messages.
template <class Case>
    requires requires(const Case& c) { std::string(c.name); }
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// A name gtest accepts, from a case's own name.
template <class Case>
std::string case_name(const ::testing::TestParamInfo<Case>& info) {
    return info.param.name;
}

}  // namespace marrowvale_tool_test
