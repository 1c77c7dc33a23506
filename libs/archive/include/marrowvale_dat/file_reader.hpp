// SPDX-License-Identifier: MIT
#pragma once

#include <marrowvale_dat/dat_database.hpp>  // which opens it, with error.hpp and export.hpp

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>

namespace marrowvale_dat {

namespace detail {
class FileSource;
}  // namespace detail

// One file of an open archive, read at any offset: what a mount or a viewer reads a little at a
// time. A stored file (or a file read raw) reads only the blocks that hold the range asked for.
// Its chain is walked once, as far as the reads so far have needed and no further, reading only
// the next-block words on the way, and every block's offset is kept; after that any range costs
// the reads of its own blocks. A compressed file is decompressed once, when it is opened, and
// read from memory after that.
//
// read_at is const and safe to call from any number of threads at once; readers of the same or
// of other files are independent of each other. A reader shares what it reads from with its
// DatDatabase, so it stays usable after the DatDatabase is destroyed (for open_memory, the
// caller's bytes must still outlive it). Moves, never copies; a FileReader moved from may only be
// assigned to or destroyed.
//
// A damaged chain fails the reads that reach the damage with the error get_file gives for the file
// (Io, Corruption; see DatDatabase), and the ranges before it still read. An archive that shrank
// since it was opened fails the reads of what it lost with Io, its site saying that the archive
// shrank, as get_file does; since the walk reads next-block words alone, a walk that meets the cut
// names the first block whose word was lost, where get_file names the first whose data was.
class MARROWVALE_DAT_EXPORT FileReader {
public:
    // The file's length: the number of bytes get_file gives for it (the stored size when raw).
    std::uint64_t size() const;

    // Up to out.size() bytes of the file from `offset` into the start of `out`: the number read,
    // fewer only where the file ends, and 0 at or past its end (or for an empty `out`).
    std::expected<std::size_t, DatError> read_at(std::uint64_t offset,
                                                 std::span<std::uint8_t> out) const;

    FileReader(FileReader&&) noexcept;
    FileReader& operator=(FileReader&&) noexcept;
    ~FileReader();

private:
    friend class DatDatabase;
    explicit FileReader(std::unique_ptr<const detail::FileSource> source);

    std::unique_ptr<const detail::FileSource> source_;
};

}  // namespace marrowvale_dat
