// SPDX-License-Identifier: MIT
#include <marrowvale_formats/json_float.hpp>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

namespace marrowvale_formats {
namespace {

std::string json_text(float value) {
    fmt::memory_buffer text;
    append_json_float(text, JsonFloat{value});
    return fmt::to_string(text);
}

TEST(JsonFloat, WritesEachKindOfValue) {
    using limits = std::numeric_limits<float>;
    const struct {
        float value;
        std::string_view text;
    } cases[] = {
        {0.0f, "0.0"},
        {-0.0f, "-0.0"},
        {1.0f, "1.0"},
        {-2.5f, "-2.5"},
        {0.1f, "0.1"},
        {29.97f, "29.97"},
        {16777216.0f, "16777216.0"},
        {1e-5f, "1e-05"},
        {limits::max(), "3.4028235e+38"},
        {limits::lowest(), "-3.4028235e+38"},
        {limits::min(), "1.1754944e-38"},
        {limits::denorm_min(), "1e-45"},
        {limits::quiet_NaN(), "\"NaN\""},
        {std::bit_cast<float>(0xFFC0'0001u), "\"NaN\""},  // negative, with a payload
        {std::bit_cast<float>(0x7F80'0001u), "\"NaN\""},  // signalling
        {limits::infinity(), "\"inf\""},
        {-limits::infinity(), "\"-inf\""},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(json_text(value), text)
            << "bits 0x" << std::hex << std::bit_cast<std::uint32_t>(value);
    }
}

// The significant digits of a decimal number's text, without sign, point, exponent and the zeros
// that only place the point.
std::string significant_digits(std::string_view text) {
    std::string digits;
    for (char c : text.substr(0, text.find('e'))) {
        if (c >= '0' && c <= '9') digits.push_back(c);
    }
    digits.erase(0, digits.find_first_not_of('0'));
    digits.erase(digits.find_last_not_of('0') + 1);
    return digits;
}

// Over a spread of bit patterns of every exponent: the text reads back to the same float, both as
// a float and as a double rounded to float (as most JSON readers do), and with one digit fewer the
// nearest decimal would not.
TEST(JsonFloat, IsTheShortestDecimalThatReadsBackToTheSameFloat) {
    constexpr std::uint64_t STEP = 65'521;  // prime, so the low bits vary too
    for (std::uint64_t bits = 1; bits <= 0xFFFF'FFFFu; bits += STEP) {
        const auto value = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
        if (!std::isfinite(value)) continue;
        const std::string text = json_text(value);
        SCOPED_TRACE(text);
        ASSERT_EQ(std::bit_cast<std::uint32_t>(std::strtof(text.c_str(), nullptr)), bits);
        ASSERT_EQ(
            std::bit_cast<std::uint32_t>(static_cast<float>(std::strtod(text.c_str(), nullptr))),
            bits);
        const std::size_t digits = significant_digits(text).size();
        if (digits <= 1) continue;
        const std::string shorter = fmt::format("{:.{}e}", static_cast<double>(value), digits - 2);
        ASSERT_NE(std::bit_cast<std::uint32_t>(std::strtof(shorter.c_str(), nullptr)), bits)
            << shorter << " is shorter and reads back the same";
    }
}

}  // namespace
}  // namespace marrowvale_formats
