// SPDX-License-Identifier: MIT
#include <marrowvale_tool/file_compare.hpp>

#include <marrowvale_common/file_descriptor.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <functional>
#include <vector>

namespace marrowvale_tool {

namespace {

// Tells whether a file in an open folder holds given bytes, or the same bytes as another file,
// reading 64 KiB at a time. Both comparisons open through open_regular, settle what they can from
// the metadata, then give compare_pieces a function that supplies the expected bytes for each
// piece. Reads name their offset, so they do not depend on a descriptor's current position.
constexpr std::size_t PIECE = std::size_t{64} << 10;

// The regular file `name`, opened for reading with its metadata. A symlink is not followed and
// nothing else is opened (a fifo would block, a device could act on being opened): those are
// Differs, as is a file whose kind changes between the look and the open.
struct Opened {
    // Identical here means only that the file is open and regular; any other outcome is already
    // the answer about this name.
    CompareResult result;
    // Can be open even when the result is not Identical, after a failed fstat or a changed kind,
    // so callers hand it to a FileDescriptor before they look at the result.
    int fd = -1;
    struct stat metadata {};
};

Opened open_regular(int folder, const std::string& name) {
    Opened opened;
    if (::fstatat(folder, name.c_str(), &opened.metadata, AT_SYMLINK_NOFOLLOW) != 0) {
        opened.result = errno == ENOENT ? CompareResult{Comparison::Absent, 0}
                                        : CompareResult{Comparison::Failed, errno};
        return opened;
    }
    if (!S_ISREG(opened.metadata.st_mode)) {
        opened.result = {Comparison::Differs, 0};
        return opened;
    }
    // The flags cover a file swapped since the look above: O_NOFOLLOW makes a symlink fail with
    // ELOOP, O_NONBLOCK keeps a fifo from waiting for a writer, and O_NOCTTY keeps a terminal from
    // becoming the controlling one.
    opened.fd =
        ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (opened.fd < 0) {
        if (errno == ELOOP) {
            opened.result = {Comparison::Differs, 0};
        } else if (errno == ENOENT) {
            opened.result = {Comparison::Absent, 0};
        } else {
            opened.result = {Comparison::Failed, errno};
        }
        return opened;
    }
    // Asked again of the descriptor, since the name may have meant another file at the first look.
    // The callers' size and inode checks rest on this second answer.
    if (::fstat(opened.fd, &opened.metadata) != 0) {
        opened.result = {Comparison::Failed, errno};
    } else if (!S_ISREG(opened.metadata.st_mode)) {
        opened.result = {Comparison::Differs, 0};
    } else {
        opened.result = {Comparison::Identical, 0};
    }
    return opened;
}

// Reads `size` bytes at `offset` whole; 0, or the errno. A file that ends early gives ENODATA.
int read_at(int fd, std::uint8_t* into, std::size_t size, std::uint64_t offset) {
    while (size > 0) {
        // One read may give less than was asked: if 65536 bytes are wanted and 4096 come, the next
        // round asks for 61440 at an offset 4096 further on.
        const ssize_t got = ::pread(fd, into, size, static_cast<off_t>(offset));
        if (got < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (got == 0) return ENODATA;
        into += got;
        size -= static_cast<std::size_t>(got);
        offset += static_cast<std::uint64_t>(got);
    }
    return 0;
}

// Compares `size` bytes of `fd`, a piece at a time, with what `expected` gives for each piece.
CompareResult compare_pieces(
    int fd, std::uint64_t size,
    const std::function<std::span<const std::uint8_t>(std::uint64_t, std::size_t, int&)>&
        expected) {
    // Never larger than the file: 100 bytes need a buffer of 100. With size 0 the loop does not
    // run and the result is Identical.
    std::vector<std::uint8_t> piece(static_cast<std::size_t>(std::min<std::uint64_t>(size, PIECE)));
    for (std::uint64_t at = 0; at < size; at += PIECE) {
        // A size of 150000 gives pieces of 65536, 65536 and 18928 bytes.
        const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(size - at, PIECE));
        int error = read_at(fd, piece.data(), length, at);
        // A file that shrank while it was read is not the file asked about.
        if (error == ENODATA) return {Comparison::Differs, 0};
        if (error != 0) return {Comparison::Failed, error};
        // error is 0 on entry and is how expected reports a failure. Without one, the span must
        // hold length bytes, because memcmp reads that many.
        const std::span<const std::uint8_t> other = expected(at, length, error);
        if (error == ENODATA) return {Comparison::Differs, 0};
        if (error != 0) return {Comparison::Failed, error};
        if (std::memcmp(piece.data(), other.data(), length) != 0) return {Comparison::Differs, 0};
    }
    return {Comparison::Identical, 0};
}

}  // namespace

CompareResult compare_with_bytes(int folder, const std::string& name,
                                 std::span<const std::uint8_t> bytes) {
    const Opened opened = open_regular(folder, name);
    const marrowvale_common::FileDescriptor closing(opened.fd);
    if (opened.result.outcome != Comparison::Identical) return opened.result;
    // Needed for the right answer as well as for speed: only bytes.size() bytes are read below, so
    // a longer file with the same beginning would otherwise pass as identical.
    if (static_cast<std::uint64_t>(opened.metadata.st_size) != bytes.size()) {
        return {Comparison::Differs, 0};
    }
    return compare_pieces(opened.fd, bytes.size(), [&](std::uint64_t at, std::size_t length, int&) {
        return bytes.subspan(static_cast<std::size_t>(at), length);
    });
}

CompareResult compare_with_file(int folder, const std::string& name, int original_folder,
                                const std::string& original) {
    const Opened opened = open_regular(folder, name);
    const marrowvale_common::FileDescriptor closing(opened.fd);
    if (opened.result.outcome != Comparison::Identical) return opened.result;
    const Opened source = open_regular(original_folder, original);
    const marrowvale_common::FileDescriptor closing_source(source.fd);
    // Trouble with the original says nothing about the file compared, so it is a failure and not a
    // difference. An original that is absent or not a regular file is reported as ENOENT.
    if (source.result.outcome != Comparison::Identical) {
        return source.result.outcome == Comparison::Failed
                   ? source.result
                   : CompareResult{Comparison::Failed, ENOENT};
    }
    // Two names of one file, as hard links are, need no reading.
    if (opened.metadata.st_dev == source.metadata.st_dev &&
        opened.metadata.st_ino == source.metadata.st_ino) {
        return {Comparison::Identical, 0};
    }
    if (opened.metadata.st_size != source.metadata.st_size) return {Comparison::Differs, 0};
    // Declared outside the function because the span it returns points here and is read after it
    // returns.
    std::vector<std::uint8_t> piece;
    return compare_pieces(opened.fd, static_cast<std::uint64_t>(opened.metadata.st_size),
                          [&](std::uint64_t at, std::size_t length, int& error) {
                              piece.resize(length);
                              error = read_at(source.fd, piece.data(), length, at);
                              return std::span<const std::uint8_t>(piece);
                          });
}

}  // namespace marrowvale_tool
