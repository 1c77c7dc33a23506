// info: what the archive is, from its header and its index, without reading any file.

#include <commands.hpp>
#include <display.hpp>
#include <file_id.hpp>

#include <fmt/format.h>

#include <memory>

#include <array>
#include <cstdint>
#include <string>
#include <utility>

namespace marrowvale_tool {

namespace {

using marrowvale_dat::DatHeader;

// Width of the label column, colon included. The longest labels here, such as "  version_string:",
// take 17 characters and leave one space; a label of 18 or more would run straight into its value.
constexpr int LABEL_WIDTH = 18;

// The colon joins the label before padding, so the spaces fall between colon and value: "size"
// becomes "size:" and 13 spaces, then the value.
void field(std::string& out, std::string_view label, std::string_view value) {
    fmt::format_to(std::back_inserter(out), "{:<{}}{}\n", fmt::format("{}:", label), LABEL_WIDTH,
                   value);
}

// Decimal and hexadecimal side by side, since the header mixes counts with ids and offsets: a
// block_size of 1024 prints as "1024 (0x00000400)".
void header_field(std::string& out, std::string_view name, std::uint32_t value) {
    field(out, fmt::format("  {}", name), fmt::format("{} (0x{:08X})", value, value));
}

// The 16 raw bytes in hexadecimal, then as text with "." for what is not printable.
std::string version_string_text(const std::array<std::uint8_t, 16>& bytes) {
    std::string hex;
    std::string text;
    for (const std::uint8_t byte : bytes) {
        // A space goes before each byte but the first, so the 16 bytes make 47 characters with
        // none trailing.
        if (!hex.empty()) hex.push_back(' ');
        hex += fmt::format("{:02X}", byte);
        // Plain ASCII bounds, 0x20 to 0x7E, keep the result independent of the locale and keep
        // control bytes off the terminal.
        text.push_back(byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '.');
    }
    return fmt::format("{} \"{}\"", hex, text);
}

void header_fields(std::string& out, const DatHeader& header) {
    out += "header:\n";
    const std::pair<std::string_view, std::uint32_t> before_version[] = {
        {"magic", header.magic},
        {"block_size", header.block_size},
        {"file_size", header.file_size},
        {"dataset", header.dataset},
        {"subset", header.subset},
        {"free_head", header.free_head},
        {"free_tail", header.free_tail},
        {"free_count", header.free_count},
        {"root_offset", header.root_offset},
        {"new_lru", header.new_lru},
        {"old_lru", header.old_lru},
        {"use_lru", header.use_lru},
        {"master_map_id", header.master_map_id},
        {"engine_version", header.engine_version},
        {"game_version", header.game_version},
    };
    // These fields are all 32-bit numbers and share one format. version_string is a byte array, so
    // it is written apart, between them and version_minor.
    for (const auto& [name, value] : before_version) header_field(out, name, value);
    field(out, "  version_string", version_string_text(header.version_string));
    header_field(out, "version_minor", header.version_minor);
}

// What the archive is before its directory is walked.
std::string archive_and_header(const Context& context, const DatHeader& header,
                               std::uint64_t length) {
    std::string out;
    field(out, "archive", display_path(context.archive_path));
    field(out, "size", fmt::format("{} bytes", length));
    header_fields(out, header);
    return out;
}

}  // namespace

int run_info(const Context& context, const InfoArguments&) {
    // An archive whose directory cannot be walked still shows its header, then the error.
    auto archive = open_archive(context, [&](const DatHeader& header, std::uint64_t length) {
        // Flushing empties the output buffer at once, so the header text does not wait there while
        // an error is reported.
        context.out.write(archive_and_header(context, header, length));
        context.out.flush();
    });
    if (!archive) return EXIT_FAILED;
    const marrowvale_dat::DatDatabase& database = archive->database;

    const marrowvale_dat::DirectoryShape shape = database.directory_shape();

    // One counter for each value the high byte of an id can have, all starting at zero: 0x09000001
    // counts under 0x09.
    std::array<std::uint64_t, 256> per_type{};
    std::uint64_t compressed = 0;
    // Only the entries in files() are counted, so the counts by type add up to the "files" line;
    // shadowed entries appear in their own line alone.
    for (const marrowvale_dat::DatFileEntry& entry : database.files()) {
        ++per_type[type_of(entry.id)];
        if (entry.is_compressed()) ++compressed;
    }

    std::string out = archive_and_header(context, database.header(), archive->length);
    field(out, "files", fmt::format("{} (distinct ids)", database.files().size()));
    // Entries that a later entry with the same id replaced: listed, but never fetched.
    field(out, "shadowed entries", fmt::format("{}", database.shadowed().size()));
    field(out, "compressed files", fmt::format("{}", compressed));
    out += "files by type:\n";
    // Ascending by type, leaving out types without files. The index is wider than a byte because
    // it must reach 256 to end the loop.
    for (std::size_t type = 0; type < per_type.size(); ++type) {
        if (per_type[type] != 0)
            field(out, fmt::format("  0x{:02X}", type), fmt::format("{}", per_type[type]));
    }
    field(
        out, "directory",
        fmt::format("{} node{}, depth {}", shape.nodes, shape.nodes == 1 ? "" : "s", shape.depth));
    // The report goes out in one piece once complete. write() returns nothing: a failed write is
    // kept by the output object and does not change the status returned here.
    context.out.write(out);
    return EXIT_OK;
}

// info declares no options, so there are no values to keep alive for the returned function, which
// passes empty arguments.
SubcommandRun declare_info(CLI::App&) {
    return [](const Context& context) { return run_info(context, {}); };
}

}  // namespace marrowvale_tool
