// SPDX-License-Identifier: MIT
#pragma once

#include <marrowvale_common/file_descriptor.hpp>
#include <marrowvale_dat/io_error.hpp>
#include <marrowvale_dat/read_path.hpp>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>

namespace marrowvale_dat {

using FileHandle = marrowvale_common::FileDescriptor;

// An archive file opened read-only, read at explicit offsets: nothing moves a shared position, so
// one ArchiveFile serves any number of threads at once. Every read delivers all its bytes or fails;
// reaching the end of the file first fails with "failed to fill whole buffer".
class ArchiveFile {
public:
    // The file's size and modification time, as fstat gives them.
    struct Stamp {
        std::int64_t size = 0;
        std::int64_t seconds = 0;
        std::int64_t nanoseconds = 0;

        friend bool operator==(const Stamp&, const Stamp&) = default;
    };

    // Opens `path` read-only (close-on-exec) without waiting: a FIFO opens at once and then fails
    // on its first read, as a device that cannot be read at an offset does. Asked for a mapping,
    // falls back to positional reads when the file cannot be mapped (an empty file, a directory, a
    // device).
    static std::expected<ArchiveFile, error::IoError> open(const std::filesystem::path& path,
                                                           ReadPath preferred);
    // The file open at `descriptor`, which the caller keeps: it is duplicated (close-on-exec),
    // and then read as open reads what it opened.
    static std::expected<ArchiveFile, error::IoError> over_descriptor(int descriptor,
                                                                      ReadPath preferred);
    // Bytes the caller owns, read as a mapped file's whatever path a read asks for: they must
    // outlive the ArchiveFile and not change. Nothing is opened, so no read fails but at their end,
    // and they never change since open.
    static ArchiveFile over_memory(std::span<const std::uint8_t> bytes);

    ArchiveFile(ArchiveFile&& other) noexcept;
    ArchiveFile& operator=(ArchiveFile&& other) noexcept;
    ArchiveFile(const ArchiveFile&) = delete;
    ArchiveFile& operator=(const ArchiveFile&) = delete;
    ~ArchiveFile();

    ReadPath read_path() const {
        return mapped_ != nullptr ? ReadPath::Mapped : ReadPath::Positional;
    }
    // The path a read that asks for `via` takes: the mapping only when there is one.
    ReadPath path_for(ReadPath via) const {
        return maps(via) ? ReadPath::Mapped : ReadPath::Positional;
    }
    // The file's length when it was opened (0 for what has none, such as a directory).
    std::uint64_t length() const { return length_; }
    // Whether the file's size or modification time is no longer what it was when it was opened.
    std::expected<bool, error::IoError> changed_since_open() const;
    // The whole file as mapped; empty when it is read positionally.
    std::span<const std::uint8_t> mapping() const {
        return mapped_ != nullptr ? std::span<const std::uint8_t>(mapped_, length_)
                                  : std::span<const std::uint8_t>();
    }

    // Reads go through the mapping when there is one, unless `via` asks for a system call.
    std::expected<void, error::IoError> read_exact_at(std::uint64_t offset,
                                                      std::span<std::uint8_t> out,
                                                      ReadPath via = ReadPath::Mapped) const;
    // Up to out.size() bytes, fewer only where the file ends; the number read.
    std::expected<std::size_t, error::IoError> read_up_to_at(std::uint64_t offset,
                                                             std::span<std::uint8_t> out) const;
    // At least `least` bytes from `offset` and as many more as fit in `out` and the file holds:
    // a read ahead of what is needed. The number read. Fails as read_exact_at does when the file
    // ends before `least`; what lies past `least` never makes it fail.
    std::expected<std::size_t, error::IoError> read_ahead_at(std::uint64_t offset,
                                                             std::span<std::uint8_t> out,
                                                             std::size_t least,
                                                             ReadPath via = ReadPath::Mapped) const;
    // One block of a chain: its 4-byte next-block word at `block` and then data.size() bytes of
    // its data right after the word, in one read.
    std::expected<std::uint32_t, error::IoError> read_block(std::uint32_t block,
                                                            std::span<std::uint8_t> data,
                                                            ReadPath via = ReadPath::Mapped) const;

private:
    static std::expected<ArchiveFile, error::IoError> over_handle(FileHandle file,
                                                                  ReadPath preferred);
    void unmap();
    bool maps(ReadPath via) const {
        return mapped_ != nullptr && (via == ReadPath::Mapped || borrowed_);
    }

    ArchiveFile(FileHandle file, std::uint64_t length, Stamp stamp, const std::uint8_t* mapped,
                bool borrowed = false)
        : file_(std::move(file)),
          length_(length),
          stamp_(stamp),
          mapped_(mapped),
          borrowed_(borrowed) {}

    FileHandle file_;
    std::uint64_t length_ = 0;
    Stamp stamp_;
    const std::uint8_t* mapped_ = nullptr;  // the whole file, when mapped or borrowed
    bool borrowed_ = false;                 // the caller's bytes: never unmapped, never read by fd
};

}  // namespace marrowvale_dat
