// SPDX-License-Identifier: MIT
#include "bench_inputs.hpp"

#include <marrowvale_sample_archive/sample_archive.hpp>
#include <marrowvale_test_support/motion_table_writer.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace marrowvale_bench {

namespace {

// splitmix64: small, seedable and good enough to make bytes nothing can compress.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}

    // The state steps by a fixed odd constant, so it takes every 64-bit value once before
    // repeating; the sums and products wrap modulo 2^64.
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E37'79B9'7F4A'7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58'476D'1CE4'E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D0'49BB'1331'11EBULL;
        return z ^ (z >> 31);
    }
    // Uniform in [0, bound).
    std::uint64_t below(std::uint64_t bound) { return next() % bound; }
    // Keeps the top 53 bits, as many as a double holds exactly, and scales them by 2^-53: the
    // result is in [0, 1), at most 1 - 2^-53.
    double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

private:
    std::uint64_t state_;
};

// Tables for seeds 1, 2, 3 and so on are joined until there is enough, then cut to exactly `size`,
// so the last table may be incomplete. A size of 0 builds none.
std::vector<std::uint8_t> records(std::size_t size) {
    std::vector<std::uint8_t> out;
    for (std::uint64_t seed = 1; out.size() < size; ++seed) {
        const auto table = marrowvale_test_support::serialize_motion_table(
            marrowvale_sample_archive::human_like_motion_table(seed));
        out.insert(out.end(), table.begin(), table.end());
    }
    out.resize(size);
    return out;
}

// Words of one to four syllables, used with a Zipf-like frequency as words of a language are; a
// sentence ends with a full stop, a line after about seventy characters.
std::vector<std::uint8_t> text(std::size_t size) {
    // Each syllable starts with a lower-case letter, which the capitalising of a sentence's first
    // word relies on.
    constexpr std::array<std::string_view, 24> SYLLABLES = {
        "the", "an", "ing", "er", "on", "re", "at", "en", "ed", "to", "it", "ou",
        "ha", "st", "ar", "ve", "or", "wi", "se", "al", "le", "mo", "tion", "ly"};
    Random random(0x7E47);
    std::vector<std::string> words(600);
    for (auto& word : words) {
        // Four syllables need both a 2 from the first draw and a 0 from the second, so about one
        // word in twelve has them.
        const std::uint64_t syllables = 1 + random.below(3) + (random.below(4) == 0 ? 1 : 0);
        for (std::uint64_t s = 0; s < syllables; ++s) {
            word += SYLLABLES[random.below(SYLLABLES.size())];
        }
    }
    // Cumulative weights 1/rank.
    std::vector<double> cumulative(words.size());
    double total = 0;
    for (std::size_t rank = 0; rank < words.size(); ++rank) {
        // The sums run 1, 1.5, 1.83 and so on to about 6.97 for 600 words, so the first word is
        // drawn about 14% of the time.
        total += 1.0 / static_cast<double>(rank + 1);
        cumulative[rank] = total;
    }

    std::string out;
    // The loop overshoots by less than the 64 spare bytes: the longest word is 16 characters, plus
    // one punctuation mark and one separator.
    out.reserve(size + 64);
    std::size_t line_start = 0;
    bool sentence_start = true;
    while (out.size() < size) {
        const double pick = random.unit() * total;
        // Finds the first cumulative weight not below `pick`: 0.7 gives word 0, and 1.2 lies
        // between 1 and 1.5 and gives word 1.
        const auto at = std::lower_bound(cumulative.begin(), cumulative.end(), pick);
        std::string word = words[static_cast<std::size_t>(
            std::min<std::ptrdiff_t>(at - cumulative.begin(), std::ssize(words) - 1))];
        // `word` is a copy, so the capital does not stay in the vocabulary.
        if (sentence_start) word[0] = static_cast<char>(word[0] - 'a' + 'A');
        out += word;
        sentence_start = random.below(12) == 0;
        if (sentence_start) out += '.';
        else if (random.below(15) == 0) out += ',';
        // The word and its punctuation are already counted, so a line runs slightly past 70
        // characters, and the newline replaces the space.
        if (out.size() - line_start > 70) {
            out += '\n';
            line_start = out.size();
        } else {
            out += ' ';
        }
    }
    out.resize(size);
    return {out.begin(), out.end()};
}

std::vector<std::uint8_t> incompressible(std::size_t size) {
    Random random(0xB17E5);
    std::vector<std::uint8_t> out(size);
    // One draw per byte, of which the top eight bits are kept.
    for (auto& byte : out) byte = static_cast<std::uint8_t>(random.next() >> 56);
    return out;
}

}  // namespace

std::string_view name_of(DataKind kind) {
    switch (kind) {
        case DataKind::Records: return "records";
        case DataKind::Text: return "text";
        case DataKind::Incompressible: return "incompressible";
        case DataKind::Zeros: return "zeros";
    }
    // Reached only by a value outside the enumeration.
    return "?";
}

std::vector<std::uint8_t> make_input(DataKind kind, std::size_t size) {
    switch (kind) {
        case DataKind::Records: return records(size);
        case DataKind::Text: return text(size);
        case DataKind::Incompressible: return incompressible(size);
        case DataKind::Zeros: return std::vector<std::uint8_t>(size);
    }
    return {};
}

std::vector<std::uint8_t> sample_table_bytes() {
    return marrowvale_test_support::serialize_motion_table(
        marrowvale_sample_archive::human_like_motion_table());
}

}  // namespace marrowvale_bench
