// SPDX-License-Identifier: MIT
#pragma once

#include <marrowvale_dat/whole_pass.hpp>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace marrowvale_dat::detail {

// Which bytes of the archive a pass has given to whom, each byte to one file or one directory
// node. Files claim their bytes in ascending id order, so whoever holds a byte is the lowest id
// that reaches it. Only bytes inside the archive can be claimed: a claim is cut at its end.
//
// Two parts, so that claims in any order cost the same and memory stays a fraction of the
// archive, however small its blocks:
// - one bit per byte of the archive says whether it is held, kept in chunks made as claims reach
//   them: at most an eighth of the archive;
// - the holders as spans, each from a held byte to past a held byte of one holder: every held
//   byte inside is that holder's. Unheld bytes between one holder's claims do not split its
//   span, so a chain whose blocks lie in any order inside one stretch of the archive is one
//   span, and a chain laid upwards or downwards stays one span as it grows. Spans multiply only
//   where chains of different holders interleave block by block.
// A claim costs O(log spans) and a word of the bitmap per 64 bytes it covers.
//
// Spans multiply only where chains of different holders interleave, at worst one for every block
// (64 bytes each, against blocks of 8 bytes). So that the claims stay within a quarter of the
// archive whatever its order, the spans may take a tenth of it (64 KiB at least); past that
// they are dropped, the bitmap alone goes on, and a refusal names no holder (SharedBytes's
// `unnamed`). Which files are refused, and which bytes they share, stays exact.
class ByteClaims {
public:
    struct Holder {
        std::uint32_t id = 0;  // a file's id, or a node's offset
        bool node = false;

        friend bool operator==(const Holder&, const Holder&) = default;
    };

    // Claims can be made of bytes [0, length).
    explicit ByteClaims(std::uint64_t length);
    ~ByteClaims();
    ByteClaims(const ByteClaims&) = delete;
    ByteClaims& operator=(const ByteClaims&) = delete;

    // Gives [first, end) to `holder`, unless any of it is held already: then nothing is given,
    // and the first run of those bytes one holder holds is returned, from the first byte held on
    // through bytes the same holder holds, up to `reach` (where the claimant's bytes would go on
    // to, were they laid on from `first`) at most.
    std::optional<SharedBytes> claim(std::uint64_t first, std::uint64_t end, Holder holder,
                                     std::uint64_t reach);
    std::optional<SharedBytes> claim(std::uint64_t first, std::uint64_t end, Holder holder) {
        return claim(first, end, holder, end);
    }
    // Gives `holder` every byte of [first, end) that nobody holds yet; the first run of the
    // others held by one holder, as claim() gives it, when there is any.
    std::optional<SharedBytes> claim_unheld(std::uint64_t first, std::uint64_t end, Holder holder);

    // What the claims hold in memory now, and the most they held at once.
    std::size_t bytes_in_use() const { return bytes_in_use_; }
    std::size_t peak_bytes() const { return peak_bytes_; }
    std::size_t spans() const { return spans_.size(); }

private:
    static constexpr unsigned CHUNK_SHIFT = 18;  // bytes of the archive per chunk of the bitmap
    static constexpr std::uint64_t CHUNK_BYTES = std::uint64_t{1} << CHUNK_SHIFT;
    static constexpr std::size_t CHUNK_WORDS = CHUNK_BYTES / 64;

    // Counts what the spans' map allocates.
    template <class T>
    struct CountingAllocator {
        using value_type = T;
        ByteClaims* owner;
        explicit CountingAllocator(ByteClaims* o) : owner(o) {}
        template <class U>
        CountingAllocator(const CountingAllocator<U>& other) : owner(other.owner) {}
        T* allocate(std::size_t n) {
            owner->grew(n * sizeof(T));
            owner->span_bytes_ += n * sizeof(T);
            return std::allocator<T>().allocate(n);
        }
        void deallocate(T* p, std::size_t n) {
            owner->bytes_in_use_ -= n * sizeof(T);
            owner->span_bytes_ -= n * sizeof(T);
            std::allocator<T>().deallocate(p, n);
        }
        template <class U>
        bool operator==(const CountingAllocator<U>& other) const {
            return owner == other.owner;
        }
    };
    struct Span {
        std::uint64_t end;  // past its last byte held
        Holder holder;
    };
    // By first byte, which is held; none overlapping.
    using Spans = std::map<std::uint64_t, Span, std::less<>,
                           CountingAllocator<std::pair<const std::uint64_t, Span>>>;

    void grew(std::size_t bytes);
    // The first byte of [first, end) held (end when none is), and the first not held.
    std::uint64_t first_held(std::uint64_t first, std::uint64_t end) const;
    std::uint64_t first_unheld(std::uint64_t first, std::uint64_t end) const;
    void mark_held(std::uint64_t first, std::uint64_t end);
    // Makes `holder` the holder of [first, end), none of which is held yet.
    void give(std::uint64_t first, std::uint64_t end, Holder holder);
    // The run one holder holds from `held`, a byte that is held, up to `reach` at most.
    SharedBytes run_from(std::uint64_t held, std::uint64_t reach) const;

    std::uint64_t length_;
    std::vector<std::unique_ptr<std::uint64_t[]>> chunks_;  // by chunk; absent until claimed
    Spans spans_;
    // The span the last claim went into, so that a chain's next block inside it costs no
    // search: held bytes in [from, to) are `holder`'s.
    struct Cached {
        std::uint64_t from = 0;
        std::uint64_t to = 0;
        Holder holder;
    };
    Cached cached_;
    std::size_t bytes_in_use_ = 0;
    std::size_t peak_bytes_ = 0;
    // What the spans may take: past it they are dropped, and holders are no longer named.
    std::size_t span_budget_;
    std::size_t span_bytes_ = 0;
    bool unnamed_ = false;
};

}  // namespace marrowvale_dat::detail
