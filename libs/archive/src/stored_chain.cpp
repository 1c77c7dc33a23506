// SPDX-License-Identifier: MIT
#include "stored_chain.hpp"

#include <marrowvale_dat/format.hpp>

#include "block_reader.hpp"
#include "database_core.hpp"
#include "detail/blocks_read.hpp"

#include <marrowvale_common/try.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <cassert>
#include <cstring>

namespace marrowvale_dat::detail {

namespace {

// The most bytes one read of blocks laid one after the other takes in.
constexpr std::size_t RUN_READ_SIZE = std::size_t{64} * 1024;

ErrorSite file_site(const DatFileEntry& entry) {
    return {.subject = ErrorSite::Subject::File,
            .id = entry.id,
            .chain = entry.offset,
            .size = entry.size};
}

// Where a block's data begins: right after its word, in 32-bit arithmetic as the format has it.
std::uint64_t data_position(std::uint32_t block) { return static_cast<std::uint32_t>(block + 4); }

}  // namespace

std::expected<std::unique_ptr<const FileSource>, DatError> StoredChain::open(
    std::shared_ptr<const DatabaseCore> core, const DatFileEntry& entry) {
    if (entry.size > core->most_chain_bytes()) {
        return std::unexpected(core->chain_past_end(entry.offset, file_site(entry)));
    }
    return std::make_unique<StoredChain>(std::move(core), entry);
}

StoredChain::StoredChain(std::shared_ptr<const DatabaseCore> core, const DatFileEntry& entry)
    : core_(std::move(core)),
      entry_(entry),
      block_data_(format::block_data_size(core_->header().block_size)) {
    walk_.block = entry.offset;
    walk_.kept_block = entry.offset;
}

std::expected<void, DatError> StoredChain::read_within(std::uint64_t offset,
                                                       std::span<std::uint8_t> out) const {
    std::vector<Piece> pieces;
    {
        const std::lock_guard lock(mutex_);
        MARROWVALE_TRY(walked, walk_to(offset + out.size()));
        pieces = pieces_of(offset, offset + out.size());
    }
    const ArchiveFile& file = core_->file();
    // A mapping copies each piece where it lies; system calls read the pieces of blocks laid one
    // after the other in one read, the words between them included.
    const bool by_system_call = file.read_path() == ReadPath::Positional;
    std::vector<std::uint8_t> run;
    std::size_t done = 0;
    for (std::size_t first = 0; first < pieces.size();) {
        const std::uint64_t start = pieces[first].position;
        std::size_t last = first;
        std::uint64_t end = start + pieces[first].length;
        while (by_system_call && last + 1 < pieces.size() && pieces[last + 1].position == end + 4 &&
               pieces[last + 1].position + pieces[last + 1].length - start <= RUN_READ_SIZE) {
            ++last;
            end = pieces[last].position + pieces[last].length;
        }
        if (last == first) {
            const Piece& piece = pieces[first];
            auto read = file.read_exact_at(piece.position, out.subspan(done, piece.length),
                                           file.read_path());
            if (!read) {
                return std::unexpected(failure(error::Io{std::move(read.error())},
                                               piece.read_offset, piece.read_size));
            }
            done += piece.length;
            ++first;
            continue;
        }
        run.resize(static_cast<std::size_t>(end - start));
        auto got = file.read_up_to_at(start, run);
        // A run cut short fails at its first piece that was not read whole.
        for (; first <= last; ++first) {
            const Piece& piece = pieces[first];
            const auto at = static_cast<std::size_t>(piece.position - start);
            if (!got || at + piece.length > *got) {
                error::IoError cause = got ? error::IoError::unexpected_eof() : got.error();
                return std::unexpected(
                    failure(error::Io{std::move(cause)}, piece.read_offset, piece.read_size));
            }
            std::memcpy(out.data() + done, run.data() + at, piece.length);
            done += piece.length;
        }
    }
    return {};
}

// The chain reader's walk (DatabaseCore::gather_chain) taken a block at a time and kept between
// reads: the same blocks in the same order, the same bound and the same errors. The data of a
// block that does not lie inside the file is read with its word, since get_file fails there (and
// a block whose data wraps to the file's start may have its word past the end); the last block of
// the chain, when it lies inside the file, is not read at all, since nothing follows it.
std::expected<void, DatError> StoredChain::walk_to(std::uint64_t end) const {
    const DatabaseCore& core = *core_;
    const std::uint64_t total = entry_.size;
    const std::uint64_t most_blocks = core.most_chain_blocks();
    ReadWindow no_read_ahead;  // the words alone, not the data between them
    BlockReader reader(core.file(), core.file().read_path(), core.header().block_size,
                       &no_read_ahead);
    struct Tally {
        const Walk& walk;
        std::uint64_t before = walk.visited;
        ~Tally() { count_blocks_read(walk.visited - before); }
    } tally{walk_};

    while (walk_.placed < end) {
        const std::uint32_t block = walk_.block;
        if (walk_.visited == most_blocks) {
            return std::unexpected(
                failure(error::Corruption{fmt::format(
                            "block chain from offset {} visits more than the {} blocks the "
                            "archive holds",
                            entry_.offset, most_blocks)},
                        block));
        }
        const std::uint64_t missing = total - walk_.placed;
        const std::uint64_t take = std::min(missing, block_data_);
        const bool inside = core.inside_file(block, 4 + take);
        std::uint32_t next = 0;
        if (take < missing || !inside) {
            auto word = reader.read_block(block, inside ? 0 : take, nullptr);
            if (!word) {
                return std::unexpected(
                    failure(error::Io{std::move(word.error())}, block, 4 + take));
            }
            next = *word;
            // Blocks that give no data, coming back to the block kept: a loop that never ends.
            // Found before the walk moves on, so that reading again fails the same way.
            if (block_data_ == 0 && next != 0 && next == walk_.kept_block) {
                return std::unexpected(failure(
                    error::Corruption{fmt::format(
                        "block chain from offset {} reaches the block at offset {} a second time, "
                        "and its blocks supply no data",
                        entry_.offset, next)},
                    next));
            }
        }
        if (take > 0) blocks_.push_back(block);
        ++walk_.visited;
        walk_.placed += take;
        if (walk_.placed == total) break;
        if (next == 0) {
            // The rest lies right after what this block gave, even past the block's end; a rest
            // that runs past the file's end fails the reads that reach it.
            rest_from_ = walk_.placed;
            rest_at_ = data_position(block) + take;
            walk_.placed = total;
            break;
        }
        walk_.block = next;
        if (block_data_ == 0 && walk_.visited - walk_.kept_at == walk_.next_keep) {
            walk_.kept_block = next;
            walk_.kept_at = walk_.visited;
            walk_.next_keep *= 2;
        }
    }
    return {};
}

std::vector<StoredChain::Piece> StoredChain::pieces_of(std::uint64_t offset,
                                                       std::uint64_t end) const {
    const std::uint64_t total = entry_.size;
    const std::uint64_t in_blocks =
        std::min(total, static_cast<std::uint64_t>(blocks_.size()) * block_data_);
    std::vector<Piece> pieces;
    for (std::uint64_t at = offset; at < std::min(end, in_blocks);) {
        const std::uint64_t index = at / block_data_;
        const std::uint64_t block_start = index * block_data_;
        const std::uint64_t take = std::min(block_data_, total - block_start);
        const std::uint64_t piece_end = std::min(end, block_start + take);
        const std::uint32_t block = blocks_[static_cast<std::size_t>(index)];
        pieces.push_back({.position = data_position(block) + (at - block_start),
                          .length = static_cast<std::size_t>(piece_end - at),
                          .read_offset = block,
                          .read_size = 4 + take});
        at = piece_end;
    }
    if (end > in_blocks) {
        assert(rest_from_ == in_blocks);
        const std::uint64_t from = std::max(offset, rest_from_);
        pieces.push_back({.position = rest_at_ + (from - rest_from_),
                          .length = static_cast<std::size_t>(end - from),
                          .read_offset = rest_at_,
                          .read_size = total - rest_from_});
    }
    return pieces;
}

DatError StoredChain::failure(DatError::Variant what, std::uint64_t at, std::uint64_t size) const {
    ErrorSite site = file_site(entry_);
    site.offset = at;
    site.archive_length = core_->file().length();
    const auto* io = std::get_if<error::Io>(&what);
    site.shrank = io != nullptr && io->error.kind == error::IoErrorKind::UnexpectedEof &&
                  size > 0 && core_->within_file(at, size);
    return DatError(std::move(what), site);
}

}  // namespace marrowvale_dat::detail
