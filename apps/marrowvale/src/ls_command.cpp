// SPDX-License-Identifier: MIT
// ls: the files of the archive from its index alone, by ascending id unless --sort says
// otherwise: in columns under a header with a totals line, as bare ids (-1), or as JSON. --long
// adds the length each compressed file declares (the library reads its 4-byte prefix alone).

#include <marrowvale_tool/size_text.hpp>

#include "commands.hpp"
#include "directory_losses.hpp"
#include "display.hpp"
#include "options.hpp"
#include "stdout_sink.hpp"

#include <marrowvale_formats/entries_json.hpp>

#include <marrowvale_selections/entry_selection.hpp>
#include <marrowvale_selections/file_id.hpp>

#include <fmt/compile.h>
#include <fmt/format.h>
#include <CLI/CLI.hpp>

#include <algorithm>
#include <memory>
#include <optional>

namespace marrowvale_tool {

// What the command line gave the subcommand.
namespace {

// Lists selected index entries in one of three forms. declare_ls binds the options and returns a
// function that turns their strings into arguments and calls run_ls, which opens the archive,
// resolves and sorts the selection, then picks the writer. Sorting comes before the declared
// lengths are fetched, since lengths are matched to entries by index. A selection item that
// matches nothing, or a length that cannot be read, is reported and fails the status, but the
// listing still goes out.
enum class LsSort : std::uint8_t { Id, Size, Time };

// bare is not combined with json or long_form: declare_ls makes the options exclude each other,
// and run_ls tests bare first.
struct LsArguments {
    marrowvale_selections::Selection selection;  // every file when it has no element
    bool long_form = false;
    bool json = false;
    bool bare = false;            // -1: ids alone
    bool human_readable = false;  // sizes as 1.5K
    LsSort sort = LsSort::Id;
    bool salvage = false;
};

}  // namespace

using marrowvale_selections::resolve_selection;
using marrowvale_selections::ResolvedSelection;

namespace {

using marrowvale_dat::DatFileEntry;

// Hands a listing to standard output in pieces of about this size.
constexpr std::size_t PIECE_SIZE = 64 * 1024;

// A file's decompressed size under --long: empty when it could not be read.
using LongSize = std::optional<std::uint32_t>;

// Largest first and newest first, as `ls -S` and `ls -t` do; the id-ordered input keeps ties
// by ascending id.
void sort_entries(std::vector<DatFileEntry>& entries, LsSort sort) {
    switch (sort) {
        case LsSort::Id:
            return;
        case LsSort::Size:
            // Sizes 5, 9 and 5 for ids 1, 2 and 3 come out as ids 2, 1, 3.
            std::ranges::stable_sort(entries, std::greater{}, &DatFileEntry::size);
            return;
        case LsSort::Time:
            std::ranges::stable_sort(entries, std::greater{}, &DatFileEntry::timestamp);
            return;
    }
}

// Called after each whole line, so a piece ends at a line's end and the buffer passes PIECE_SIZE
// by less than one line. Whatever stays below the limit is left for the caller to write after its
// loop.
void write_in_pieces(const Context& context, fmt::memory_buffer& out) {
    if (out.size() < PIECE_SIZE) return;
    context.out.write(std::string_view(out.data(), out.size()));
    out.clear();
}

void write_bare(const Context& context, const std::vector<DatFileEntry>& entries) {
    fmt::memory_buffer out;
    // Stops early once output has failed, so that a closed pipe does not cost a walk over the
    // whole list. Each line takes 11 bytes, so a piece goes out after 5958 of them.
    for (std::size_t i = 0; i < entries.size() && !context.out.failed(); ++i) {
        fmt::format_to(fmt::appender(out), FMT_COMPILE("0x{:08X}\n"), entries[i].id);
        write_in_pieces(context, out);
    }
    context.out.write(std::string_view(out.data(), out.size()));
}

// Counts digits by dividing: 0 gives 1, 999 gives 3 and 1000 gives 4.
std::size_t decimal_width(std::uint64_t value) {
    std::size_t width = 1;
    for (; value >= 10; value /= 10) ++width;
    return width;
}

// Columns under the names the JSON gives their fields, each as wide as its widest cell, then the
// number of files and the bytes they take in the archive, as `unzip -l` ends. The widths are
// found first, so that the lines can go out as they are made.
class Columns {
public:
    // Keeps references to all three arguments, so they must outlive the object. With long_form,
    // long_sizes must have one element for each entry, in the same order.
    Columns(const std::vector<DatFileEntry>& entries, const std::vector<LongSize>& long_sizes,
            const LsArguments& arguments)
        : entries_(entries), long_sizes_(long_sizes), arguments_(arguments) {
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const DatFileEntry& entry = entries[i];
            stored_ += entry.size;
            size_width_ = std::max(size_width_, size_width(entry.size));
            // The long form shows a date of fixed width instead, so the number is measured only
            // without it.
            if (!arguments.long_form) {
                timestamp_width_ = std::max(timestamp_width_, decimal_width(entry.timestamp));
            }
            version_width_ = std::max(version_width_, decimal_width(entry.version));
            // long_sizes is empty without --long, so the flag is tested before the index is used.
            // A size that could not be read prints as "?", which fits the starting width.
            if (arguments.long_form && long_sizes[i]) {
                long_size_width_ = std::max(long_size_width_, size_width(*long_sizes[i]));
            }
        }
        totals_label_ = fmt::format("{} file{}", entries.size(), entries.size() == 1 ? "" : "s");
        // The totals label stands in the id column and can be the widest cell there: "12 files"
        // leaves the width at 10, "123456 files" makes it 12. With no entries it is 7, from "0
        // files".
        id_width_ =
            std::max({std::size_t{2}, entries.empty() ? 0 : ID_WIDTH, totals_label_.size()});
        // The sum is printed under the sizes and can be wider than each of them: 60000 and 50000
        // need 5 digits, their total 110000 needs 6.
        size_width_ = std::max(size_width_, size_width(stored_));
    }

