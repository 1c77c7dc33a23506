// SPDX-License-Identifier: MIT
#include <marrowvale_formats/header_fields.hpp>
#include <marrowvale_formats/info_json.hpp>

#include "indented_json.hpp"
#include "losses_json.hpp"

#include <fmt/format.h>

#include <array>
#include <cstdint>
#include <string>

namespace marrowvale_formats {

namespace {

using marrowvale_dat::DatHeader;

// Summarises an archive as one JSON object: path, size, header, file counts, files by type, the
// directory's shape and, on request, its losses. write_info_json first goes through the files once
// for its counts, then builds the whole text in memory through IndentedJson and gives it to the
// sink in a single write. append_header and append_losses each write one complete value, so they
// have to be called right after the key that value belongs to.
void append_header(IndentedJson& json, const DatHeader& header) {
    json.open_object();
    for (const auto& [name, value] : header_numbers_before_version(header)) {
        json.key(name).number(value);
    }
    const VersionString version = version_string(header.version_string);
    json.key("version_string").string(version.hex);
    json.key("version_string_text").string(version.text);
    json.key("version_minor").number(header.version_minor);
    json.close();
}

}  // namespace

void write_info_json(std::string_view path, const marrowvale_dat::DatDatabase& database,
                     bool with_losses, TextSink& sink) {
    std::uint64_t compressed = 0;
    std::array<std::uint64_t, 256> per_type{};
    for (const marrowvale_dat::DatFileEntry& entry : database.files()) {
        // The id's top byte serves as the type: 0x0A000123 is counted under 0x0A. For a 32-bit id
        // the index cannot pass 255, the array's last.
        ++per_type[entry.id >> 24];
        if (entry.is_compressed()) ++compressed;
    }
    const marrowvale_dat::DirectoryShape shape = database.directory_shape();

    fmt::memory_buffer out;
    IndentedJson json(out);
    json.open_object();
    json.key("archive").string(path);
    json.key("size").number(database.length());
    json.key("header");
    append_header(json, database.header());
    json.key("files").number(database.files().size());
    json.key("shadowed_entries").number(database.shadowed().size());
    json.key("compressed_files").number(compressed);
    json.key("files_by_type").open_object();
    for (std::size_t type = 0; type < per_type.size(); ++type) {
        // Types without files are skipped, so an archive with no files gets {} here. The keys come
        // out in ascending order.
        if (per_type[type] != 0) json.key(fmt::format("0x{:02X}", type)).number(per_type[type]);
    }
    json.close();
    json.key("directory").open_object();
    json.key("nodes").number(shape.nodes);
    json.key("depth").number(shape.depth);
    // Only the count goes inside "directory"; the list itself follows as a member of the outer
    // object.
    if (with_losses) json.key("losses").number(database.losses().size());
    json.close();
    if (with_losses) {
        json.key("losses");
        append_losses(json, database.losses());
    }
    json.close();
    // close() ends at the bracket, so the final newline is added by hand.
    out.push_back('\n');
    sink.write(std::string_view(out.data(), out.size()));
}

}  // namespace marrowvale_formats
