// SPDX-License-Identifier: MIT
// cat: files' bytes on standard output, one after another, decompressed unless --raw. The quick
// path: each file's chain read alone, nothing else judged, so a file that shares bytes with
// another is written as its chain gives it (verify and extract refuse it).

#include "commands.hpp"
#include "display.hpp"
#include "options.hpp"

#include <marrowvale_selections/file_id.hpp>

#include <fmt/format.h>
#include <CLI/CLI.hpp>

#include <algorithm>
#include <memory>

namespace marrowvale_tool {

// What the command line gave the subcommand.
namespace {

struct CatArguments {
    std::vector<marrowvale_selections::GivenId> ids;  // written in this order
    bool raw = false;
    bool force = false;
};

}  // namespace

using marrowvale_selections::decimal_hint_message;
using marrowvale_selections::format_id;
using marrowvale_selections::GivenId;
using marrowvale_selections::parse_file_id;

namespace {

// Bytes a terminal would show as text: no NUL and no control characters but tab, newline,
// carriage return and form feed. Bytes of 0x80 and up pass, so UTF-8 text does.
bool looks_like_text(std::span<const std::uint8_t> bytes) {
    return std::ranges::none_of(bytes, [](std::uint8_t byte) {
        return (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r' && byte != '\f') ||
               byte == 0x7F;
    });
}

}  // namespace

int run_cat(const Context& context, const CatArguments& arguments) {
    auto archive = open_archive(context);
    if (!archive) return EXIT_FAILED;
    const marrowvale_dat::DatDatabase& database = archive->database;
    // As cat(1): a file that cannot be read is reported, and the others are still written.
    int status = EXIT_OK;
    for (const GivenId& given : arguments.ids) {
        const marrowvale_dat::DatFileEntry* entry = database.files().find(given.id);
        if (entry == nullptr && given.decimal && database.files().find(*given.decimal)) {
            context.report_archive(decimal_hint_message(given));
            status = EXIT_FAILED;
            continue;
        }
        auto bytes = arguments.raw && entry != nullptr
                         ? database.read_file_data(entry->offset, entry->size)
                         : database.get_file(given.id);
        if (!bytes) {
            context.report_archive(fetch_message(given.id, bytes.error()), &bytes.error());
            status = EXIT_FAILED;
            continue;
        }
        if (context.console.stdout_is_terminal() && !arguments.force && !looks_like_text(*bytes)) {
            context.console.error_line(fmt::format(
                "marrowvale: standard output: file {} holds binary data and standard output is a "
                "terminal; redirect it, or give --force to write it anyway",
                format_id(given.id)));
            return EXIT_FAILED;
        }
        context.out.write(
            std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    }
    return status;
}

SubcommandRun declare_cat(CLI::App& command) {
    struct Values {
        CatArguments arguments;
        std::vector<std::string> ids;
    };
    auto values = std::make_shared<Values>();
    add_id_operands(command, values->ids,
                    "The files' ids, in hexadecimal as 0x09000001; their bytes in this order. "
                    "Each is read alone, the quick way: its bytes are not checked against other "
                    "files' and the directory's, as verify and extract check them");
    command.add_flag("--raw", values->arguments.raw, "The bytes as stored, not decompressed");
    command.add_flag("--force", values->arguments.force, "Write binary data to a terminal too");
    return [values](const Context& context) {
        for (const std::string& text : values->ids) {
            values->arguments.ids.push_back(*parse_file_id(text));
        }
        return run_cat(context, values->arguments);
    };
}

}  // namespace marrowvale_tool
