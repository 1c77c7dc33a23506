// SPDX-License-Identifier: MIT
#include <marrowvale_formats/entries_json.hpp>

#include <fmt/compile.h>
#include <fmt/format.h>

#include <cstddef>
#include <string_view>

namespace marrowvale_formats {

using marrowvale_dat::DatFileEntry;

namespace {

// The size at which the text so far is handed to the sink.
constexpr std::size_t CHUNK_SIZE = std::size_t{64} * 1024;

// Writes no separator or newline, which are left to write_entries_json. A null `uncompressed_size`
// leaves the field out, while a pointer to an empty value writes it as null, so readers can tell
// "not asked for" from "not known".
void append_entry(fmt::memory_buffer& out, const DatFileEntry& entry,
                  const UncompressedSize* uncompressed_size) {
    fmt::format_to(fmt::appender(out),
                   FMT_COMPILE("{{\"id\": \"0x{:08X}\", \"bit_flags\": {}, \"offset\": {}, "
                               "\"size\": {}, \"timestamp\": {}, \"version\": {}"),
                   entry.id, entry.bit_flags, entry.offset, entry.size, entry.timestamp,
                   entry.version);
    if (uncompressed_size) {
        if (*uncompressed_size) {
            fmt::format_to(fmt::appender(out), FMT_COMPILE(", \"uncompressed_size\": {}"),
                           **uncompressed_size);
        } else {
            out.append(std::string_view(", \"uncompressed_size\": null"));
        }
    }
    out.push_back('}');
}

void hand_on(fmt::memory_buffer& out, TextSink& sink) {
    sink.write(std::string_view(out.data(), out.size()));
    out.clear();
}

}  // namespace

// `uncompressed_sizes` must be empty or hold at least one element per entry, in the same order,
// since it is indexed without a check. No entries give "[]" on one line.
void write_entries_json(std::span<const DatFileEntry> entries,
                        std::span<const UncompressedSize> uncompressed_sizes, TextSink& sink) {
    fmt::memory_buffer out;
    out.append(std::string_view(entries.empty() ? "[" : "[\n"));
    // A failed sink ends the loop early, though the closing bracket is still handed on afterwards.
    for (std::size_t i = 0; i < entries.size() && !sink.failed(); ++i) {
        append_entry(out, entries[i],
                     uncompressed_sizes.empty() ? nullptr : &uncompressed_sizes[i]);
        out.append(std::string_view(i + 1 < entries.size() ? ",\n" : "\n"));
        // Tested only after a whole entry and its separator, so a chunk can run a little past 64
        // KiB but does not split an entry.
        if (out.size() >= CHUNK_SIZE) hand_on(out, sink);
    }
    out.append(std::string_view("]\n"));
    hand_on(out, sink);
}

}  // namespace marrowvale_formats
