#pragma once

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

// Reads one DatHeader field by field. On the first field that cannot be read, rewinds the source
// to where the header started and returns that field's error with its context frame.
template <RewindableSource Source>
std::expected<DatHeader, ReadError> read_dat_header(Source& source) {
    const auto start = source.stream_position();
    if (!start) return std::unexpected(ReadError{start.error(), {}, {}});

    DatHeader header;
    std::optional<ReadError> failure;
    auto field = [&](auto& slot, const FieldSite& site, auto&& read) {
        if (failure) return;
        auto value = in_field(read(), site);
        if (value) {
            slot = *value;
        } else {
            failure = std::move(value.error());
        }
    };
    auto u32 = [&] { return source.read_u32(); };

    field(header.magic, DatHeader::magic_site, u32);
    field(header.block_size, DatHeader::block_size_site, u32);
    field(header.file_size, DatHeader::file_size_site, u32);
    field(header.dataset, DatHeader::dataset_site, u32);
    field(header.subset, DatHeader::subset_site, u32);
    field(header.free_head, DatHeader::free_head_site, u32);
    field(header.free_tail, DatHeader::free_tail_site, u32);
    field(header.free_count, DatHeader::free_count_site, u32);
    field(header.root_offset, DatHeader::root_offset_site, u32);
    field(header.new_lru, DatHeader::new_lru_site, u32);
    field(header.old_lru, DatHeader::old_lru_site, u32);
    field(header.use_lru, DatHeader::use_lru_site, u32);
    field(header.master_map_id, DatHeader::master_map_id_site, u32);
    field(header.engine_version, DatHeader::engine_version_site, u32);
    field(header.game_version, DatHeader::game_version_site, u32);
    field(header.version_string, DatHeader::version_string_site,
          [&] { return source.template read_array<16>(); });
    field(header.version_minor, DatHeader::version_minor_site, u32);

    if (!failure) return header;
    if (auto rewound = source.seek(*start); !rewound) {
        failure->rewind_failure = std::move(rewound.error());
    }
    return std::unexpected(std::move(*failure));
}

}  // namespace marrowvale_dat::detail
