// SPDX-License-Identifier: MIT
#pragma once

#include <marrowvale_dat/file_index.hpp>

#include "file_source.hpp"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace marrowvale_dat::detail {

// A file read where its chain holds it, walked lazily. The walk goes as far as the reads so far
// have needed, reading each block's next-block word alone and keeping the offset of every block
// that gives data: at most the blocks the archive holds, since a longer walk is a loop and fails.
// A read then reads the data of the blocks its range covers, and nothing else but the words between
// blocks laid one after the other, which a read of them on the positional path takes in with their
// data. The walk fails where get_file's walk of the same chain fails, with the same error.
class StoredChain final : public FileSource {
public:
    // Fails as get_file does, before reading anything, when no chain of the archive can supply the
    // entry's size.
    static std::expected<std::unique_ptr<const FileSource>, DatError> open(
        std::shared_ptr<const DatabaseCore> core, const DatFileEntry& entry);

    StoredChain(std::shared_ptr<const DatabaseCore> core, const DatFileEntry& entry);

    std::uint64_t size() const override { return entry_.size; }
    std::expected<void, DatError> read_within(std::uint64_t offset,
                                              std::span<std::uint8_t> out) const override;

private:
    // Bytes of the file that lie one after the other in the archive, and the read get_file makes
    // of them (a block's word and data, or the rest after a next-block word of 0), for the error
    // when they cannot be read.
    struct Piece {
        std::uint64_t position = 0;  // in the archive
        std::size_t length = 0;
        std::uint64_t read_offset = 0;
        std::uint64_t read_size = 0;
    };

    // How far the walk has gone.
    struct Walk {
        std::uint32_t block = 0;    // the next block to visit
        std::uint64_t visited = 0;  // blocks
        std::uint64_t placed = 0;   // bytes from the file's start whose place is known
        // Brent's cycle search through blocks that supply no data, as the chain reader does it.
        std::uint32_t kept_block = 0;
        std::uint64_t kept_at = 0;
        std::uint64_t next_keep = 1;
    };

    // Walks on until the place of every byte before `end` is known. Holds mutex_.
    std::expected<void, DatError> walk_to(std::uint64_t end) const;
    // The pieces of bytes [offset, end), which the walk has placed. Holds mutex_.
    std::vector<Piece> pieces_of(std::uint64_t offset, std::uint64_t end) const;
    // The error of a read of `size` bytes at `at`, named as the chain reader names it.
    DatError failure(DatError::Variant what, std::uint64_t at, std::uint64_t size = 0) const;

    std::shared_ptr<const DatabaseCore> core_;
    DatFileEntry entry_;
    std::uint64_t block_data_;  // a block's data length, as the format computes it

    mutable std::mutex mutex_;
    mutable Walk walk_;
    mutable std::vector<std::uint32_t>
        blocks_;  // each gives block_data_ bytes, the last maybe fewer
    // Where the rest lies when a next-block word of 0 ended the chain early: the file's bytes from
    // rest_from_ on, from rest_at_ in the archive.
    mutable std::uint64_t rest_from_ = UINT64_MAX;
    mutable std::uint64_t rest_at_ = 0;
};

}  // namespace marrowvale_dat::detail
