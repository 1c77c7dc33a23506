// SPDX-License-Identifier: MIT
#pragma once

#include <marrowvale_dat/whole_pass.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace marrowvale_dat::detail {

// Which bytes of the archive a pass has given to whom: runs of adjacent bytes, each held by one
// file or one directory node. Files claim their bytes in ascending id order, so whoever holds a
// byte is the lowest id that reaches it. Memory and time go with the number of runs, a few dozen
// bytes each, never with the bytes they cover:
// - runs claimed in ascending order of offset, as files laid one after the other are, go to the
//   end of one array, and a chain laid block after block is one run, however long;
// - other runs of up to a page go to the page where they start, a short sorted array each, so
//   that blocks claimed in shuffled order cost no search through all the others;
// - longer ones (the rest after a next-block word of 0) to an ordered map.
class ByteClaims {
public:
    struct Holder {
        std::uint32_t id = 0;  // a file's id, or a node's offset
        bool node = false;

        friend bool operator==(const Holder&, const Holder&) = default;
    };

    // Gives [first, end) to `holder`, unless any of it is held already: then nothing is given,
    // and the first run of those bytes held by one holder is returned.
    std::optional<SharedBytes> claim(std::uint64_t first, std::uint64_t end, Holder holder);

    std::size_t runs() const;

private:
    struct Run {
        std::uint64_t first;
        std::uint64_t end;
        Holder holder;
    };
    static constexpr unsigned PAGE_SHIFT = 16;
    static constexpr std::uint64_t PAGE_SIZE = std::uint64_t{1} << PAGE_SHIFT;

    // The held run with the first byte of [first, end) that is held, if any.
    const Run* first_held(std::uint64_t first, std::uint64_t end) const;
    const Run* first_held_in_ascending(std::uint64_t first, std::uint64_t end) const;
    const Run* first_held_in_pages(std::uint64_t first, std::uint64_t end) const;
    const Run* first_held_in_long(std::uint64_t first, std::uint64_t end) const;
    // The bytes `held` shares with [first, end), extended over runs of the same holder lying
    // back to back after it.
    SharedBytes shared_with(const Run& held, std::uint64_t first, std::uint64_t end) const;
    void add_out_of_order(std::uint64_t first, std::uint64_t end, Holder holder);

    std::vector<Run> ascending_;  // in order, none overlapping
    struct Page {
        std::vector<Run> runs;  // in order
        std::uint64_t end = 0;  // the furthest any of them reaches
    };
    std::vector<Page> pages_;  // by page of their runs' first bytes
    std::size_t paged_runs_ = 0;
    std::map<std::uint64_t, Run> long_;  // by first byte
};

}  // namespace marrowvale_dat::detail