    void write(const Context& context) const {
        fmt::memory_buffer out;
        fmt::format_to(fmt::appender(out), "{:<{}}  {:>{}}  bit_flags  ", "id", id_width_, "size",
                       size_width_);
        if (arguments_.long_form) {
            fmt::format_to(fmt::appender(out), "{:<{}}", "timestamp", TIME_WIDTH);
        } else {
            fmt::format_to(fmt::appender(out), "{:>{}}", "timestamp", timestamp_width_);
        }
        fmt::format_to(fmt::appender(out), "  {:>{}}", "version", version_width_);
        if (arguments_.long_form) {
            fmt::format_to(fmt::appender(out), "  {:>{}}", "uncompressed_size", long_size_width_);
        }
        out.push_back('\n');
        for (std::size_t i = 0; i < entries_.size() && !context.out.failed(); ++i) {
            row(out, i);
            write_in_pieces(context, out);
        }
        fmt::format_to(fmt::appender(out), "{:<{}}  {:>{}}\n", totals_label_, id_width_,
                       size_text(stored_), size_width_);
        context.out.write(std::string_view(out.data(), out.size()));
    }

private:
    static constexpr std::size_t ID_WIDTH = 10;    // 0x01000001
    static constexpr std::size_t TIME_WIDTH = 20;  // 2021-05-13T17:03:12Z
    static constexpr std::size_t FLAGS_WIDTH = 9;  // "bit_flags"

    // Has to measure the very text that size_text and row print, or the columns shift.
    std::size_t size_width(std::uint64_t bytes) const {
        return arguments_.human_readable ? human_size(bytes).size() : decimal_width(bytes);
    }

    std::string size_text(std::uint64_t bytes) const {
        return arguments_.human_readable ? human_size(bytes) : fmt::format("{}", bytes);
    }

    void row(fmt::memory_buffer& out, std::size_t i) const {
        const DatFileEntry& entry = entries_[i];
        // An id fills exactly ID_WIDTH characters, and the empty string after it is padded to make
        // up the rest. The subtraction cannot wrap, because id_width_ is at least ID_WIDTH
        // whenever there is a row.
        fmt::format_to(fmt::appender(out), FMT_COMPILE("0x{:08X}{:{}}  "), entry.id, "",
                       id_width_ - ID_WIDTH);
        // Gives the same text as size_text, but formats a plain number straight into the buffer
        // without a string for each row.
        if (arguments_.human_readable) {
            fmt::format_to(fmt::appender(out), FMT_COMPILE("{:>{}}"), human_size(entry.size),
                           size_width_);
        } else {
            fmt::format_to(fmt::appender(out), FMT_COMPILE("{:>{}}"), entry.size, size_width_);
        }
        fmt::format_to(fmt::appender(out), FMT_COMPILE("  {:<{}}  "),
                       entry.is_compressed() ? 'C' : '-', FLAGS_WIDTH);
        if (arguments_.long_form) {
            // Appended without padding, so the text must be TIME_WIDTH characters long to stay in
            // line with the header.
            out.append(utc_date_time(entry.timestamp));
        } else {
            fmt::format_to(fmt::appender(out), FMT_COMPILE("{:>{}}"), entry.timestamp,
                           timestamp_width_);
        }
        fmt::format_to(fmt::appender(out), FMT_COMPILE("  {:>{}}"), entry.version, version_width_);
        if (arguments_.long_form) {
            const LongSize& size = long_sizes_[i];
            fmt::format_to(fmt::appender(out), FMT_COMPILE("  {:>{}}"),
                           size ? size_text(*size) : std::string("?"), long_size_width_);
        }
        out.push_back('\n');
    }

