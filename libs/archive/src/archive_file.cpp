// SPDX-License-Identifier: MIT
#include "archive_file.hpp"

#include "detail/blocks_read.hpp"

#include <marrowvale_common/try.hpp>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

namespace marrowvale_dat {

using error::IoError;

namespace {

// The length of what `fd` names: a regular file's size, a block device's capacity, else 0.
std::uint64_t length_of(int fd, const struct stat& status) {
    if (S_ISREG(status.st_mode)) return static_cast<std::uint64_t>(status.st_size);
    if (S_ISBLK(status.st_mode)) {
        // A block device reports a size of 0 in stat, so its capacity is found by seeking to the
        // end. The seek moves the descriptor's file position, which no read here depends on. A
        // failed seek returns -1 and counts as length 0.
        const off_t end = ::lseek(fd, 0, SEEK_END);
        return end > 0 ? static_cast<std::uint64_t>(end) : 0;
    }
    // Directories, FIFOs and character devices end here; the 0 also keeps over_handle from trying
    // to map them.
    return 0;
}

ArchiveFile::Stamp stamp_of(const struct stat& status) {
    return {static_cast<std::int64_t>(status.st_size),
            static_cast<std::int64_t>(status.st_mtim.tv_sec),
            static_cast<std::int64_t>(status.st_mtim.tv_nsec)};
}

// Offsets past what off_t can address read as the end of the file.
constexpr std::uint64_t MAX_OFFSET = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());

// Reads until `least` bytes are in or the file ends, asking for all of `out` each time.
std::expected<std::size_t, IoError> pread_at_least(int fd, std::uint64_t offset,
                                                   std::span<std::uint8_t> out, std::size_t least) {
    // `least` must not exceed out.size(): once the buffer is full, a further pread would ask for 0
    // bytes, get 0, and look like the end of the file. With `least` 0 nothing is read.
    std::size_t done = 0;
    while (done < least) {
        const std::uint64_t at = offset + done;
        // Past this bound the cast to off_t would turn negative.
        if (at > MAX_OFFSET) break;
        const ssize_t got =
            ::pread(fd, out.data() + done, out.size() - done, static_cast<off_t>(at));
        if (got < 0) {
            // An interrupted call has transferred nothing, so the same request is simply repeated.
            if (errno == EINTR) continue;
            return std::unexpected(IoError::from_errno(errno));
        }
        // The end of the file is not an error here: the short count goes back, and the caller
        // decides whether it is enough.
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    detail::count_bytes_copied(done);
    return done;
}

std::expected<std::size_t, IoError> pread_up_to(int fd, std::uint64_t offset,
                                                std::span<std::uint8_t> out) {
    return pread_at_least(fd, offset, out, out.size());
}

// Reads the whole of both buffers, one after the other from `offset`, continuing short reads.
std::expected<void, IoError> preadv_exact(int fd, std::uint64_t offset,
                                          std::span<std::uint8_t> first,
                                          std::span<std::uint8_t> second) {
    iovec parts[2] = {{first.data(), first.size()}, {second.data(), second.size()}};
    iovec* part = parts;
    int count = second.empty() ? 1 : 2;
    while (count > 0) {
        if (offset > MAX_OFFSET) return std::unexpected(IoError::unexpected_eof());
        const ssize_t got = ::preadv(fd, part, count, static_cast<off_t>(offset));
        if (got < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(IoError::from_errno(errno));
        }
        // Bytes are still wanted at this point, so a read of 0 means that the file ended too soon.
        if (got == 0) return std::unexpected(IoError::unexpected_eof());
        detail::count_bytes_copied(static_cast<std::uint64_t>(got));
        offset += static_cast<std::uint64_t>(got);
        auto left = static_cast<std::size_t>(got);
        // Drops the buffers this read filled and trims the one it stopped in. With parts of 4 and
        // 1020 bytes and 600 read, the first is dropped, 596 bytes go to the second, and the next
        // call asks for its last 424 at an offset 600 higher.
        while (count > 0 && left >= part->iov_len) {
            left -= part->iov_len;
            ++part;
            --count;
        }
        if (count > 0) {
            part->iov_base = static_cast<std::uint8_t*>(part->iov_base) + left;
            part->iov_len -= left;
        }
    }
    return {};
}

}  // namespace

std::expected<ArchiveFile, IoError> ArchiveFile::open(const std::filesystem::path& path,
                                                      ReadPath preferred) {
    // Without O_NONBLOCK, opening a FIFO waits for a writer, maybe for ever.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return std::unexpected(IoError::from_errno(errno));
    return over_handle(FileHandle(fd), preferred);
}

std::expected<ArchiveFile, IoError> ArchiveFile::over_descriptor(int descriptor,
                                                                 ReadPath preferred) {
    // The duplicate has its own number and lifetime, but it shares the open file description with
    // the caller's descriptor, so status flags and file position are common to both.
    const int fd = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return std::unexpected(IoError::from_errno(errno));
    return over_handle(FileHandle(fd), preferred);
}

std::expected<ArchiveFile, IoError> ArchiveFile::over_handle(FileHandle file, ReadPath preferred) {
    // Reads go back to blocking, as they always were: a regular file never waits either way.
    const int fd = file.fd();
    // F_SETFL replaces the status flags as a set, so the current ones are fetched first and only
    // O_NONBLOCK is cleared.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        return std::unexpected(IoError::from_errno(errno));
    }

