#include "byte_claims.hpp"

#include <algorithm>

namespace marrowvale_dat::detail {

std::optional<SharedBytes> ByteClaims::claim(std::uint64_t first, std::uint64_t end,
                                             Holder holder) {
    if (first >= end) return std::nullopt;
    // Straight on from the last run of the same holder, with nothing held in between.
    if (last_ != runs_.end() && last_->second.end == first && last_->second.holder == holder &&
        next_start_ >= end) {
        last_->second.end = end;
        return std::nullopt;
    }
    // The first run that ends past `first`: the one before the first run starting after it, or
    // that run itself.
    auto at = runs_.upper_bound(first);
    if (at != runs_.begin() && std::prev(at)->second.end > first) at = std::prev(at);
    if (at != runs_.end() && at->first < end) {
        const std::uint64_t shared_first = std::max(first, at->first);
        std::uint64_t shared_end = std::min(end, at->second.end);
        // Runs of one holder that lie back to back hold one run of bytes.
        for (auto next = std::next(at);
             shared_end < end && next != runs_.end() && next->first == shared_end &&
             next->second.holder == at->second.holder;
             ++next) {
            shared_end = std::min(end, next->second.end);
        }
        SharedBytes shared{.first = shared_first, .last = shared_end - 1};
        if (at->second.holder.node) {
            shared.node = at->second.holder.id;
        } else {
            shared.id = at->second.holder.id;
        }
        return shared;
    }
    // Nothing held overlaps: join the run before when it ends here and has the same holder.
    if (at != runs_.begin()) {
        const auto before = std::prev(at);
        if (before->second.end == first && before->second.holder == holder) {
            before->second.end = end;
            remember(before);
            return std::nullopt;
        }
    }
    remember(runs_.emplace_hint(at, first, Run{end, holder}));
    return std::nullopt;
}

void ByteClaims::remember(Runs::iterator at) {
    last_ = at;
    const auto after = std::next(at);
    next_start_ = after == runs_.end() ? UINT64_MAX : after->first;
}

}  // namespace marrowvale_dat::detail
