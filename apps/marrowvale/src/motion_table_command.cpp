// SPDX-License-Identifier: MIT
// motion-table: one table as the inspection report, as JSON or as a Graphviz graph.

#include <marrowvale_formats/motion_table_dot.hpp>
#include <marrowvale_formats/motion_table_json.hpp>
#include <marrowvale_formats/motion_table_report_text.hpp>

#include "commands.hpp"
#include "display.hpp"
#include "options.hpp"
#include "stdout_sink.hpp"

#include <marrowvale_selections/file_id.hpp>

#include <marrowvale_dat/file_type/motion_table.hpp>

#include <fmt/format.h>
#include <CLI/CLI.hpp>

#include <memory>

namespace marrowvale_tool {

// What the command line gave the subcommand.
namespace {

// Fetches one motion table from the archive and writes it to standard output in one of three
// forms. declare_motion_table binds the operand and the option to strings and returns a closure;
// once run, that closure turns the strings into MotionTableArguments and calls run_motion_table.
// There the bytes are fetched, decoded through a cursor and handed to the writer for the chosen
// format. A failed fetch or decode is reported through the context and ends the run before the
// sink is made.
enum class TableFormat : std::uint8_t { Report, Json, Dot };

struct MotionTableArguments {
    std::uint32_t id = 0;
    TableFormat format = TableFormat::Report;
};

}  // namespace

using marrowvale_selections::format_id;
using marrowvale_selections::parse_file_id;
using marrowvale_selections::type_of;

namespace {

using marrowvale_dat::file_type::motion_table::FILE_TYPE;

// A failure on a file of another type most likely comes from a mistyped id: the message says so.
std::string with_type_note(std::string message, std::uint32_t id) {
    if (type_of(id) == FILE_TYPE) return message;
    return fmt::format("{} (file {} has type 0x{:02X}, not 0x{:02X})", message, format_id(id),
                       type_of(id), FILE_TYPE);
}

}  // namespace

int run_motion_table(const Context& context, const MotionTableArguments& arguments) {
    using marrowvale_dat::file_type::motion_table::MotionTable;
    auto archive = open_archive(context);
    if (!archive) return EXIT_FAILED;
    // This refers into `archive`, which therefore has to stay in scope for as long as the database
    // is used.
    const marrowvale_dat::DatDatabase& database = archive->database;

    auto bytes = database.get_file(arguments.id);
    if (!bytes) {
        context.report_archive(
            with_type_note(fetch_message(arguments.id, bytes.error()), arguments.id),
            &bytes.error());
        return EXIT_FAILED;
    }
    // The cursor takes over the bytes, so from here on their size has to come from cursor.bytes(),
    // as in the failure message below.
    marrowvale_dat::ByteCursor cursor(std::move(*bytes));
    const auto table = MotionTable::read(cursor);
    if (!table) {
        // A named DatError made from the table's error, because report_archive is given its
        // address.
        const marrowvale_dat::DatError error(table.error());
        context.report_archive(
            with_type_note(marrowvale_dat::file_type::motion_table::failure_message(
                               arguments.id, table.error(), cursor.bytes().size()),
                           arguments.id),
            &error);
        return EXIT_FAILED;
    }

    StdoutSink sink(context.out);
    switch (arguments.format) {
        case TableFormat::Report:
            marrowvale_formats::write_motion_table_report(*table, arguments.id, sink);
            break;
        case TableFormat::Json:
            marrowvale_formats::write_motion_table_json(*table, sink);
            break;
        case TableFormat::Dot: {
            // A cut graph still counts as success: it is written first, then the counts left out
            // are reported, and the status stays EXIT_OK.
            const auto drawn = marrowvale_formats::write_motion_table_dot(*table, sink);
            if (drawn.cut()) {
                context.report_archive(fmt::format(
                    "motion table {}: the graph leaves out {} of {} nodes and {} of {} edges, to "
                    "stay small enough for Graphviz to draw",
                    format_id(arguments.id), drawn.nodes_left_out, drawn.nodes,
                    drawn.edges_left_out, drawn.edges));
            }
            break;
        }
    }
    return EXIT_OK;
}

SubcommandRun declare_motion_table(CLI::App& command) {
    struct Values {
        std::string id;
        std::string format = "report";
    };
    // CLI11 keeps references to these strings and fills them after this function has returned, so
    // the closure shares their ownership; locals would dangle.
    auto values = std::make_shared<Values>();
    add_id_operand(command, values->id, "The table's id");
    command.add_option("--format", values->format, "report (default), json or dot")
        ->option_text("FORMAT")
        ->check(CLI::IsMember({"report", "json", "dot"}), "");
    return [values](const Context& context) {
        // The IsMember check lets only three words through, so what is neither json nor dot is
        // report, the default included.
        const TableFormat format = values->format == "json"  ? TableFormat::Json
                                   : values->format == "dot" ? TableFormat::Dot
                                                             : TableFormat::Report;
        // The result is dereferenced untested because check_file_id has already put the same text
        // through parse_file_id.
        return run_motion_table(context, {parse_file_id(values->id)->id, format});
    };
}

}  // namespace marrowvale_tool