    struct stat status {};
    if (::fstat(fd, &status) != 0) return std::unexpected(IoError::from_errno(errno));
    const std::uint64_t length = length_of(fd, status);

    const std::uint8_t* mapped = nullptr;
    // mmap rejects a length of 0, and a 64-bit length may not fit size_t on a 32-bit system.
    if (preferred == ReadPath::Mapped && S_ISREG(status.st_mode) && length > 0 &&
        length <= std::numeric_limits<std::size_t>::max()) {
        void* address =
            ::mmap(nullptr, static_cast<std::size_t>(length), PROT_READ, MAP_PRIVATE, fd, 0);
        // A failed mapping is not reported: `mapped` stays null, which sends every later read
        // through the descriptor. MAP_FAILED is not a null pointer, so it has to be tested by
        // name.
        if (address != MAP_FAILED) mapped = static_cast<const std::uint8_t*>(address);
    }
    return ArchiveFile(std::move(file), length, stamp_of(status), mapped);
}

ArchiveFile ArchiveFile::over_memory(std::span<const std::uint8_t> bytes) {
    // Empty bytes may have no address; reads of them still go through the mapping, and all fail.
    static constexpr std::uint8_t NO_BYTES[1] = {};
    // The final `true` marks the bytes as borrowed: maps() then holds for either ReadPath, so no
    // read reaches the empty handle, and unmap() leaves the caller's memory alone.
    return ArchiveFile(FileHandle(), bytes.size(), Stamp{}, bytes.empty() ? NO_BYTES : bytes.data(),
                       true);
}

std::expected<bool, IoError> ArchiveFile::changed_since_open() const {
    // Borrowed bytes have no descriptor to ask.
    if (borrowed_) return false;
    struct stat status {};
    if (::fstat(file_.fd(), &status) != 0) return std::unexpected(IoError::from_errno(errno));
    // Any difference counts, so a rewrite that keeps the size still shows through its modification
    // time, as does a time set backwards.
    return !(stamp_of(status) == stamp_);
}

// Nulling the source's `mapped_` leaves one owner of the mapping; otherwise both destructors would
// unmap the same pages.
ArchiveFile::ArchiveFile(ArchiveFile&& other) noexcept
    : file_(std::move(other.file_)),
      length_(std::exchange(other.length_, 0)),
      stamp_(other.stamp_),
      mapped_(std::exchange(other.mapped_, nullptr)),
      borrowed_(other.borrowed_) {}

ArchiveFile& ArchiveFile::operator=(ArchiveFile&& other) noexcept {
    // Without this test a self-move would unmap the pages and then keep their address.
    if (this != &other) {
        // Must come first, while `mapped_`, `length_` and `borrowed_` still describe the old
        // mapping.
        unmap();
        file_ = std::move(other.file_);
        length_ = std::exchange(other.length_, 0);
        stamp_ = other.stamp_;
        mapped_ = std::exchange(other.mapped_, nullptr);
        borrowed_ = other.borrowed_;
    }
    return *this;
}

