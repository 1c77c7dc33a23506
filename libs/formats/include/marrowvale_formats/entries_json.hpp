// SPDX-License-Identifier: MIT
#pragma once

#include <marrowvale_formats/export.hpp>
#include <marrowvale_formats/text_sink.hpp>

#include <marrowvale_dat/file_index.hpp>

#include <cstdint>
#include <optional>
#include <span>

namespace marrowvale_formats {

// A file's decompressed size beside its entry: none when it could not be read.
using UncompressedSize = std::optional<std::uint32_t>;

// The entries as one JSON array, one object per line, in the order given:
//
//   [
//   {"id": "0x0A000002", "bit_flags": N, "offset": N, "size": N, "timestamp": N, "version": N},
//   ...
//   ]
//
// With `uncompressed_sizes` (one per entry, or none at all) each object ends with
// "uncompressed_size": N, or null for a file whose size could not be read. An empty list is "[]".
// The writing stops early once the sink has failed.
MARROWVALE_FORMATS_EXPORT void write_entries_json(
    std::span<const marrowvale_dat::DatFileEntry> entries,
    std::span<const UncompressedSize> uncompressed_sizes, TextSink& sink);

}  // namespace marrowvale_formats
