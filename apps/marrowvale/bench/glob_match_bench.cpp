// SPDX-License-Identifier: MIT
// Globs on the 8-digit form: one name matched, and a selection resolved over an index of 2,000
// files, with patterns whose stars once made the match try every way of sharing the name out.

#include <marrowvale_tool/entry_selection.hpp>
#include <marrowvale_tool/glob_match.hpp>

#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace {

struct NamedPattern {
    const char* name;
    std::string pattern;
};

// Each against "00000000", on which none but the first matches.
const std::array<NamedPattern, 5> PATTERNS = {{
    {"prefix", "0000*"},
    {"star_between_every_digit", "*0*0*0*0*0*0*0*1"},
    {"hundred_stars", std::string(100, '*') + "1"},
    {"stars_and_question_marks", "*?*?*?*?*?*?*?*1"},
    {"question_marks", "???????1"},
}};

void glob_one_name(benchmark::State& state) {
    const NamedPattern& named = PATTERNS[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(named.name);
    const std::string name = "00000000";
    for (auto _ : state) {
        benchmark::DoNotOptimize(marrowvale_tool::glob_matches(named.pattern, name));
    }
}
BENCHMARK(glob_one_name)->DenseRange(0, PATTERNS.size() - 1);

// 2,000 files of one type, ids 0x00000000 upwards: mostly zeros, which the patterns feed on.
marrowvale_dat::FileIndex zeros_index() {
    std::vector<marrowvale_dat::DatFileEntry> entries(2000);
    for (std::uint32_t at = 0; at < entries.size(); ++at) entries[at].id = at;
    return marrowvale_dat::FileIndex(entries);
}

void glob_resolve_2000_files(benchmark::State& state) {
    const NamedPattern& named = PATTERNS[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(named.name);
    const marrowvale_dat::FileIndex files = zeros_index();
    const auto element = marrowvale_tool::parse_selection_element(named.pattern);
    if (!element) {
        state.SkipWithError(element.error().c_str());
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(marrowvale_tool::resolve_selection({&*element, 1}, files));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(files.size()));
}
BENCHMARK(glob_resolve_2000_files)->DenseRange(0, PATTERNS.size() - 1);

}  // namespace
