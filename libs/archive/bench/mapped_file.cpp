// SPDX-License-Identifier: MIT
#include "mapped_file.hpp"

#include "bare_walk.hpp"

#include <marrowvale_dat/format.hpp>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace marrowvale_bench {

namespace {

using marrowvale_dat::format::block_data_size;
using marrowvale_dat::format::HEADER_BLOCK_SIZE_POSITION;
using marrowvale_dat::format::HEADER_END;
using marrowvale_dat::format::HEADER_ROOT_OFFSET_POSITION;
using marrowvale_dat::format::NEXT_BLOCK_WORD_SIZE;

[[noreturn]] void fail(const std::filesystem::path& path, const char* what) {
    throw std::runtime_error(std::string(what) + " " + path.string() + ": " + std::strerror(errno));
}

}  // namespace

MappedFile::MappedFile(const std::filesystem::path& path) {
    // O_CLOEXEC keeps the descriptor from being inherited by a program this process executes.
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) fail(path, "cannot open");
    struct stat status {};
    // The destructor does not run when this constructor throws, so each failure after the open has
    // to close the descriptor itself.
    if (::fstat(fd_, &status) != 0) {
        ::close(fd_);
        fail(path, "cannot stat");
    }
    size_ = static_cast<std::size_t>(status.st_size);
    // mmap refuses a length of 0, so an empty file ends in the exception below.
    void* address = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd_, 0);
    if (address == MAP_FAILED) {
        ::close(fd_);
        fail(path, "cannot map");
    }
    data_ = static_cast<const std::uint8_t*>(address);
}

// Delegates the opening and mapping, then advises the kernel against read-ahead. The advice is
// only a hint, so its result is ignored.
MappedFile::MappedFile(const std::filesystem::path& path, bool random_access) : MappedFile(path) {
    if (random_access && size_ > 0) {
        ::madvise(const_cast<std::uint8_t*>(data_), size_, MADV_RANDOM);
    }
}

// Spans over the mapping must not be used after this.
MappedFile::~MappedFile() {
    ::munmap(const_cast<std::uint8_t*>(data_), size_);
    ::close(fd_);
}

// Follows the chain from `offset` until `out` is full; false when a block's word or data would lie
// outside the file, with `out` perhaps partly written. An empty `out` succeeds without looking at
// the offset.
bool gather_chain_mapped(std::span<const std::uint8_t> file, std::uint32_t block_size,
                         std::uint32_t offset, std::span<std::uint8_t> out) {
    const std::size_t block_data = block_data_size(block_size);
    std::size_t written = 0;
    // Held in 64 bits so that adding the word size to an offset near 4 GiB cannot wrap and pass
    // the check below.
    std::uint64_t block = offset;
    while (written < out.size()) {
        if (block + NEXT_BLOCK_WORD_SIZE > file.size()) return false;
        const std::uint32_t next = load_u32(file.data() + block);
        // With blocks of 1024, an `out` of 2500 bytes takes 1020, 1020 and 460. If the second
        // block's next word is 0, that block supplies all 1480 left.
        const std::size_t missing = out.size() - written;
        // The last block of a chain supplies everything still missing.
        const std::size_t take = next == 0 ? missing : std::min(missing, block_data);
        // The check above guarantees that these subtractions do not go below zero. The limit is
        // the end of the file, not of the block, as a last block may supply more than
        // `block_data`.
        if (take > file.size() - block - NEXT_BLOCK_WORD_SIZE) return false;
        std::memcpy(out.data() + written, file.data() + block + NEXT_BLOCK_WORD_SIZE, take);
        written += take;
        // A next word of 0 is never followed: that block took everything missing, so the loop
        // ends.
        block = next;
    }
    return true;
}

namespace {

// Exactly the bytes asked for at `offset`, or false.
bool preadv_exact(int fd, iovec* parts, int count, std::uint64_t offset) {
    std::size_t wanted = 0;
    for (int i = 0; i < count; ++i) wanted += parts[i].iov_len;
    const ssize_t got = ::preadv(fd, parts, count, static_cast<off_t>(offset));
    // The sign is tested before the cast, since -1 would become a huge size. A short read, as at
    // the end of the file, counts as failure and is not retried.
    return got >= 0 && static_cast<std::size_t>(got) == wanted;
}

}  // namespace

WalkResult walk_directory_mapped(std::span<const std::uint8_t> file) {
    // The header must be wholly present before its two words are loaded from the mapping.
    if (file.size() < HEADER_END) return {0, 0, false};
    return walk_directory(file.size(), load_u32(file.data() + HEADER_BLOCK_SIZE_POSITION),
                          load_u32(file.data() + HEADER_ROOT_OFFSET_POSITION),
                          [&](std::uint32_t block_size, std::uint32_t offset,
                              std::span<std::uint8_t> node, const auto&) {
                              return gather_chain_mapped(file, block_size, offset, node);
                          });
}

WalkResult walk_directory_preadv(const std::filesystem::path& path) {
    return walk_archive_file(path, [](int fd, std::uint64_t file_size, std::uint32_t block_size,
                                      std::uint32_t root) {
        const std::size_t block_data = block_data_size(block_size);
        const auto gather = [fd, block_data](std::uint32_t, std::uint32_t offset,
                                             std::span<std::uint8_t> node, const auto&) {
            std::size_t written = 0;
            std::uint32_t block = offset;
            while (written < node.size()) {
                std::uint32_t next = 0;
                // The read is sized before the next word is known, so each block gives at most
                // `block_data` bytes here.
                const std::size_t take = std::min(node.size() - written, block_data);
                // One call fetches the next word and the data, and the data lands directly in the
                // node without a second copy.
                std::array<iovec, 2> parts{iovec{&next, sizeof next},
                                           iovec{node.data() + written, take}};
                if (!preadv_exact(fd, parts.data(), 2, block)) return false;
                written += take;
                // A chain that ends early fails here; going on would read offset 0 as a block.
                if (written < node.size() && next == 0) return false;
                block = next;
            }
            return true;
        };
        return walk_directory(file_size, block_size, root, gather);
    });
}

}  // namespace marrowvale_bench
