#include "byte_claims.hpp"

#include <algorithm>
#include <iterator>

namespace marrowvale_dat::detail {

std::optional<SharedBytes> ByteClaims::claim(std::uint64_t first, std::uint64_t end,
                                             Holder holder) {
    if (first >= end) return std::nullopt;
    const bool after_all_ascending = ascending_.empty() || first >= ascending_.back().end;
    const Run* held_ascending = after_all_ascending ? nullptr : first_held_in_ascending(first, end);
    const Run* held_scattered = scattered_.empty() ? nullptr : first_held_in_scattered(first, end);
    if (held_ascending != nullptr || held_scattered != nullptr) {
        // The one whose shared bytes come first.
        const auto shared_from = [&](const Run* run) { return std::max(first, run->first); };
        const Run* held = held_ascending == nullptr   ? held_scattered
                          : held_scattered == nullptr ? held_ascending
                          : shared_from(held_scattered) < shared_from(held_ascending)
                              ? held_scattered
                              : held_ascending;
        return shared_with(*held, first, end);
    }
    if (after_all_ascending) {
        if (!ascending_.empty() && ascending_.back().end == first &&
            ascending_.back().holder == holder) {
            ascending_.back().end = end;
        } else {
            ascending_.push_back({first, end, holder});
        }
    } else {
        add_scattered(first, end, holder);
    }
    return std::nullopt;
}

const ByteClaims::Run* ByteClaims::first_held_in_ascending(std::uint64_t first,
                                                           std::uint64_t end) const {
    // The first run that ends past `first`; it overlaps when it starts before `end`.
    const auto at = std::ranges::upper_bound(ascending_, first, {}, &Run::end);
    if (at == ascending_.end() || at->first >= end) return nullptr;
    return &*at;
}

const ByteClaims::Run* ByteClaims::first_held_in_scattered(std::uint64_t first,
                                                           std::uint64_t end) const {
    auto at = scattered_.upper_bound(first);
    if (at != scattered_.begin() && std::prev(at)->second.end > first) at = std::prev(at);
    if (at == scattered_.end() || at->second.first >= end) return nullptr;
    return &at->second;
}

SharedBytes ByteClaims::shared_with(const Run& held, std::uint64_t first, std::uint64_t end) const {
    const std::uint64_t shared_first = std::max(first, held.first);
    std::uint64_t shared_end = std::min(end, held.end);
    // Runs of one holder that lie back to back hold one run of bytes, in whichever kind.
    for (bool extended = true; extended && shared_end < end;) {
        extended = false;
        const Run* next = nullptr;
        if (const Run* a = first_held_in_ascending(shared_end, shared_end + 1);
            a != nullptr && a->first == shared_end) {
            next = a;
        } else if (const Run* s = first_held_in_scattered(shared_end, shared_end + 1);
                   s != nullptr && s->first == shared_end) {
            next = s;
        }
        if (next != nullptr && next->holder == held.holder) {
            shared_end = std::min(end, next->end);
            extended = true;
        }
    }
    SharedBytes shared{.first = shared_first, .last = shared_end - 1};
    if (held.holder.node) {
        shared.node = held.holder.id;
    } else {
        shared.id = held.holder.id;
    }
    return shared;
}

void ByteClaims::add_scattered(std::uint64_t first, std::uint64_t end, Holder holder) {
    const auto at = scattered_.upper_bound(first);
    // Joins the run before when it ends here and has the same holder.
    if (at != scattered_.begin()) {
        Run& before = std::prev(at)->second;
        if (before.end == first && before.holder == holder) {
            before.end = end;
            return;
        }
    }
    scattered_.emplace_hint(at, first, Run{first, end, holder});
}

}  // namespace marrowvale_dat::detail
