// SPDX-License-Identifier: MIT
#include "byte_claims.hpp"

#include <algorithm>
#include <bit>
#include <iterator>

namespace marrowvale_dat::detail {

// Records which bytes of a file are held and by whom, so that a second claim on a byte is noticed.
// A bitmap, allocated chunk by chunk as bytes are marked, decides whether a byte is held; the
// ordered spans only name the holder and may stretch over bytes nobody holds. A claim first
// searches the bitmap, then marks its bytes and calls give to update the spans, while run_from
// describes a clash. Once the spans outgrow their budget, a tenth of the length but at least 64
// KiB, they are dropped and clashes are reported unnamed.
ByteClaims::ByteClaims(std::uint64_t length)
    : length_(length),
      chunks_((length + CHUNK_BYTES - 1) >> CHUNK_SHIFT),
      spans_(CountingAllocator<std::pair<const std::uint64_t, Span>>(this)),
      span_budget_(static_cast<std::size_t>(std::max<std::uint64_t>(length / 10, 64 << 10))) {
    grew(chunks_.size() * sizeof(chunks_[0]));
}

ByteClaims::~ByteClaims() = default;

void ByteClaims::grew(std::size_t bytes) {
    bytes_in_use_ += bytes;
    peak_bytes_ = std::max(peak_bytes_, bytes_in_use_);
}

// Takes the whole range or nothing: one held byte leaves the bitmap and spans as they were. With
// bytes 100 to 149 held by one holder, claiming [80, 120) with a reach of 140 reports 100 to 139.
std::optional<SharedBytes> ByteClaims::claim(std::uint64_t first, std::uint64_t end, Holder holder,
                                             std::uint64_t reach) {
    end = std::min(end, length_);
    // Also covers a range that starts at or past the end of the file, which clashes with nothing.
    if (first >= end) return std::nullopt;
    if (const std::uint64_t held = first_held(first, end); held < end) {
        return run_from(held, std::max(reach, end));
    }
    mark_held(first, end);
    give(first, end, holder);
    return std::nullopt;
}

// Takes every free piece of the range and steps over the held ones, reporting just the first run
// met. With 100 to 149 held, [80, 200) gains 80 to 99 and 150 to 199.
std::optional<SharedBytes> ByteClaims::claim_unheld(std::uint64_t first, std::uint64_t end,
                                                    Holder holder) {
    end = std::min(end, length_);
    std::optional<SharedBytes> shared;
    while (first < end) {
        const std::uint64_t held = first_held(first, end);
        if (held > first) {
            mark_held(first, held);
            give(first, held, holder);
        }
        if (held == end) break;
        const SharedBytes run = run_from(held, end);
        if (!shared) shared = run;
        // A run can stop where the holder changes, with the next byte held too; the next pass then
        // finds held equal to first and marks nothing.
        first = run.last + 1;
    }
    return shared;
}

std::uint64_t ByteClaims::first_held(std::uint64_t first, std::uint64_t end) const {
    std::uint64_t at = first;
    while (at < end) {
        const std::uint64_t chunk = at >> CHUNK_SHIFT;
        const std::uint64_t chunk_end = std::min(end, (chunk + 1) << CHUNK_SHIFT);
        const std::uint64_t* words = chunks_[chunk].get();
        if (words == nullptr) {
            at = chunk_end;
            continue;
        }
        while (at < chunk_end) {
            const std::size_t word = (at & (CHUNK_BYTES - 1)) >> 6;
            // The shift puts the bit of `at` lowest, so the count of trailing zeros is the
            // distance to the held byte: from 70, a held byte 75 leaves 5 zeros.
            const std::uint64_t bits = words[word] >> (at & 63);
            // The word may have held bits past the end of the range, hence the cap at chunk_end.
            if (bits != 0)
                return std::min(chunk_end, at + static_cast<std::uint64_t>(std::countr_zero(bits)));
            at = (at | 63) + 1;
        }
        at = chunk_end;
    }
    return end;
}

std::uint64_t ByteClaims::first_unheld(std::uint64_t first, std::uint64_t end) const {
    std::uint64_t at = first;
    while (at < end) {
        const std::uint64_t chunk = at >> CHUNK_SHIFT;
        const std::uint64_t chunk_end = std::min(end, (chunk + 1) << CHUNK_SHIFT);
        const std::uint64_t* words = chunks_[chunk].get();
        if (words == nullptr) return at;
        while (at < chunk_end) {
            const std::size_t word = (at & (CHUNK_BYTES - 1)) >> 6;
            // Inverting before shifting matters: the zeros shifted in at the top then read as
            // held, not as free bytes beyond the word.
            const std::uint64_t bits = ~words[word] >> (at & 63);
            if (bits != 0)
                return std::min(chunk_end, at + static_cast<std::uint64_t>(std::countr_zero(bits)));
            at = (at | 63) + 1;
        }
        at = chunk_end;
    }
    return end;
}

void ByteClaims::mark_held(std::uint64_t first, std::uint64_t end) {
    std::uint64_t at = first;
    while (at < end) {
        const std::uint64_t chunk = at >> CHUNK_SHIFT;
        const std::uint64_t chunk_end = std::min(end, (chunk + 1) << CHUNK_SHIFT);
        std::unique_ptr<std::uint64_t[]>& words = chunks_[chunk];
        if (!words) {
            // make_unique zeroes the words, so a new chunk starts with no byte held.
            words = std::make_unique<std::uint64_t[]>(CHUNK_WORDS);
            grew(CHUNK_WORDS * sizeof(std::uint64_t));
        }
        while (at < chunk_end) {
            const std::size_t word = (at & (CHUNK_BYTES - 1)) >> 6;
            const unsigned from = at & 63;
            const std::uint64_t count = std::min<std::uint64_t>(64 - from, chunk_end - at);
            // A full word needs its own case, as shifting a 64-bit value by 64 is undefined.
            // Marking [60, 70) sets the top 4 bits of one word and the low 6 of the next.
            const std::uint64_t bits =
                count == 64 ? ~std::uint64_t{0} : ((std::uint64_t{1} << count) - 1) << from;
            words[word] |= bits;
            at += count;
        }
    }
}

void ByteClaims::give(std::uint64_t first, std::uint64_t end, Holder holder) {
    if (unnamed_) return;
    // The cache describes the span touched last, and each change to the spans below refreshes it,
    // so a hit means the claim is already covered.
    if (holder == cached_.holder && cached_.from <= first && end <= cached_.to) return;
    // No byte of [first, end) is held, and every span starts at a byte held, so no span starts
    // inside it: it lies inside one span, or between two.
    auto right = spans_.upper_bound(first);
    auto span = spans_.end();
    if (right != spans_.begin() && std::prev(right)->second.end > first) {
        const auto left = std::prev(right);
        if (left->second.holder == holder) {
            left->second.end = std::max(left->second.end, end);
            span = left;
        } else {
            // Split around the claim; what is left of the span after it starts at its first
            // byte held there, if it has any.
            const Span was = left->second;
            // If a span [0, 100) holds only 0 to 9 and 80 to 99, another holder's claim on [40,
            // 50) leaves [0, 40), [40, 50) and [80, 100). The copy keeps the old end and holder
            // for the last piece.
            left->second.end = first;
            span = spans_.emplace_hint(right, first, Span{end, holder});
            if (was.end > end) {
                const std::uint64_t rest = first_held(end, was.end);
                if (rest < was.end) spans_.emplace_hint(right, rest, was);
            }
        }
    } else if (right != spans_.begin() && std::prev(right)->second.holder == holder) {
        span = std::prev(right);
        // The span now also covers the unheld gap before the claim, which is harmless to lookups
        // because they ask the bitmap first.
        span->second.end = end;
    } else if (right != spans_.end() && right->second.holder == holder) {
        // The span after grows down to the claim: its key moves, no span lying between.
        auto moved = spans_.extract(right);
        moved.key() = first;
        span = spans_.insert(std::move(moved)).position;
    } else {
        span = spans_.emplace_hint(right, first, Span{end, holder});
    }
    // A span of the same holder right after is the same span: nothing is held between them.
    if (const auto next = std::next(span); next != spans_.end() && next->second.holder == holder) {
        // A split can lead here: cutting [0, 40) at 20 for the holder of [40, 50), with nothing
        // held between, makes two neighbouring spans of one holder, joined as [20, 50).
        span->second.end = next->second.end;
        spans_.erase(next);
    }
    cached_ = {.from = span->first, .to = span->second.end, .holder = holder};
    // The bitmap stays, so clashes are still found after the names are gone.
    if (span_bytes_ > span_budget_) {
        spans_.clear();
        cached_ = {};
        unnamed_ = true;
    }
}

SharedBytes ByteClaims::run_from(std::uint64_t held, std::uint64_t reach) const {
    if (unnamed_) {
        const std::uint64_t end = first_unheld(held, std::min(reach, length_));
        return {.first = held, .last = end - 1, .unnamed = true};
    }
    // `held` must be a held byte: while names are kept, some span covers it, so the entry before
    // upper_bound exists.
    const Span& span = std::prev(spans_.upper_bound(held))->second;
    // The span's end keeps the run to one holder. If 100 to 149 and 150 to 199 belong to different
    // holders, a run from 100 ends at 149 although the bitmap goes on.
    const std::uint64_t end = first_unheld(held, std::min({reach, span.end, length_}));
    SharedBytes shared{.first = held, .last = end - 1};
    if (span.holder.node) {
        shared.node = span.holder.id;
    } else {
        shared.id = span.holder.id;
    }
    return shared;
}

}  // namespace marrowvale_dat::detail
