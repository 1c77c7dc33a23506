// ls: one line (or one JSON object) per file, by ascending id, from the index alone; --long reads
// the 4-byte declared length at the start of each compressed file.

#include <commands.hpp>
#include <display.hpp>
#include <entry_selection.hpp>
#include <file_id.hpp>
#include <options.hpp>
#include <pass_reader.hpp>

#include <marrowvale_common/try.hpp>

#include <fmt/compile.h>
#include <fmt/format.h>
#include <CLI/CLI.hpp>

#include <cstring>
#include <memory>
#include <optional>

namespace marrowvale_tool {

namespace {

using marrowvale_dat::DatFileEntry;

// Hands the listing to standard output in pieces of about this size.
constexpr std::size_t PIECE_SIZE = 64 * 1024;

// The size a file has once fetched: its stored size, or for a compressed file the length its
// first 4 bytes declare (a file shorter than that is returned as stored). Even where
// decompression would yield fewer bytes, the declared length is what is shown.
std::expected<std::uint32_t, marrowvale_dat::DatError> uncompressed_size(
    const PassReader& reader, const DatFileEntry& entry) {
    if (!entry.is_compressed() || entry.size < 4) return entry.size;
    MARROWVALE_TRY(prefix, reader.read_chain(entry.offset, 4));
    std::uint32_t declared;
    std::memcpy(&declared, prefix->data(), sizeof declared);
    return declared;
}

void text_line(fmt::memory_buffer& out, const DatFileEntry& entry,
               const std::optional<std::optional<std::uint32_t>>& long_size) {
    fmt::format_to(fmt::appender(out), FMT_COMPILE("0x{:08X}  {:>10}  {}  {:>10}  {:>5}"), entry.id,
                   entry.size, entry.is_compressed() ? 'C' : '-', entry.timestamp, entry.version);
    if (long_size) {
        if (*long_size) {
            fmt::format_to(fmt::appender(out), FMT_COMPILE("  {:>10}"), **long_size);
        } else {
            fmt::format_to(fmt::appender(out), FMT_COMPILE("  {:>10}"), '?');
        }
    }
    out.push_back('\n');
}

void json_object(fmt::memory_buffer& out, const DatFileEntry& entry,
                 const std::optional<std::optional<std::uint32_t>>& long_size) {
    fmt::format_to(fmt::appender(out),
                   FMT_COMPILE("{{\"id\": {}, \"bit_flags\": {}, \"offset\": {}, \"size\": {}, "
                               "\"timestamp\": {}, \"version\": {}"),
                   entry.id, entry.bit_flags, entry.offset, entry.size, entry.timestamp,
                   entry.version);
    if (long_size) {
        if (*long_size) {
            fmt::format_to(fmt::appender(out), FMT_COMPILE(", \"uncompressed_size\": {}"),
                           **long_size);
        } else {
            fmt::format_to(fmt::appender(out), FMT_COMPILE(", \"uncompressed_size\": null"));
        }
    }
    out.push_back('}');
}

}  // namespace

int run_ls(const Context& context, const LsArguments& arguments) {
    auto archive = open_archive(context);
    if (!archive) return EXIT_FAILED;
    const ResolvedSelection selected =
        resolve_selection(arguments.selection, archive->database.files());
    const std::vector<DatFileEntry>& entries = selected.entries;
    PassReader reader(archive->database);

    int status = EXIT_OK;
    for (const std::string& message : selected.unmatched) {
        context.report_archive(message);
        status = EXIT_FAILED;
    }
    fmt::memory_buffer out;
    out.reserve(PIECE_SIZE + 256);
    if (arguments.json) out.append(std::string_view(entries.empty() ? "[" : "[\n"));
    for (std::size_t i = 0; i < entries.size() && !context.out.failed(); ++i) {
        const DatFileEntry& entry = entries[i];
        // Present with --long; empty inside when the size could not be read.
        std::optional<std::optional<std::uint32_t>> long_size;
        if (arguments.long_form) {
            auto size = uncompressed_size(reader, entry);
            if (size) {
                long_size.emplace(*size);
            } else {
                long_size.emplace();
                context.report_archive(fetch_message(entry.id, size.error()), &size.error());
                status = EXIT_FAILED;
            }
        }
        if (arguments.json) {
            json_object(out, entry, long_size);
            out.append(std::string_view(i + 1 < entries.size() ? ",\n" : "\n"));
        } else {
            text_line(out, entry, long_size);
        }
        if (out.size() >= PIECE_SIZE) {
            context.out.write(std::string_view(out.data(), out.size()));
            out.clear();
        }
    }
    if (arguments.json) out.append(std::string_view("]\n"));
    context.out.write(std::string_view(out.data(), out.size()));
    return status;
}

SubcommandRun declare_ls(CLI::App& command) {
    struct Values {
        LsArguments arguments;
        std::vector<std::string> selection;
        std::vector<std::string> types;
    };
    auto values = std::make_shared<Values>();
    add_selection_operands(command, values->selection,
                           "Files to list: ids, ranges 0x09000000-0x0900FFFF and globs '0900*' "
                           "(with --type, these as well); all when none is named");
    add_type_option(command, values->types,
                    "Files of this type (the id's high byte, in hexadecimal); may be repeated");
    command.add_flag("--long", values->arguments.long_form,
                     "Add the decompressed size (a compressed file's declared length)");
    command.add_flag("--json", values->arguments.json, "An array of JSON objects");
    return [values](const Context& context) {
        values->arguments.selection = parse_selection(values->selection, values->types);
        return run_ls(context, values->arguments);
    };
}

}  // namespace marrowvale_tool
