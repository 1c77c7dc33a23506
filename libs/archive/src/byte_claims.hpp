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
// bytes each: a chain laid block after block is one run, however long. Runs claimed in ascending
// order of offset, as files laid one after the other are, go to the end of a plain array and cost
// no search; the others go to an ordered map.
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

    std::size_t runs() const { return ascending_.size() + scattered_.size(); }

private:
    struct Run {
        std::uint64_t first;
        std::uint64_t end;
        Holder holder;
    };
    using Scattered = std::map<std::uint64_t, Run>;  // by first byte

    // The run of each kind that holds the first byte of [first, end) that is held, if any.
    const Run* first_held_in_ascending(std::uint64_t first, std::uint64_t end) const;
    const Run* first_held_in_scattered(std::uint64_t first, std::uint64_t end) const;
    // The bytes `held` shares with [first, end), extended over runs of the same holder lying
    // back to back after it.
    SharedBytes shared_with(const Run& held, std::uint64_t first, std::uint64_t end) const;
    void add_scattered(std::uint64_t first, std::uint64_t end, Holder holder);

    std::vector<Run> ascending_;  // in order, none overlapping
    Scattered scattered_;
};

}  // namespace marrowvale_dat::detail
