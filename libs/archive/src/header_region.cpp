#include "header_region.hpp"

#include <marrowvale_dat/byte_cursor.hpp>

#include "header_reader.hpp"

#include <optional>
#include <vector>

namespace marrowvale_dat::detail {

using error::IoError;

namespace {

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

}  // namespace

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
    return read_dat_header(region);
}

}  // namespace marrowvale_dat::detail