    const std::vector<DatFileEntry>& entries_;
    const std::vector<LongSize>& long_sizes_;
    const LsArguments& arguments_;
    std::uint64_t stored_ = 0;
    std::string totals_label_;
    std::size_t id_width_ = 0;
    // This and the widths below start at the length of their column's heading, so a heading fits
    // even over short values or no rows.
    std::size_t size_width_ = 4;
    std::size_t timestamp_width_ = 9;
    std::size_t version_width_ = 7;
    std::size_t long_size_width_ = 17;
};

// Names match exactly, in lower case. Both the option's check and the final conversion use this,
// so they accept the same words.
std::optional<LsSort> sort_of(std::string_view name) {
    if (name == "id") return LsSort::Id;
    if (name == "size") return LsSort::Size;
    if (name == "time") return LsSort::Time;
    return std::nullopt;
}

}  // namespace

int run_ls(const Context& context, const LsArguments& arguments) {
    auto archive = open_archive(context, {}, arguments.salvage);
    if (!archive) return EXIT_FAILED;
    ResolvedSelection selected = resolve_selection(arguments.selection, archive->database.files());
    std::vector<DatFileEntry> entries = std::move(selected.entries);
    int status = status_after_losses(EXIT_OK, archive->database);
    // Reported before the listing; the entries that did match are still shown.
    for (const auto& unmatched : selected.unmatched) {
        context.report_archive(unmatched.message);
        status = EXIT_FAILED;
    }
    sort_entries(entries, arguments.sort);
    if (arguments.bare) {
        write_bare(context, entries);
        return status;
    }

    // Stays empty without --long, and is passed on that way to the JSON writer and to Columns.
    std::vector<LongSize> long_sizes;
    if (arguments.long_form) {
        long_sizes.reserve(entries.size());
        for (const DatFileEntry& entry : entries) {
            // Even where decompression would yield fewer bytes, the declared length is shown.
            auto size = archive->database.declared_length(entry.id);
            if (size) {
                long_sizes.emplace_back(*size);
            } else {
                // The empty element holds the place, so later lengths stay at the index of their
                // own entry.
                long_sizes.emplace_back();
                context.report_archive(fetch_message(entry.id, size.error()), &size.error());
                status = EXIT_FAILED;
            }
        }
    }
    if (arguments.json) {
        StdoutSink sink(context.out);
        marrowvale_formats::write_entries_json(entries, long_sizes, sink);
    } else {
        Columns(entries, long_sizes, arguments).write(context);
    }
    return status;
}

SubcommandRun declare_ls(CLI::App& command) {
    struct Values {
        LsArguments arguments;
        std::vector<std::string> selection;
        std::vector<std::string> types;
        std::string sort;
    };
    // The options keep references into this object and fill it during parsing, after declare_ls
    // has returned. The shared pointer copied into the returned function keeps it alive until then
    // and through the run.
    auto values = std::make_shared<Values>();
    add_selection_operands(command, values->selection,
                           "Files to list: ids, ranges 0x09000000-0x0900FFFF and globs '0900*' "
                           "(with --type, these as well); all when none is named");
    add_type_option(command, values->types,
                    "Files of this type (the id's high byte, in hexadecimal); may be repeated");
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
    add_salvage_flag(command, values->arguments.salvage);
    command
        .add_option("--sort", values->sort,
                    "id (default), size (largest first) or time (newest first); ties by id")
        ->option_text("id|size|time")
        ->check(
            [](const std::string& text) {
                // For CLI11 an empty string means the value is accepted; other text is the error
                // shown.
                return sort_of(text)
                           ? std::string()
                           : fmt::format("'{}' is not an order: give id, size or time", text);
            },
            "");
    return [values](const Context& context) {
        values->arguments.selection = checked_selection(values->selection, values->types);
        // An empty string means that --sort was not given, which leaves the default order by id.
        // Otherwise the check above has already refused names that sort_of does not know, so there
        // is a value to dereference.
        if (!values->sort.empty()) values->arguments.sort = *sort_of(values->sort);
        return run_ls(context, values->arguments);
    };
}

}  // namespace marrowvale_tool
