// SPDX-License-Identifier: MIT
// A pass over many files: each byte of the archive read a small number of times at most, whatever
// the entries claim. Files are read in ascending id order and claim the bytes they read, so that
// a file reaching bytes a lower id or a directory node holds is refused there, before they are
// read again; entries that repeat a lower id's offset, size and flags are aliases, not read again
// either. Chains laid one after the other are read through one large window.
//
// Which bytes a file shares is a property of the archive, not of the selection: every file below
// the highest selected id is walked in the same order, the files not selected for their claims
// alone (their bytes read into nothing, and not handed over), so that a selected file gets the
// verdict a pass over every file gives it.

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

    bool on_bytes(std::uint64_t first, std::uint64_t end, std::uint64_t reach) override {
        shared = claims.claim(first, end, holder, reach);
        return !shared;
    }

    ByteClaims& claims;
    ByteClaims::Holder holder;
    std::optional<SharedBytes> shared;
};

// The files a pass walks, by id: those selected, and the others of the index below the highest
// selected id, whose claims decide the selected ones' verdicts.
struct WalkedFiles {
    std::vector<const DatFileEntry*> by_id;
    std::vector<bool> selected;  // by position in by_id
    // By position in by_id: a selected file's position in the selection.
    std::vector<std::size_t> position;
};

WalkedFiles walked_files(std::span<const DatFileEntry> selected, const FileIndex& index) {
    std::vector<const DatFileEntry*> chosen(selected.size());
    std::ranges::transform(selected, chosen.begin(), [](const DatFileEntry& e) { return &e; });
    std::ranges::stable_sort(chosen, {}, &DatFileEntry::id);
    WalkedFiles walked;
    if (chosen.empty()) return walked;
    const auto add = [&](const DatFileEntry* entry, bool is_selected) {
        walked.by_id.push_back(entry);
        walked.selected.push_back(is_selected);
        walked.position.push_back(
            is_selected ? static_cast<std::size_t>(entry - selected.data()) : 0);
    };
    auto next = chosen.begin();
    for (const DatFileEntry& entry : index) {
        if (entry.id >= chosen.back()->id) break;
        for (; (*next)->id < entry.id; ++next) add(*next, true);
        // A selected entry of the same id stands for it.
        if ((*next)->id != entry.id) add(&entry, false);
    }
    for (; next != chosen.end(); ++next) add(*next, true);
    return walked;
}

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
    bool selected = true;
};

}  // namespace

std::string shared_bytes_message(std::uint32_t id, const SharedBytes& shared) {
    const std::string holder = shared.unnamed ? std::string("a lower id or a directory node")
                               : !shared.id
                                   ? fmt::format("the directory node at 0x{:08X}", shared.node)
                               : *shared.id == id ? std::string("itself")
                                                  : fmt::format("0x{:08X}", *shared.id);
    return fmt::format("0x{:08X} shares bytes 0x{:08X}-0x{:08X} with {}", id, shared.first,
                       shared.last, holder);
}

std::string shared_node_bytes_message(const SharedNodeBytes& shared) {
    const std::string holder =
        shared.shared.unnamed ? std::string("an earlier directory node")
        : shared.shared.node == shared.node
            ? std::string("itself")
            : fmt::format("the directory node at 0x{:08X}", shared.shared.node);
    return fmt::format("the directory node at 0x{:08X} shares bytes 0x{:08X}-0x{:08X} with {}",
                       shared.node, shared.shared.first, shared.shared.last, holder);
}

std::expected<PassTotals, DatError> detail::DatabaseCore::pass(
    std::span<const DatFileEntry> selected, const PassVisitor& visit,
    const PassOptions& options) const {
    const WalkedFiles walked = walked_files(selected, files_);
    const std::vector<const DatFileEntry*>& by_id = walked.by_id;
    const AliasGroups aliases = alias_groups(by_id);
    std::map<std::uint32_t, LeaderOutcome> leaders;
    // Of an alias group whose lowest id is not selected, the first selected member: read in its
    // place, its bytes held by that lowest id already.
    std::map<std::uint32_t, LeaderOutcome> stand_ins;

    ByteClaims claims(file_.length());
    PassTotals totals;
    for (const NodeRun& run : node_runs_) {
        if (auto shared = claims.claim_unheld(run.first, run.end, {.id = run.node, .node = true});
            shared &&
            (totals.shared_nodes.empty() || totals.shared_nodes.back().node != run.node)) {
            totals.shared_nodes.push_back({run.node, *shared});
        }
    }
    ClaimingObserver observer(claims);
    std::vector<std::uint8_t> window_buffer(std::max<std::size_t>(options.window_bytes, 4096));
    detail::ReadWindow window{
        .buffer = window_buffer,
        .slack = std::min<std::size_t>(header_.block_size, window_buffer.size() / 16)};

    detail::PassWorkers workers(visit, options);
    std::optional<DatError> ended_by;
    for (std::uint32_t at = 0; at < by_id.size(); ++at) {
        if ((options.stop != nullptr && options.stop->load()) || workers.failed()) {
            totals.stopped = true;
            break;
        }
        const DatFileEntry& entry = *by_id[at];
        const std::uint32_t leader = aliases.leader[at];
        const ErrorSite who{.subject = ErrorSite::Subject::File,
                            .id = entry.id,
                            .chain = entry.offset,
                            .size = entry.size};
        if (!walked.selected[at]) {
            // Walked for its claims alone; an alias claims nothing its lowest id did not.
            if (leader != at || entry.size == 0) continue;
            observer.holder = {.id = entry.id};
            const auto read = entry.size > most_chain_bytes()
                                  ? std::expected<bool, DatError>(
                                        std::unexpected(chain_past_end(entry.offset, who)))
                                  : gather_chain(entry.offset, {}, who,
                                                 {.via = file_.read_path(),
                                                  .window = &window,
                                                  .observer = &observer,
                                                  .discard = entry.size,
                                                  .stop = options.stop});
            if (!read && read.error().site().shrank) {
                ended_by = std::move(read.error());
                break;
            }
            if (aliases.repeated[at]) {
                const PassOutcome outcome = !read   ? PassOutcome::Failed
                                            : *read ? PassOutcome::Read
                                                    : PassOutcome::Refused;
                leaders.emplace(
                    at, LeaderOutcome{
                            outcome, entry.id,
                            outcome == PassOutcome::Refused ? *observer.shared : SharedBytes{},
                            read ? std::nullopt : std::optional(read.error()), false});
            }
            continue;
        }
        detail::PassItem item = workers.fresh_item();
        item.entry = &entry;
        item.position = walked.position[at];
        // A lowest id that was read but not selected is stood for by the first selected alias.
        const LeaderOutcome* first = nullptr;
        if (leader != at) {
            first = &leaders.at(leader);
            if (!first->selected && first->outcome == PassOutcome::Read) {
                const auto stand_in = stand_ins.find(leader);
                first = stand_in == stand_ins.end() ? nullptr : &stand_in->second;
            }
        }
        if (first != nullptr) {
            item.outcome =
                first->outcome == PassOutcome::Read ? PassOutcome::Alias : first->outcome;
            item.alias_of = first->id;
            item.shared = first->shared;
            item.error = first->error;
        } else if (entry.size > 0) {
            const bool stands_in = leader != at;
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
                                     .window = stands_in ? nullptr : &window,
                                     .observer = stands_in ? nullptr : &observer,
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
            if (stands_in) {
                stand_ins.emplace(leader,
                                  LeaderOutcome{item.outcome, entry.id, item.shared, item.error});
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
