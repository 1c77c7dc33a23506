/*
 * Fills a buffer from a descriptor with positional reads: one function loops over short reads and
 * returns the count, the other runs it and turns a count below the buffer's size into an
 * end-of-file error.
 */
#include "positional_read.hpp"

#include <unistd.h>

#include <cerrno>
#include <limits>

namespace marrowvale_dat::detail {

std::expected<std::size_t, error::IoError> read_up_to_at(int fd, std::uint64_t offset,
                                                         std::span<std::uint8_t> out) {
    std::size_t done = 0;
    while (done < out.size()) {
        const std::uint64_t at = offset + done;
        // Offsets beyond what the system can address read as the end of the file.
        if (at > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) break;
        // Buffer and offset advance together by done: with 10 bytes wanted at offset 100 and 4
        // read, the next call asks for 6 at 104.
        const ssize_t got = ::pread(fd, out.data() + done, out.size() - done, static_cast<off_t>(at));
        if (got < 0) {
            if (errno == EINTR) continue;
            // The count read so far is lost here, though out may already be partly written.
            return std::unexpected(error::IoError::from_errno(errno));
        }
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

std::expected<void, error::IoError> read_exact_at(int fd, std::uint64_t offset,
                                                  std::span<std::uint8_t> out) {
    auto got = read_up_to_at(fd, offset, out);
    if (!got) return std::unexpected(std::move(got.error()));
    if (*got != out.size()) return std::unexpected(error::IoError::unexpected_eof());
    return {};
}

}  // namespace marrowvale_dat::detail
