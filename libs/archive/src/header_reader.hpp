#pragma once

#include <marrowvale_common/try.hpp>
#include <marrowvale_dat/dat_database.hpp>

#include <concepts>
#include <expected>

namespace marrowvale_dat::detail {

// A positioned byte source that can report and restore its position, as the header reader needs.
template <class Source>
concept RewindableSource = requires(Source& source, std::uint64_t position) {
    { source.stream_position() } -> std::same_as<std::expected<std::uint64_t, error::IoError>>;
    { source.seek(position) } -> std::same_as<std::expected<void, error::IoError>>;
    { source.read_u32() } -> std::same_as<std::expected<std::uint32_t, ReadError>>;
    { source.template read_array<16>() }
        -> std::same_as<std::expected<std::array<std::uint8_t, 16>, ReadError>>;
};

// The seventeen fields in order; the first that cannot be read ends the read with its error.
template <RewindableSource Source>
std::expected<DatHeader, ReadError> read_dat_header_fields(Source& source) {
    const auto u32 = [&](const FieldSite& site) { return in_field(source.read_u32(), site); };
    MARROWVALE_TRY(magic, u32(DatHeader::magic_site));
    MARROWVALE_TRY(block_size, u32(DatHeader::block_size_site));
    MARROWVALE_TRY(file_size, u32(DatHeader::file_size_site));
    MARROWVALE_TRY(dataset, u32(DatHeader::dataset_site));
    MARROWVALE_TRY(subset, u32(DatHeader::subset_site));
    MARROWVALE_TRY(free_head, u32(DatHeader::free_head_site));
    MARROWVALE_TRY(free_tail, u32(DatHeader::free_tail_site));
    MARROWVALE_TRY(free_count, u32(DatHeader::free_count_site));
    MARROWVALE_TRY(root_offset, u32(DatHeader::root_offset_site));
    MARROWVALE_TRY(new_lru, u32(DatHeader::new_lru_site));
    MARROWVALE_TRY(old_lru, u32(DatHeader::old_lru_site));
    MARROWVALE_TRY(use_lru, u32(DatHeader::use_lru_site));
    MARROWVALE_TRY(master_map_id, u32(DatHeader::master_map_id_site));
    MARROWVALE_TRY(engine_version, u32(DatHeader::engine_version_site));
    MARROWVALE_TRY(game_version, u32(DatHeader::game_version_site));
    MARROWVALE_TRY(version_string,
                   in_field(source.template read_array<16>(), DatHeader::version_string_site));
    MARROWVALE_TRY(version_minor, u32(DatHeader::version_minor_site));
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

// Reads one DatHeader field by field. On the first field that cannot be read, rewinds the source
// to where the header started and returns that field's error with its context frame.
template <RewindableSource Source>
std::expected<DatHeader, ReadError> read_dat_header(Source& source) {
    const auto start = source.stream_position();
    if (!start) return std::unexpected(ReadError{start.error(), {}, {}});
    auto header = read_dat_header_fields(source);
    if (header) return header;
    if (auto rewound = source.seek(*start); !rewound) {
        header.error().rewind_failure = std::move(rewound.error());
    }
    return header;
}

}  // namespace marrowvale_dat::detail
