// ls: the files of the archive from its index alone, by ascending id unless --sort says
// otherwise: in columns under a header with a totals line, as bare ids (-1), or as JSON. --long
// reads the 4-byte declared length at the start of each compressed file.

#include <commands.hpp>
#include <display.hpp>
#include <entry_selection.hpp>
#include <file_id.hpp>
#include <options.hpp>
#include <pass_reader.hpp>
#include <size_text.hpp>
#include <text_columns.hpp>

#include <marrowvale_common/try.hpp>

#include <fmt/compile.h>
#include <fmt/format.h>
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

namespace marrowvale_tool {

namespace {

using marrowvale_dat::DatFileEntry;

// Hands a listing to standard output in pieces of about this size.
constexpr std::size_t PIECE_SIZE = 64 * 1024;

// A file's decompressed size under --long: empty when it could not be read.
using LongSize = std::optional<std::uint32_t>;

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

// Largest first and newest first, as `ls -S` and `ls -t` do; the id-ordered input keeps ties
// by ascending id.
void sort_entries(std::vector<DatFileEntry>& entries, LsSort sort) {
    switch (sort) {
        case LsSort::Id:
            return;
        case LsSort::Size:
            std::ranges::stable_sort(entries, std::greater{}, &DatFileEntry::size);
            return;
        case LsSort::Time:
            std::ranges::stable_sort(entries, std::greater{}, &DatFileEntry::timestamp);
            return;
    }
}

void write_in_pieces(const Context& context, fmt::memory_buffer& out) {
    if (out.size() < PIECE_SIZE) return;
    context.out.write(std::string_view(out.data(), out.size()));
    out.clear();
}

void write_bare(const Context& context, const std::vector<DatFileEntry>& entries) {
    fmt::memory_buffer out;
    for (std::size_t i = 0; i < entries.size() && !context.out.failed(); ++i) {
        fmt::format_to(fmt::appender(out), FMT_COMPILE("0x{:08X}\n"), entries[i].id);
        write_in_pieces(context, out);
    }
    context.out.write(std::string_view(out.data(), out.size()));
}

void json_object(fmt::memory_buffer& out, const DatFileEntry& entry,
                 const std::optional<LongSize>& long_size) {
    fmt::format_to(fmt::appender(out),
                   FMT_COMPILE("{{\"id\": \"0x{:08X}\", \"bit_flags\": {}, \"offset\": {}, "
                               "\"size\": {}, \"timestamp\": {}, \"version\": {}"),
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

void write_json(const Context& context, const std::vector<DatFileEntry>& entries,
                const std::vector<LongSize>& long_sizes) {
    fmt::memory_buffer out;
    out.append(std::string_view(entries.empty() ? "[" : "[\n"));
    for (std::size_t i = 0; i < entries.size() && !context.out.failed(); ++i) {
        std::optional<LongSize> long_size;
        if (!long_sizes.empty()) long_size = long_sizes[i];
        json_object(out, entries[i], long_size);
        out.append(std::string_view(i + 1 < entries.size() ? ",\n" : "\n"));
        write_in_pieces(context, out);
    }
    out.append(std::string_view("]\n"));
    context.out.write(std::string_view(out.data(), out.size()));
}

// Columns under the names the JSON gives their fields, then the number of files and the bytes
// they take in the archive, as `unzip -l` ends.
std::string columns_text(const std::vector<DatFileEntry>& entries,
                         const std::vector<LongSize>& long_sizes, const LsArguments& arguments) {
    const bool long_form = arguments.long_form;
    auto size_text = [&arguments](std::uint64_t bytes) {
        return arguments.human_readable ? human_size(bytes) : fmt::format("{}", bytes);
    };
    std::vector<Align> aligns = {Align::Left, Align::Right, Align::Left,
                                 long_form ? Align::Left : Align::Right, Align::Right};
    std::vector<std::string> header = {"id", "size", "bit_flags", "timestamp", "version"};
    if (long_form) {
        aligns.push_back(Align::Right);
        header.push_back("uncompressed_size");
    }
    TextColumns columns(std::move(aligns));
    columns.add(std::move(header));
    std::uint64_t stored = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const DatFileEntry& entry = entries[i];
        stored += entry.size;
        std::vector<std::string> row = {
            fmt::format("0x{:08X}", entry.id), size_text(entry.size),
            entry.is_compressed() ? "C" : "-",
            long_form ? utc_date_time(entry.timestamp) : fmt::format("{}", entry.timestamp),
            fmt::format("{}", entry.version)};
        if (long_form) row.push_back(long_sizes[i] ? size_text(*long_sizes[i]) : "?");
        columns.add(std::move(row));
    }
    columns.add({fmt::format("{} file{}", entries.size(), entries.size() == 1 ? "" : "s"),
                 size_text(stored)});
    return columns.text();
}

std::optional<LsSort> sort_of(std::string_view name) {
    if (name == "id") return LsSort::Id;
    if (name == "size") return LsSort::Size;
    if (name == "time") return LsSort::Time;
    return std::nullopt;
}

}  // namespace

int run_ls(const Context& context, const LsArguments& arguments) {
    auto archive = open_archive(context);
    if (!archive) return EXIT_FAILED;
    std::vector<DatFileEntry> entries = entries_by_id(archive->database.files(), arguments.type);
    sort_entries(entries, arguments.sort);
    if (arguments.bare) {
        write_bare(context, entries);
        return EXIT_OK;
    }

    int status = EXIT_OK;
    std::vector<LongSize> long_sizes;
    if (arguments.long_form) {
        PassReader reader(archive->database);
        long_sizes.reserve(entries.size());
        for (const DatFileEntry& entry : entries) {
            auto size = uncompressed_size(reader, entry);
            if (size) {
                long_sizes.emplace_back(*size);
            } else {
                long_sizes.emplace_back();
                context.report_archive(fetch_message(entry.id, size.error()), &size.error());
                status = EXIT_FAILED;
            }
        }
    }
    if (arguments.json) {
        write_json(context, entries, long_sizes);
    } else {
        context.out.write(columns_text(entries, long_sizes, arguments));
    }
    return status;
}

SubcommandRun declare_ls(CLI::App& command) {
    struct Values {
        LsArguments arguments;
        std::string type;
        std::string sort;
    };
    auto values = std::make_shared<Values>();
    add_type_option(command, values->type, "Only files of this type (the id's high byte)");
    auto* long_form = command.add_flag(
        "--long", values->arguments.long_form,
        "Add the decompressed size (a compressed file's declared length) and show the timestamp "
        "as a UTC date and time");
    auto* json = command.add_flag("--json", values->arguments.json,
                                  "An array of JSON objects, ids as \"0x09000001\"");
    command.add_flag("-1", values->arguments.bare, "Ids alone, one a line")
        ->excludes(json)
        ->excludes(long_form);
    command.add_flag("-H,--human-readable", values->arguments.human_readable,
                     "Sizes as 1.5K, 2.3M (in powers of 1024)");
    command
        .add_option("--sort", values->sort,
                    "id (default), size (largest first) or time (newest first); ties by id")
        ->option_text("id|size|time")
        ->check(
            [](const std::string& text) {
                return sort_of(text)
                           ? std::string()
                           : fmt::format("'{}' is not an order: give id, size or time", text);
            },
            "");
    return [values](const Context& context) {
        if (!values->type.empty()) values->arguments.type = parse_file_type(values->type);
        if (!values->sort.empty()) values->arguments.sort = *sort_of(values->sort);
        return run_ls(context, values->arguments);
    };
}

}  // namespace marrowvale_tool
