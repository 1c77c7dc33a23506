// SPDX-License-Identifier: MIT
#pragma once

#include <marrowvale_formats/export.hpp>
#include <marrowvale_formats/text_sink.hpp>

#include <marrowvale_dat/dat_database.hpp>

#include <string_view>

namespace marrowvale_formats {

// What the archive is, from its header and its index, as one JSON object: "archive" (`path`, as
// given), "size" (the length it had at open), "header" (every field by name, the version string
// as hexadecimal bytes and as text), "files", "shadowed_entries", "compressed_files",
// "files_by_type" ({"0x01": N, ...}), "directory" ({"nodes", "depth"}). With `with_losses` (a
// salvage open) "directory" also counts the losses, and "losses" lists them as verify's JSON
// does.
MARROWVALE_FORMATS_EXPORT void write_info_json(std::string_view path,
                                               const marrowvale_dat::DatDatabase& database,
                                               bool with_losses, TextSink& sink);

}  // namespace marrowvale_formats
