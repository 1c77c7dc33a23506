// SPDX-License-Identifier: MIT
#include "byte_claims.hpp"

#include <algorithm>
#include <iterator>

namespace marrowvale_dat::detail {

std::size_t ByteClaims::runs() const { return ascending_.size() + paged_runs_ + long_.size(); }

std::optional<SharedBytes> ByteClaims::claim(std::uint64_t first, std::uint64_t end,
                                             Holder holder) {
    if (first >= end) return std::nullopt;
    if (const Run* held = first_held(first, end)) return shared_with(*held, first, end);
    if (ascending_.empty() || first >= ascending_.back().end) {
        if (!ascending_.empty() && ascending_.back().end == first &&
            ascending_.back().holder == holder) {
            ascending_.back().end = end;
        } else {
            ascending_.push_back({first, end, holder});
        }
    } else {
        add_out_of_order(first, end, holder);
    }
    return std::nullopt;
}

const ByteClaims::Run* ByteClaims::first_held(std::uint64_t first, std::uint64_t end) const {
    const Run* found = nullptr;
    for (const Run* run : {first_held_in_ascending(first, end), first_held_in_pages(first, end),
                           first_held_in_long(first, end)}) {
        if (run != nullptr && (found == nullptr || run->first < found->first)) found = run;
    }
    return found;
}

const ByteClaims::Run* ByteClaims::first_held_in_ascending(std::uint64_t first,
                                                           std::uint64_t end) const {
    if (ascending_.empty() || first >= ascending_.back().end) return nullptr;
    // The first run that ends past `first`; it overlaps when it starts before `end`.
    const auto at = std::ranges::upper_bound(ascending_, first, {}, &Run::end);
    if (at == ascending_.end() || at->first >= end) return nullptr;
    return &*at;
}

const ByteClaims::Run* ByteClaims::first_held_in_pages(std::uint64_t first,
                                                       std::uint64_t end) const {
    if (paged_runs_ == 0) return nullptr;
    // A paged run is no longer than a page, so one that reaches `first` starts in its page or
    // the one before.
    const std::uint64_t from = (first >> PAGE_SHIFT) == 0 ? 0 : (first >> PAGE_SHIFT) - 1;
    const std::uint64_t to = std::min<std::uint64_t>((end - 1) >> PAGE_SHIFT, pages_.size() - 1);
    for (std::uint64_t page = from; page <= to && page < pages_.size(); ++page) {
        if (pages_[page].end <= first) continue;
        const std::vector<Run>& runs = pages_[page].runs;
        const auto at = std::ranges::upper_bound(runs, first, {}, &Run::end);
        if (at != runs.end() && at->first < end) return &*at;
    }
    return nullptr;
}

const ByteClaims::Run* ByteClaims::first_held_in_long(std::uint64_t first,
                                                      std::uint64_t end) const {
    if (long_.empty()) return nullptr;
    auto at = long_.upper_bound(first);
    if (at != long_.begin() && std::prev(at)->second.end > first) at = std::prev(at);
    if (at == long_.end() || at->second.first >= end) return nullptr;
    return &at->second;
}

SharedBytes ByteClaims::shared_with(const Run& held, std::uint64_t first, std::uint64_t end) const {
    const std::uint64_t shared_first = std::max(first, held.first);
    std::uint64_t shared_end = std::min(end, held.end);
    // Runs of one holder that lie back to back hold one run of bytes.
    while (shared_end < end) {
        const Run* next = first_held(shared_end, shared_end + 1);
        if (next == nullptr || next->first != shared_end || !(next->holder == held.holder)) break;
        shared_end = std::min(end, next->end);
    }
    SharedBytes shared{.first = shared_first, .last = shared_end - 1};
    if (held.holder.node) {
        shared.node = held.holder.id;
    } else {
        shared.id = held.holder.id;
    }
    return shared;
}

void ByteClaims::add_out_of_order(std::uint64_t first, std::uint64_t end, Holder holder) {
    if (end - first > PAGE_SIZE) {
        long_.emplace(first, Run{first, end, holder});
        return;
    }
    const std::uint64_t page = first >> PAGE_SHIFT;
    if (page >= pages_.size()) pages_.resize(page + 1);
    Page& into = pages_[page];
    into.runs.insert(std::ranges::upper_bound(into.runs, first, {}, &Run::first),
                     Run{first, end, holder});
    into.end = std::max(into.end, end);
    ++paged_runs_;
}

}  // namespace marrowvale_dat::detail