ArchiveFile::~ArchiveFile() { unmap(); }

void ArchiveFile::unmap() {
    // Leaves `mapped_` as it was, so a caller must overwrite it or be destroying the object.
    if (mapped_ != nullptr && !borrowed_) ::munmap(const_cast<std::uint8_t*>(mapped_), length_);
}

std::expected<std::size_t, IoError> ArchiveFile::read_up_to_at(std::uint64_t offset,
                                                               std::span<std::uint8_t> out) const {
    if (mapped_ == nullptr) return pread_up_to(file_.fd(), offset, out);
    // Also keeps the subtraction below from wrapping. With length 1000, a 256-byte read at 900
    // gives 100 bytes, and one at 1000 gives 0 without an error.
    if (offset >= length_) return 0;
    const auto count =
        static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), length_ - offset));
    std::memcpy(out.data(), mapped_ + offset, count);
    detail::count_bytes_copied(count);
    return count;
}

std::expected<std::size_t, IoError> ArchiveFile::read_ahead_at(std::uint64_t offset,
                                                               std::span<std::uint8_t> out,
                                                               std::size_t least,
                                                               ReadPath via) const {
    std::size_t got = 0;
    if (!maps(via)) {
        MARROWVALE_TRY(read, pread_at_least(file_.fd(), offset, out, least));
        got = *read;
    } else if (offset < length_) {
        got = static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), length_ - offset));
        std::memcpy(out.data(), mapped_ + offset, got);
        detail::count_bytes_copied(got);
    }
    // Settles both paths alike. With `least` 1024 and room for 4096, a file with 2000 bytes left
    // gives 2000, and one with 1000 left fails.
    if (got < least) return std::unexpected(IoError::unexpected_eof());
    return got;
}

std::expected<void, IoError> ArchiveFile::read_exact_at(std::uint64_t offset,
                                                        std::span<std::uint8_t> out,
                                                        ReadPath via) const {
    if (!maps(via)) return preadv_exact(file_.fd(), offset, out, {});
    // Compared by subtraction because offset + out.size() could wrap around and pass.
    if (offset > length_ || out.size() > length_ - offset) {
        return std::unexpected(IoError::unexpected_eof());
    }
    std::memcpy(out.data(), mapped_ + offset, out.size());
    detail::count_bytes_copied(out.size());
    return {};
}

std::expected<std::uint32_t, IoError> ArchiveFile::read_block(std::uint32_t block,
                                                              std::span<std::uint8_t> data,
                                                              ReadPath via) const {
    std::uint8_t word[4];
    const std::uint32_t data_at = block + 4;  // 32-bit arithmetic, as the format computes it
    // True only for the last four block values: 0xFFFFFFFC + 4 gives 0.
    if (data_at < block) {
        // The data wraps to the start of the file: not contiguous with the word.
        MARROWVALE_TRY(word_read, read_exact_at(block, word, via));
        MARROWVALE_TRY(data_read, read_exact_at(data_at, data, via));
    } else if (!maps(via)) {
        // One system call puts the word in the local array and the data straight into the caller's
        // buffer.
        MARROWVALE_TRY(both_read, preadv_exact(file_.fd(), block, word, data));
    } else {
        // The word and data must both fit: with length 2048 and block 1024, 1020 bytes of data
        // just fit and 1021 fail.
        if (block > length_ || 4 + data.size() > length_ - block) {
            return std::unexpected(IoError::unexpected_eof());
        }
        std::memcpy(word, mapped_ + block, 4);
        std::memcpy(data.data(), mapped_ + data_at, data.size());
        detail::count_bytes_copied(4 + data.size());
    }
    std::uint32_t next;
    // Takes the word in the machine's own byte order; memcpy avoids any alignment demand on the
    // array. The value is returned unchecked, so judging it is up to the caller.
    std::memcpy(&next, word, sizeof next);
    return next;
}

}  // namespace marrowvale_dat
