#include <marrowvale_dat/byte_cursor.hpp>
#include <marrowvale_dat/dat_database.hpp>
#include <marrowvale_dat/utils.hpp>

#include "block_count.hpp"
#include "block_reader.hpp"
#include "header_reader.hpp"
#include "random_seed.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cstring>

namespace marrowvale_dat {

using error::IoError;

namespace {

constexpr std::uint32_t NODE_SIZE = 1716;
constexpr std::uint32_t BRANCH_COUNT = 62;
constexpr std::uint32_t ENTRY_COUNT_OFFSET = BRANCH_COUNT * 4;
constexpr std::uint32_t ENTRIES_OFFSET = ENTRY_COUNT_OFFSET + 4;

std::uint32_t load_u32(const std::uint8_t* bytes) {
    std::uint32_t value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

// The header's 80 bytes as read from the file. A field that runs past them fails with the end of
// data, or with the operating system's error when the read itself failed there.
class HeaderRegion {
public:
    HeaderRegion(std::vector<std::uint8_t> bytes, std::optional<IoError> read_failure)
        : cursor_(std::move(bytes)), read_failure_(std::move(read_failure)) {}

    std::expected<std::uint64_t, IoError> stream_position() const {
        return DatHeader::HEADER_OFFSET + cursor_.position();
    }
    std::expected<void, IoError> seek(std::uint64_t position) {
        cursor_.set_position(position - DatHeader::HEADER_OFFSET);
        return {};
    }
    std::expected<std::uint32_t, ReadError> read_u32() { return or_read_failure(cursor_.read_u32()); }
    template <std::size_t N>
    std::expected<std::array<std::uint8_t, N>, ReadError> read_array() {
        return or_read_failure(cursor_.read_array<N>());
    }

private:
    template <class T>
    std::expected<T, ReadError> or_read_failure(std::expected<T, ReadError> result) const {
        if (!result && read_failure_) return std::unexpected(ReadError{*read_failure_, {}, {}});
        return result;
    }

    ByteCursor cursor_;
    std::optional<IoError> read_failure_;
};

std::expected<DatHeader, ReadError> read_header(const ArchiveFile& file) {
    std::vector<std::uint8_t> bytes(DatHeader::SIZE);
    std::optional<IoError> read_failure;
    auto got = file.read_up_to_at(DatHeader::HEADER_OFFSET, bytes);
    if (got) {
        bytes.resize(*got);
    } else {
        bytes.clear();
        read_failure = std::move(got.error());
    }
    HeaderRegion region(std::move(bytes), std::move(read_failure));
    return detail::read_dat_header(region);
}

// The offsets of the directory nodes read so far: a flat set, since a large archive has thousands
// of nodes. Offset 0 never names a node, so it marks a free slot.
class NodeOffsetSet {
public:
    std::size_t size() const { return size_; }

    // False when the offset was there already.
    bool insert(std::uint32_t offset) {
        if ((size_ + 1) * 2 > slots_.size()) grow();
        std::uint32_t& slot = slot_for(offset);
        if (slot == offset) return false;
        slot = offset;
        ++size_;
        return true;
    }

private:
    std::uint32_t& slot_for(std::uint32_t offset) {
        const std::size_t mask = slots_.size() - 1;
        std::size_t at = static_cast<std::size_t>((offset * multiplier_) >> shift_);
        while (slots_[at] != 0 && slots_[at] != offset) at = (at + 1) & mask;
        return slots_[at];
    }

    void grow() {
        std::vector<std::uint32_t> old(std::max<std::size_t>(64, slots_.size() * 2), 0);
        old.swap(slots_);
        shift_ = 64 - static_cast<unsigned>(std::countr_zero(slots_.size()));
        for (const std::uint32_t offset : old) {
            if (offset != 0) slot_for(offset) = offset;
        }
    }

    std::vector<std::uint32_t> slots_;
    std::size_t size_ = 0;
    std::uint64_t multiplier_ = detail::random_odd_multiplier();
    unsigned shift_ = 0;
};

DatFileEntry read_entry(const std::uint8_t* bytes) {
    return DatFileEntry{
        .bit_flags = load_u32(bytes),
        .id = load_u32(bytes + 4),
        .offset = load_u32(bytes + 8),
        .size = load_u32(bytes + 12),
        .timestamp = load_u32(bytes + 16),
        .version = load_u32(bytes + 20),
    };
}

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

std::expected<DatDatabase, DatError> DatDatabase::open(const std::filesystem::path& path,
                                                      OpenOptions options) {
    auto file = ArchiveFile::open(path, options.read_path);
    if (!file) return std::unexpected(error::PathError{path, std::move(file.error())});

    auto header = read_header(*file);
    if (!header) return std::unexpected(std::move(header.error()));

    DatDatabase database(std::move(*file), *header);
    if (auto walked = database.read_directory(); !walked) {
        return std::unexpected(std::move(walked.error()));
    }
    return database;
}

std::expected<void, DatError> DatDatabase::read_directory() {
    return read_node(header_.root_offset);
}

// Walks the subtree at `offset` depth first, a node's own entries before its children and the
// children from index 0 upwards, so that of two entries with one id the later one in this order
// wins. An explicit stack keeps a deep (damaged) tree from exhausting the call stack, and each node
// is read at most once: a real tree never reaches a node twice, so a loop or a shared child is
// damage. Nor do two nodes of a sound archive share a block, so one budget of blocks serves the
// whole walk: the blocks the archive holds, and one more per node for the part-filled last block
// of its chain. Nodes whose chains all run into one long chain fail on it instead of reading it
// again for each node, and the walk's work stays in proportion to the archive's size. Nodes are
// read with system calls even when the archive is mapped: they lie scattered across the file, and
// faulting their pages into the mapping costs more than reading them. Small blocks are the
// exception: a node takes many of them, each far cheaper to copy than to ask the system for.
std::expected<void, DatError> DatDatabase::read_node(std::uint32_t offset) {
    // Nodes of a sound archive never overlap, and each takes at least NODE_SIZE bytes.
    const std::uint64_t most_nodes = file_.length() / NODE_SIZE + 1;
    BlockBudget walk_budget(most_chain_blocks() + most_nodes);
    const ReadPath via =
        detail::is_small_block(header_.block_size) ? ReadPath::Mapped : ReadPath::Positional;
    NodeOffsetSet visited;
    // Room for about one entry per 2 KiB of archive (a real archive's files average more), capped:
    // capacity never touched costs no memory, and growing by copies from scratch would touch twice
    // the final size. A directory with more entries simply grows.
    std::vector<DatFileEntry> in_walk_order;
    in_walk_order.reserve(std::min<std::uint64_t>(file_.length() / 2048, 1u << 18));
    std::vector<std::uint32_t> pending{offset};
    while (!pending.empty()) {
        const std::uint32_t node_offset = pending.back();
        pending.pop_back();
        if (node_offset == 0) continue;
        if (!visited.insert(node_offset)) {
            return std::unexpected(error::Corruption{fmt::format(
                "directory node at offset {} is reached a second time", node_offset)});
        }
        if (visited.size() > most_nodes) {
            return std::unexpected(error::Corruption{fmt::format(
                "directory has more than {} nodes, more than an archive of {} bytes can hold",
                most_nodes, file_.length())});
        }

        std::array<std::uint8_t, NODE_SIZE> node;
        if (auto read = gather_chain(node_offset, node, via, &walk_budget, BudgetOf::Walk); !read) {
            return read;
        }
        const std::uint8_t* bytes = node.data();

        const std::uint32_t entry_count = load_u32(bytes + ENTRY_COUNT_OFFSET);
        for (std::uint32_t i = 0; i < entry_count; ++i) {
            const std::uint64_t at = ENTRIES_OFFSET + std::uint64_t{i} * DatFileEntry::SIZE;
            if (at + DatFileEntry::SIZE > NODE_SIZE) {
                return std::unexpected(
                    ReadError::end_of_data().with_context(DatFileEntry::bit_flags_site));
            }
            in_walk_order.push_back(read_entry(bytes + at));
        }

        // A leaf's other branch words mean nothing; an inner node has entry_count + 1 children.
        if (load_u32(bytes) == 0) continue;
        const std::uint32_t last_child = std::min(entry_count, BRANCH_COUNT - 1);
        for (std::uint32_t j = last_child + 1; j-- > 0;) {
            pending.push_back(load_u32(bytes + 4 * j));
        }
    }
    files_ = FileIndex(std::move(in_walk_order));
    return {};
}

std::expected<std::vector<std::uint8_t>, DatError> DatDatabase::read_file_data(
    std::uint32_t offset, std::uint32_t size) const {
    return read_chain(offset, size, nullptr);
}

std::expected<std::vector<std::uint8_t>, DatError> DatDatabase::read_file_data(
    std::uint32_t offset, std::uint32_t size, BlockBudget& budget) const {
    return read_chain(offset, size, &budget);
}

std::expected<std::vector<std::uint8_t>, DatError> DatDatabase::read_chain(
    std::uint32_t offset, std::uint32_t size, BlockBudget* budget) const {
    if (size == 0) return std::vector<std::uint8_t>{};
    // Refused before allocating: no chain of this archive can supply more than this.
    if (size > most_chain_bytes()) return std::unexpected(IoError::unexpected_eof());
    std::vector<std::uint8_t> out(size);
    if (auto gathered = gather_chain(offset, out, file_.read_path(), budget, BudgetOf::Pass);
        !gathered) {
        return std::unexpected(std::move(gathered.error()));
    }
    return out;
}

// A sound chain never visits more blocks than the archive holds: a longer walk is a loop.
std::uint64_t DatDatabase::most_chain_blocks() const {
    return file_.length() / std::max<std::uint32_t>(header_.block_size, 1) + 1;
}

// The most bytes any chain of this archive can supply. Every block but the last gives at most a
// block's data, the last reads on to the file's end; and a block whose data length reaches past
// the whole file (block_size below 4 wraps it to almost 4 GiB) is the chain's only block, since
// it supplies everything at once.
std::uint64_t DatDatabase::most_chain_bytes() const {
    const std::uint64_t block_data = static_cast<std::uint32_t>(header_.block_size - 4);
    const std::uint64_t length = file_.length();
    if (block_data >= length) return length;
    const std::uint64_t full_blocks = most_chain_blocks() - 1;
    if (block_data != 0 && full_blocks > (UINT64_MAX - length) / block_data) return UINT64_MAX;
    return full_blocks * block_data + length;
}

// No two chains of a sound archive share a block, and each chain's last block may be part-filled.
BlockBudget DatDatabase::whole_pass_budget() const {
    return BlockBudget(most_chain_blocks() + files_.size());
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
std::expected<void, DatError> DatDatabase::gather_chain(std::uint32_t offset,
                                                        std::span<std::uint8_t> out, ReadPath via,
                                                        BlockBudget* budget, BudgetOf owner) const {
    if (out.empty()) return {};
    const std::uint32_t block_data = header_.block_size - 4;
    const std::uint64_t most_blocks = most_chain_blocks();
    detail::BlockReader reader(file_, via, header_.block_size);
    ChainAllowance allowance(budget);
    BlockTally visited;
    std::uint32_t kept_block = offset;  // of the cycle search
    std::uint64_t kept_at = 0;
    std::uint64_t next_keep = 1;
    std::size_t written = 0;
    std::uint32_t block = offset;
    for (;;) {
        if (visited.blocks == most_blocks) {
            return std::unexpected(error::Corruption{fmt::format(
                "block chain from offset {} visits more than the {} blocks the archive holds",
                offset, most_blocks)});
        }
        const std::size_t missing = out.size() - written;
        // What the rest of the chain can use: the blocks its missing bytes fill, or, where blocks
        // supply nothing, as many again as it has read.
        const auto usable = [&] {
            const std::uint64_t blocks =
                block_data == 0 ? visited.blocks + 1
                                : (missing + std::uint64_t{block_data} - 1) / block_data;
            return std::min(blocks, most_blocks - visited.blocks);
        };
        if (!allowance.take_one(usable)) {
            return std::unexpected(budget_exceeded(offset, budget->total(), owner));
        }
        ++visited.blocks;
        const std::size_t take = std::min<std::size_t>(missing, block_data);
        auto next = reader.read_block(block, out.subspan(written, take));
        if (!next) return std::unexpected(std::move(next.error()));
        written += take;
        if (written == out.size()) return {};
        if (*next == 0) {
            // The rest lies right after what this block gave: block + 4 wraps as the format
            // computes it, and every position after it is 64-bit, so a chain crossing 4 GiB
            // reads on past it.
            const std::uint64_t rest_at =
                std::uint64_t{static_cast<std::uint32_t>(block + 4)} + take;
            if (auto rest = reader.read_exact_at(rest_at, out.subspan(written)); !rest) {
                return std::unexpected(std::move(rest.error()));
            }
            return {};
        }
        block = *next;
        if (block_data == 0) {
            if (block == kept_block) {
                return std::unexpected(error::Corruption{fmt::format(
                    "block chain from offset {} reaches the block at offset {} a second time, "
                    "and its blocks supply no data",
                    offset, block)});
            }
            if (visited.blocks - kept_at == next_keep) {
                kept_block = block;
                kept_at = visited.blocks;
                next_keep *= 2;
            }
        }
    }
}

DatError DatDatabase::budget_exceeded(std::uint32_t offset, std::uint64_t total,
                                      BudgetOf owner) const {
    if (owner == BudgetOf::Walk) {
        return error::Corruption{fmt::format(
            "directory walk reads more than the {} blocks an archive of {} bytes can hold, at the "
            "node at offset {}",
            total, file_.length(), offset)};
    }
    return error::Corruption{
        fmt::format("block chain from offset {} runs past the {} blocks this pass may read",
                    offset, total)};
}

std::expected<std::vector<std::uint8_t>, DatError> DatDatabase::get_file(std::uint32_t id) const {
    return fetch(id, nullptr);
}

std::expected<std::vector<std::uint8_t>, DatError> DatDatabase::get_file(
    std::uint32_t id, BlockBudget& budget) const {
    return fetch(id, &budget);
}

std::expected<std::vector<std::uint8_t>, DatError> DatDatabase::fetch(std::uint32_t id,
                                                                      BlockBudget* budget) const {
    const DatFileEntry* found = files_.find(id);
    if (found == nullptr) return std::unexpected(error::NotFound{id});
    const DatFileEntry& entry = *found;
    auto raw = read_chain(entry.offset, entry.size, budget);
    if (!raw || !entry.is_compressed()) return raw;
    return utils::decompress_lrs(*raw);
}

}  // namespace marrowvale_dat
