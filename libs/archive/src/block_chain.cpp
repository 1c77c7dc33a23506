// SPDX-License-Identifier: MIT
#include <marrowvale_dat/format.hpp>

#include "block_reader.hpp"
#include "chain_observer.hpp"
#include "database_core.hpp"
#include "decompress_into.hpp"
#include "detail/blocks_read.hpp"

#include <marrowvale_common/try.hpp>

#include <fmt/format.h>

#include <algorithm>

namespace marrowvale_dat::detail {

using error::IoError;

namespace {

// Blocks taken from a shared budget for one chain: taken as the chain goes, as many at a time as
// it can still use, and those it did not read given back at the end. Taking them in batches keeps
// threads that share a budget from meeting on it for every block.
class ChainAllowance {
public:
    explicit ChainAllowance(BlockBudget* budget) : budget_(budget) {}
    ~ChainAllowance() {
        if (budget_ != nullptr && held_ > 0) budget_->give_back(held_);
    }
    ChainAllowance(const ChainAllowance&) = delete;
    ChainAllowance& operator=(const ChainAllowance&) = delete;

    // One block for the chain, taking up to usable() more when none is held; false when the
    // budget has none left.
    template <class Usable>
    bool take_one(Usable usable) {
        if (budget_ == nullptr) return true;
        if (held_ == 0) held_ = budget_->take_up_to(usable());
        if (held_ == 0) return false;
        --held_;
        return true;
    }

private:
    BlockBudget* budget_;
    std::uint64_t held_ = 0;
};

// Adds a chain's blocks to this thread's count however the walk of the chain ends.
struct BlockTally {
    std::uint64_t blocks = 0;
    ~BlockTally() { detail::count_blocks_read(blocks); }
};

}  // namespace

namespace {

ErrorSite chain_site(std::uint32_t offset, std::uint32_t size) {
    return {.subject = ErrorSite::Subject::Chain, .chain = offset, .size = size};
}

}  // namespace

std::expected<std::vector<std::uint8_t>, DatError> DatabaseCore::read_file_data(
    std::uint32_t offset, std::uint32_t size, BlockBudget* budget) const {
    return read_chain(offset, size, budget, chain_site(offset, size));
}

std::expected<std::vector<std::uint8_t>, DatError> DatabaseCore::read_chain(
    std::uint32_t offset, std::uint32_t size, BlockBudget* budget, const ErrorSite& who) const {
    if (size == 0) return std::vector<std::uint8_t>{};
    // Refused before allocating: no chain of this archive can supply more than this.
    if (size > most_chain_bytes()) return std::unexpected(chain_past_end(offset, who));
    std::vector<std::uint8_t> out;
    VectorRoom room(out, who, false);
    MARROWVALE_TRY(held, room.room_for(size));
    MARROWVALE_TRY(gathered,
                   gather_chain(offset, out, who, {.via = file_.read_path(), .budget = budget}));
    return out;
}

// A chain longer than any this archive can hold runs past its end, wherever it is laid.
DatError DatabaseCore::chain_past_end(std::uint32_t offset, const ErrorSite& who) const {
    ErrorSite site = who;
    site.offset = offset;
    site.archive_length = file_.length();
    return DatError(IoError::unexpected_eof(), site);
}

// A sound chain never visits more blocks than the archive holds: a longer walk is a loop.
std::uint64_t DatabaseCore::most_chain_blocks() const {
    return file_.length() / std::max<std::uint32_t>(header_.block_size, 1) + 1;
}

// The most bytes any chain of this archive can supply. Every block but the last gives at most a
// block's data, the last reads on to the file's end; and a block whose data length reaches past
// the whole file (block_size below 4 wraps it to almost 4 GiB) is the chain's only block, since
// it supplies everything at once.
std::uint64_t DatabaseCore::most_chain_bytes() const {
    const std::uint64_t block_data = format::block_data_size(header_.block_size);
    const std::uint64_t length = file_.length();
    if (block_data >= length) return length;
    const std::uint64_t full_blocks = most_chain_blocks() - 1;
    if (block_data != 0 && full_blocks > (UINT64_MAX - length) / block_data) return UINT64_MAX;
    return full_blocks * block_data + length;
}

// Each block gives the smaller of what is missing and its data length (block_size - 4, which
// wraps to almost 4 GiB below 4); the chain ends when nothing is missing, whatever the last
// next-block word holds, or at a block whose next-block word is 0, which supplies everything still
// missing from its data on, even past its own end. Each block takes one read: its next-block word
// together with its data.
//
// Blocks of 4 bytes supply no data, so a chain of them that reaches a block a second time loops
// for ever: it fails there, found without remembering every block (Brent's cycle search: one block
// is kept, replaced after 1, 2, 4, ... steps, and the chain has looped when it comes back to it).
// A loop through blocks that supply data ends once the data is complete, or at the chain's bound.
std::expected<bool, DatError> DatabaseCore::gather_chain(std::uint32_t offset,
                                                         std::span<std::uint8_t> out,
                                                         const ErrorSite& who,
                                                         const ChainOptions& how) const {
    // Discarding, the chain is read as far as `discard` bytes would take it, into nothing.
    const std::size_t total = how.discard > 0 ? how.discard : out.size();
    std::uint8_t* const into = how.discard > 0 ? nullptr : out.data();
    if (total == 0) return true;
    const std::uint32_t block_data = format::block_data_size(header_.block_size);
    const std::uint64_t most_blocks = most_chain_blocks();
    detail::BlockReader reader(file_, how.via, header_.block_size, how.window);
    ChainAllowance allowance(how.budget);
    BlockTally visited;
    std::uint32_t kept_block = offset;  // of the cycle search
    std::uint64_t kept_at = 0;
    std::uint64_t next_keep = 1;
    std::size_t written = 0;
    std::uint32_t block = offset;
    // Every error names what the chain belongs to and the offset of the read that failed. A read
    // that meets the end of the file where the file, as opened, still had bytes finds it shrunk.
    const auto fail = [&](DatError::Variant what, std::uint64_t at, std::uint64_t size = 0) {
        ErrorSite site = who;
        site.offset = at;
        site.archive_length = file_.length();
        const auto* io = std::get_if<error::Io>(&what);
        site.shrank = io != nullptr && io->error.kind == error::IoErrorKind::UnexpectedEof &&
                      size > 0 && within_file(at, size);
        return std::unexpected(DatError(std::move(what), site));
    };
    // The bytes of a block: its word, and the data it gives unless that wraps past 4 GiB. A
    // block whose word lies outside the file fails to be read, so none of its bytes are. A chain
    // whose blocks give data reaches at least as far as its missing bytes right after the word.
    const auto observe_block = [&](std::size_t take, std::size_t missing) {
        if (how.observer == nullptr || !within_file(block, 4)) return true;
        const std::uint32_t data_at = block + 4;
        if (data_at < block) {
            return how.observer->on_bytes(block, std::uint64_t{block} + 4,
                                          std::uint64_t{block} + 4) &&
                   (take == 0 || how.observer->on_bytes(data_at, data_at + std::uint64_t{take},
                                                        data_at + std::uint64_t{take}));
        }
        const std::uint64_t end = std::uint64_t{data_at} + take;
        const std::uint64_t reach = block_data == 0 ? end : std::uint64_t{data_at} + missing;
        return how.observer->on_bytes(block, end, std::max(end, reach));
    };
    for (;;) {
        if (how.stop != nullptr && how.stop->load(std::memory_order_relaxed)) return false;
        if (visited.blocks == most_blocks) {
            return fail(error::Corruption{fmt::format(
                            "block chain from offset {} visits more than the {} blocks the "
                            "archive holds",
                            offset, most_blocks)},
                        block);
        }
        const std::size_t missing = total - written;
        // What the rest of the chain can use: the blocks its missing bytes fill, or, where blocks
        // supply nothing, as many again as it has read.
        const auto usable = [&] {
            const std::uint64_t blocks =
                block_data == 0 ? visited.blocks + 1
                                : (missing + std::uint64_t{block_data} - 1) / block_data;
            return std::min(blocks, most_blocks - visited.blocks);
        };
        if (!allowance.take_one(usable)) {
            return fail(budget_exceeded(offset, how.budget->total(), how.owner).value(), block);
        }
        const std::size_t take = std::min<std::size_t>(missing, block_data);
        if (!observe_block(take, missing)) return false;
        ++visited.blocks;
        // Past the bytes the caller looks at, a block inside the file is only stepped over: the
        // last one is not read at all, any other for its next-block word alone.
        const bool step_over = how.used != nullptr && written >= how.used(out.first(written)) &&
                               inside_file(block, 4 + std::uint64_t{take});
        if (step_over && take == missing) return true;
        auto next = reader.read_block(block, step_over ? 0 : take,
                                      into != nullptr ? into + written : nullptr);
        if (!next) return fail(error::Io{std::move(next.error())}, block, 4 + std::uint64_t{take});
        written += take;
        if (written == total) return true;
        if (*next == 0) {
            // The rest lies right after what this block gave: block + 4 wraps as the format
            // computes it, and every position after it is 64-bit, so a chain crossing 4 GiB
            // reads on past it.
            const std::uint64_t rest_at =
                std::uint64_t{static_cast<std::uint32_t>(block + 4)} + take;
            const std::size_t rest = total - written;
            if (how.observer != nullptr &&
                !how.observer->on_bytes(rest_at, rest_at + rest, rest_at + rest)) {
                return false;
            }
            if (step_over && within_file(rest_at, rest)) return true;
            auto read =
                reader.read_exact_at(rest_at, rest, into != nullptr ? into + written : nullptr);
            if (!read) return fail(error::Io{std::move(read.error())}, rest_at, rest);
            return true;
        }
        block = *next;
        if (block_data == 0) {
            if (block == kept_block) {
                return fail(error::Corruption{fmt::format(
                                "block chain from offset {} reaches the block at offset {} a "
                                "second time, and its blocks supply no data",
                                offset, block)},
                            block);
            }
            if (visited.blocks - kept_at == next_keep) {
                kept_block = block;
                kept_at = visited.blocks;
                next_keep *= 2;
            }
        }
    }
}

// Whether `size` bytes at `offset` lie inside the file as it was opened.
bool DatabaseCore::within_file(std::uint64_t offset, std::uint64_t size) const {
    return offset <= file_.length() && size <= file_.length() - offset;
}

// Whether the `size` bytes of a block at `block` lie inside the file, its data right after its
// word (a block whose data wraps to the file's start is not).
bool DatabaseCore::inside_file(std::uint32_t block, std::uint64_t size) const {
    return static_cast<std::uint32_t>(block + 4) > block && within_file(block, size);
}

DatError DatabaseCore::budget_exceeded(std::uint32_t offset, std::uint64_t total,
                                       BudgetOf owner) const {
    if (owner == BudgetOf::Walk) {
        return error::Corruption{fmt::format(
            "directory walk reads more than the {} blocks an archive of {} bytes can hold, at the "
            "node at offset {}",
            total, file_.length(), offset)};
    }
    return error::Corruption{fmt::format(
        "block chain from offset {} runs past the {} blocks this pass may read", offset, total)};
}

}  // namespace marrowvale_dat::detail
