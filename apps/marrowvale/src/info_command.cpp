// SPDX-License-Identifier: MIT
// info: what the archive is, from its header and its index, without reading any file; as text,
// or as one JSON object. With --salvage, also what the walk of a damaged directory lost.

#include "commands.hpp"
#include "directory_losses.hpp"
#include "display.hpp"
#include "open_failure.hpp"
#include "options.hpp"
#include "stdout_sink.hpp"

#include <marrowvale_formats/header_fields.hpp>
#include <marrowvale_formats/info_json.hpp>
#include <marrowvale_selections/file_id.hpp>

#include <fmt/format.h>
#include <CLI/CLI.hpp>

#include <memory>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace marrowvale_tool {

// What the command line gave the subcommand.
namespace {

struct InfoArguments {
    bool json = false;
    bool salvage = false;  // a damaged directory walked as far as it can be
};

}  // namespace

using marrowvale_selections::type_of;

namespace {

using marrowvale_dat::DatHeader;

constexpr int LABEL_WIDTH = 18;

void field(std::string& out, std::string_view label, std::string_view value) {
    fmt::format_to(std::back_inserter(out), "{:<{}}{}\n", fmt::format("{}:", label), LABEL_WIDTH,
                   value);
}

void header_field(std::string& out, std::string_view name, std::uint32_t value) {
    field(out, fmt::format("  {}", name), fmt::format("{} (0x{:08X})", value, value));
}

std::string version_string_text(const std::array<std::uint8_t, 16>& bytes) {
    const marrowvale_formats::VersionString parts = marrowvale_formats::version_string(bytes);
    return fmt::format("{} \"{}\"", parts.hex, parts.text);
}

void header_fields(std::string& out, const DatHeader& header) {
    out += "header:\n";
    for (const auto& [name, value] : marrowvale_formats::header_numbers_before_version(header)) {
        header_field(out, name, value);
    }
    field(out, "  version_string", version_string_text(header.version_string));
    header_field(out, "version_minor", header.version_minor);
}

// What info tells of the archive, before it is put into words.
struct ArchiveFacts {
    std::uint64_t length = 0;
    std::uint64_t files = 0;
    std::uint64_t shadowed = 0;
    std::uint64_t compressed = 0;
    std::array<std::uint64_t, 256> per_type{};
    marrowvale_dat::DirectoryShape shape;
    std::optional<std::uint64_t> losses;  // under --salvage
};

ArchiveFacts gather(const OpenArchive& archive, bool salvage) {
    const marrowvale_dat::DatDatabase& database = archive.database;
    std::optional<std::uint64_t> losses;
    if (salvage) losses = database.losses().size();
    ArchiveFacts facts{.length = archive.length,
                       .files = database.files().size(),
                       .shadowed = database.shadowed().size(),
                       .shape = database.directory_shape(),
                       .losses = losses};
    for (const marrowvale_dat::DatFileEntry& entry : database.files()) {
        ++facts.per_type[type_of(entry.id)];
        if (entry.is_compressed()) ++facts.compressed;
    }
    return facts;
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

std::string info_text(const Context& context, const DatHeader& header, const ArchiveFacts& facts) {
    std::string out = archive_and_header(context, header, facts.length);
    field(out, "files", fmt::format("{} (distinct ids)", facts.files));
    // Entries that a later entry with the same id replaced: listed, but never fetched.
    field(out, "shadowed entries", fmt::format("{}", facts.shadowed));
    field(out, "compressed files", fmt::format("{}", facts.compressed));
    out += "files by type:\n";
    for (std::size_t type = 0; type < facts.per_type.size(); ++type) {
        if (facts.per_type[type] != 0)
            field(out, fmt::format("  0x{:02X}", type), fmt::format("{}", facts.per_type[type]));
    }
    const marrowvale_dat::DirectoryShape& shape = facts.shape;
    field(
        out, "directory",
        fmt::format("{} node{}, depth {}", shape.nodes, shape.nodes == 1 ? "" : "s", shape.depth));
    if (facts.losses) field(out, "directory losses", fmt::format("{}", *facts.losses));
    return out;
}

}  // namespace

int run_info(const Context& context, const InfoArguments& arguments) {
    // An archive whose directory cannot be walked still shows its header, then the error; a file
    // whose header cannot describe it is likely no archive, and only the error says so.
    const auto header_alone = [&](const DatHeader& header, std::uint64_t length) {
        if (arguments.json || header_misfit(header, length)) return;
        context.out.write(archive_and_header(context, header, length));
        context.out.flush();
    };
    auto archive = open_archive(context, header_alone, arguments.salvage);
    if (!archive) return EXIT_FAILED;
    const ArchiveFacts facts = gather(*archive, arguments.salvage);
    const marrowvale_dat::DatDatabase& database = archive->database;
    if (arguments.json) {
        StdoutSink sink(context.out);
        marrowvale_formats::write_info_json(context.archive_path.native(), database,
                                            arguments.salvage, sink);
    } else {
        context.out.write(info_text(context, database.header(), facts));
    }
    return status_after_losses(EXIT_OK, database);
}

SubcommandRun declare_info(CLI::App& command) {
    auto arguments = std::make_shared<InfoArguments>();
    command.add_flag("--json", arguments->json, "One JSON object");
    add_salvage_flag(command, arguments->salvage);
    return [arguments](const Context& context) { return run_info(context, *arguments); };
}

}  // namespace marrowvale_tool
