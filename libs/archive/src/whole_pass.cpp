// SPDX-License-Identifier: MIT
// A pass over many files: each byte of the archive read a small number of times at most, whatever
// the entries claim. Files are read in ascending id order and claim the bytes they read, so that
// a file reaching bytes a lower id or a directory node holds is refused there, before they are
// read again; entries that repeat a lower id's offset, size and flags are aliases, not read again
// either. Chains laid one after the other are read through one large window.

#include "block_reader.hpp"
#include "byte_claims.hpp"
#include "chain_observer.hpp"
#include "database_core.hpp"
#include "decompress_into.hpp"
#include "pass_workers.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <tuple>

namespace marrowvale_dat {

namespace {

using detail::ByteClaims;

// Claims each run of a chain's bytes for its file before it is read; stops the chain at the
// first run held already.
struct ClaimingObserver final : detail::ChainObserver {
    explicit ClaimingObserver(ByteClaims& byte_claims) : claims(byte_claims) {}

    bool on_bytes(std::uint64_t first, std::uint64_t end) override {
        shared = claims.claim(first, end, holder);
        return !shared;
    }

    ByteClaims& claims;
    ByteClaims::Holder holder;
    std::optional<SharedBytes> shared;
};

// For each file, by its position in `by_id`, the position of the lowest id with the same offset,
// size and flags (itself when it is that id), and whether any other file repeats it.
struct AliasGroups {
    std::vector<std::uint32_t> leader;
    std::vector<bool> repeated;
};

AliasGroups alias_groups(std::span<const DatFileEntry* const> by_id) {
    const auto key = [&](std::uint32_t at) {
        const DatFileEntry& e = *by_id[at];
        return std::tuple(e.offset, e.size, e.bit_flags, at);
    };
    std::vector<std::uint32_t> order(by_id.size());
    std::iota(order.begin(), order.end(), 0u);
    std::ranges::sort(order, {}, key);
    AliasGroups groups{order, std::vector<bool>(by_id.size())};
    for (std::uint32_t at = 0; at < by_id.size(); ++at) groups.leader[at] = at;
    for (std::size_t i = 1; i < order.size(); ++i) {
        const DatFileEntry& before = *by_id[order[i - 1]];
        const DatFileEntry& entry = *by_id[order[i]];
        if (entry.size == 0 || entry.offset != before.offset || entry.size != before.size ||
            entry.bit_flags != before.bit_flags) {
            continue;
        }
        const std::uint32_t leader = groups.leader[order[i - 1]];
        groups.leader[order[i]] = leader;
        groups.repeated[leader] = true;
    }
    return groups;
}

// What became of a file whose aliases come after it.
struct LeaderOutcome {
    PassOutcome outcome;
    std::uint32_t id;
    SharedBytes shared;
    std::optional<DatError> error;
};

}  // namespace

std::string shared_bytes_message(std::uint32_t id, const SharedBytes& shared) {
    const std::string holder = !shared.id
                                   ? fmt::format("the directory node at 0x{:08X}", shared.node)
                               : *shared.id == id ? std::string("itself")
                                                  : fmt::format("0x{:08X}", *shared.id);
    return fmt::format("0x{:08X} shares bytes 0x{:08X}-0x{:08X} with {}", id, shared.first,
                       shared.last, holder);
}

std::expected<PassTotals, DatError> detail::DatabaseCore::pass(
    std::span<const DatFileEntry> selected, const PassVisitor& visit,
    const PassOptions& options) const {
    std::vector<const DatFileEntry*> by_id(selected.size());
    std::ranges::transform(selected, by_id.begin(), [](const DatFileEntry& e) { return &e; });
    std::ranges::stable_sort(by_id, {}, &DatFileEntry::id);
    const AliasGroups aliases = alias_groups(by_id);
    std::map<std::uint32_t, LeaderOutcome> leaders;

    ByteClaims claims;
    for (const NodeRun& run : node_runs_) {
        claims.claim(run.first, run.end, {.id = run.node, .node = true});
    }
    ClaimingObserver observer(claims);
    std::vector<std::uint8_t> window_buffer(std::max<std::size_t>(options.window_bytes, 4096));
    detail::ReadWindow window{
        .buffer = window_buffer,
        .slack = std::min<std::size_t>(header_.block_size, window_buffer.size() / 16)};

    detail::PassWorkers workers(visit, options);
    PassTotals totals;
    std::optional<DatError> ended_by;
    for (std::uint32_t at = 0; at < by_id.size(); ++at) {
        if ((options.stop != nullptr && options.stop->load()) || workers.failed()) {
            totals.stopped = true;
            break;
        }
        const DatFileEntry& entry = *by_id[at];
        detail::PassItem item = workers.fresh_item();
        item.entry = &entry;
        if (const std::uint32_t leader = aliases.leader[at]; leader != at) {
            const LeaderOutcome& first = leaders.at(leader);
            item.outcome = first.outcome == PassOutcome::Read ? PassOutcome::Alias : first.outcome;
            item.alias_of = first.id;
            item.shared = first.shared;
            item.error = first.error;
        } else if (entry.size > 0) {
            const ErrorSite who{.subject = ErrorSite::Subject::File,
                                .id = entry.id,
                                .chain = entry.offset,
                                .size = entry.size};
            observer.holder = {.id = entry.id};
            auto read = std::expected<bool, DatError>(false);
            if (entry.size > most_chain_bytes()) {
                read = std::unexpected(chain_past_end(entry.offset, who));
            } else {
                const bool gathers = !options.needs_bytes || options.needs_bytes(entry);
                // Bytes that cannot be held are still walked, for their claims.
                const auto room = item.buffer.take(gathers ? entry.size : 0);
                read = gather_chain(entry.offset, room.value_or(std::span<std::uint8_t>()), who,
                                    {.via = file_.read_path(),
                                     .window = &window,
                                     .observer = &observer,
                                     .discard = gathers && room ? 0 : entry.size,
                                     .stop = options.stop});
                // A chain cut short by a stop is not handed over.
                if (options.stop != nullptr && options.stop->load()) {
                    totals.stopped = true;
                    break;
                }
                if (!room && read && *read) {
                    read = std::unexpected(detail::out_of_memory(entry.size, false, who));
                }
            }
            if (!read) {
                // A file that shrinks under the pass fails every read from here on.
                if (read.error().site().shrank) {
                    ended_by = std::move(read.error());
                    break;
                }
                item.outcome = PassOutcome::Failed;
                item.error = std::move(read.error());
            } else if (!*read) {
                item.outcome = PassOutcome::Refused;
                item.shared = *observer.shared;
            }
        } else {
            item.buffer.take(0);
        }
        if (aliases.repeated[at]) {
            leaders.emplace(at, LeaderOutcome{item.outcome, entry.id, item.shared, item.error});
        }
        switch (item.outcome) {
            case PassOutcome::Read:
                ++totals.read;
                break;
            case PassOutcome::Alias:
                ++totals.aliases;
                break;
            case PassOutcome::Refused:
                ++totals.refused;
                break;
            case PassOutcome::Failed:
                ++totals.failed;
                break;
        }
        workers.hand_over(std::move(item));
    }
    workers.finish(totals);
    if (ended_by) return std::unexpected(std::move(*ended_by));
    if (!totals.stopped) {
        auto changed = file_.changed_since_open();
        if (!changed) return std::unexpected(DatError(std::move(changed.error())));
        if (*changed) {
            return std::unexpected(DatError(error::Other{
                "the archive changed while it was read: its size or modification time is not "
                "what it was when it was opened"}));
        }
    }
    return totals;
}

}  // namespace marrowvale_dat
