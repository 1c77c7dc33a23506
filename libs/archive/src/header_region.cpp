// SPDX-License-Identifier: MIT
#include "header_region.hpp"

#include <marrowvale_dat/byte_cursor.hpp>

#include <marrowvale_common/try.hpp>

#include <optional>
#include <vector>

namespace marrowvale_dat::detail {

using error::IoError;

namespace {

// The header's bytes as read from the file. A field that runs past them fails with the end of
// data, or with the operating system's error when the read itself failed there.
class HeaderRegion {
public:
    HeaderRegion(std::vector<std::uint8_t> bytes, std::optional<IoError> read_failure)
        : cursor_(std::move(bytes)), read_failure_(std::move(read_failure)) {}

    std::expected<std::uint32_t, ReadError> u32(const FieldSite& site) {
        return in_field(or_read_failure(cursor_.read_u32()), site);
    }
    template <std::size_t N>
    std::expected<std::array<std::uint8_t, N>, ReadError> array(const FieldSite& site) {
        return in_field(or_read_failure(cursor_.read_array<N>()), site);
    }

private:
    template <class T>
    std::expected<T, ReadError> or_read_failure(std::expected<T, ReadError> result) const {
        if (!result && read_failure_) {
            return std::unexpected(ReadError{*read_failure_, {}, {}, result.error().offset});
        }
        return result;
    }

    ByteCursor cursor_;
    std::optional<IoError> read_failure_;
};

// The seventeen fields in order; the first that cannot be read ends the read with its error.
std::expected<DatHeader, ReadError> read_fields(HeaderRegion& region) {
    MARROWVALE_TRY(magic, region.u32(DatHeader::magic_site));
    MARROWVALE_TRY(block_size, region.u32(DatHeader::block_size_site));
    MARROWVALE_TRY(file_size, region.u32(DatHeader::file_size_site));
    MARROWVALE_TRY(dataset, region.u32(DatHeader::dataset_site));
    MARROWVALE_TRY(subset, region.u32(DatHeader::subset_site));
    MARROWVALE_TRY(free_head, region.u32(DatHeader::free_head_site));
    MARROWVALE_TRY(free_tail, region.u32(DatHeader::free_tail_site));
    MARROWVALE_TRY(free_count, region.u32(DatHeader::free_count_site));
    MARROWVALE_TRY(root_offset, region.u32(DatHeader::root_offset_site));
    MARROWVALE_TRY(new_lru, region.u32(DatHeader::new_lru_site));
    MARROWVALE_TRY(old_lru, region.u32(DatHeader::old_lru_site));
    MARROWVALE_TRY(use_lru, region.u32(DatHeader::use_lru_site));
    MARROWVALE_TRY(master_map_id, region.u32(DatHeader::master_map_id_site));
    MARROWVALE_TRY(engine_version, region.u32(DatHeader::engine_version_site));
    MARROWVALE_TRY(game_version, region.u32(DatHeader::game_version_site));
    MARROWVALE_TRY(version_string, region.array<16>(DatHeader::version_string_site));
    MARROWVALE_TRY(version_minor, region.u32(DatHeader::version_minor_site));
    return DatHeader{
        .magic = *magic,
        .block_size = *block_size,
        .file_size = *file_size,
        .dataset = *dataset,
        .subset = *subset,
        .free_head = *free_head,
        .free_tail = *free_tail,
        .free_count = *free_count,
        .root_offset = *root_offset,
        .new_lru = *new_lru,
        .old_lru = *old_lru,
        .use_lru = *use_lru,
        .master_map_id = *master_map_id,
        .engine_version = *engine_version,
        .game_version = *game_version,
        .version_string = *version_string,
        .version_minor = *version_minor,
    };
}

}  // namespace

// The header is read whole first, so a field that fails leaves no file position to restore.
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
    return read_fields(region);
}

}  // namespace marrowvale_dat::detail
