// SPDX-License-Identifier: MIT
#include "extract_ledger.hpp"

#include "display.hpp"
#include "extract_summary.hpp"

#include <marrowvale_selections/file_name.hpp>

#include <fmt/format.h>

#include <algorithm>

namespace marrowvale_tool {

// Gathers what the pass's threads have to say and turns it into output at the end. Failures and
// aliases from different threads go into vectors guarded by one mutex, while results stay outside
// it because each thread sets positions of its own. So write must not run until those threads are
// done: it reads the results without the lock.
void ExtractLedger::report(Failure failure) {
    std::lock_guard lock(mutex_);
    failures_.push_back(std::move(failure));
}

// A block added by a later call lands ahead of earlier ones. The place at the front matters only
// among equal ids, where the stable sort in write keeps it.
void ExtractLedger::report_first(std::vector<Failure> lines) {
    std::lock_guard lock(mutex_);
    failures_.insert(failures_.begin(), std::make_move_iterator(lines.begin()),
                     std::make_move_iterator(lines.end()));
}

void ExtractLedger::add_alias(std::size_t alias, std::uint32_t original) {
    // The selection is in ascending id order, and holds the lower id the pass names.
    const auto found =
        std::ranges::lower_bound(entries_, original, {}, &marrowvale_dat::DatFileEntry::id);
    // The search above needs no lock, as entries_ does not change; only the push does. With ids
    // 0x10, 0x20 and 0x30, an original of 0x20 gives position 1. Equality is not checked, so the
    // id must be in the selection.
    std::lock_guard lock(mutex_);
    aliases_.push_back({alias, static_cast<std::size_t>(found - entries_.begin())});
}

std::vector<PendingLink> ExtractLedger::aliases() const {
    std::lock_guard lock(mutex_);
    std::vector<PendingLink> sorted = aliases_;
    // Compares alias first, then original. Positions follow ascending ids, so sorting by position
    // also sorts by id.
    std::ranges::sort(sorted);
    return sorted;
}

bool ExtractLedger::write(const Context& context, std::uint64_t missing,
                          const std::filesystem::path& folder, LedgerOptions options) const {
    std::vector<Failure> failures;
    {
        // Copied so that sorting and printing run without the mutex and failures_ keeps the order
        // of reporting.
        std::lock_guard lock(mutex_);
        failures = failures_;
    }
    // Stable: a type folder's line comes before any about a file of id TT000000.
    std::ranges::stable_sort(failures, {}, &Failure::id);
    for (const Failure& failure : failures) {
        context.report(failure.path, failure.message, failure.error ? &*failure.error : nullptr);
    }
    // Ids the archive lacks have no position here, so the caller supplies their number.
    ExtractCounts counts{.missing = missing};
    for (std::size_t at = 0; at < entries_.size(); ++at) {
        switch (results_[at]) {
            case Result::NotReached:
                ++counts.not_reached;
                break;
            case Result::Written:
                ++counts.written;
                if (options.verbose) {
                    context.out.write(fmt::format(
                        "written {}\n",
                        display_path(folder / marrowvale_selections::file_path(entries_[at].id))));
                }
                break;
            case Result::Unchanged:
                ++counts.unchanged;
                break;
            case Result::Differs:
                ++counts.differs;
                break;
            case Result::Refused:
                ++counts.refused;
                break;
            case Result::Failed:
                ++counts.failed;
                break;
        }
    }
    // With quiet, 3 written and 1 unchanged print nothing; one more that differs brings the line
    // back and makes the result false.
    if (!options.quiet || !counts.complete()) context.out.write(summary_line(counts, folder));
    return counts.complete();
}

}  // namespace marrowvale_tool
