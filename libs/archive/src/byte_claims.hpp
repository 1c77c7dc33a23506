#pragma once

#include <marrowvale_dat/whole_pass.hpp>

#include <cstdint>
#include <map>
#include <optional>

namespace marrowvale_dat::detail {

// Which bytes of the archive a pass has given to whom: runs of adjacent bytes, each held by one
// file or one directory node. Files claim their bytes in ascending id order, so whoever holds a
// byte is the lowest id that reaches it. Memory and time go with the number of runs, a few dozen
// bytes each: a chain laid block after block is one run, however long.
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

    std::size_t runs() const { return runs_.size(); }

private:
    struct Run {
        std::uint64_t end;
        Holder holder;
    };
    using Runs = std::map<std::uint64_t, Run>;  // by first byte

    // Makes `at` the run claimed last.
    void remember(Runs::iterator at);

    Runs runs_;
    // The run claimed last, and where the run after it starts: a chain laid block after block
    // extends it without a search.
    Runs::iterator last_ = runs_.end();
    std::uint64_t next_start_ = 0;
};

}  // namespace marrowvale_dat::detail
