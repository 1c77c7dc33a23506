// SPDX-License-Identifier: MIT
// Writes the synthetic sample archive to the one path it is given, and nowhere else.

#include <marrowvale_common/try.hpp>
#include <marrowvale_sample_archive/sample_archive.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <exception>
#include <iterator>
#include <optional>
#include <span>
#include <string_view>

namespace {

using marrowvale_sample_archive::SampleOptions;

// Turns a command line into sample archive options, has the library write the archive, and prints
// what was written. Control runs from main through run to parse_arguments, which touches no file,
// so a refused command line leaves the disk as it was. Problems come back as messages in
// std::expected and are printed in run, while exceptions end in main. The exit status tells them
// apart: 2 for arguments refused in parsing, 1 for a failure after that or an exception, 0 for
// success or help.
constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;

// The placeholders are filled by position in run, so their order here and the order of the
// arguments there must change together.
constexpr std::string_view USAGE =
    "usage: make_sample_archive OUTPUT [--files N] [--seed S] [--scattered] [--stored]\n"
    "                           [--chains forward|shuffled] [--force]\n"
    "       make_sample_archive OUTPUT (--shared-rest N | --aliases N) [--seed S] [--force]\n"
    "  Writes a synthetic archive to OUTPUT, through a temporary file beside it.\n"
    "  --files N        number of files, 1 to {} (default {})\n"
    "  --seed S         seed of everything in it, 0 to 2^64-1 (default 1)\n"
    "  --scattered      a directory of nodes a third full, three times as many of them\n"
    "  --stored         every file stored as it is, none compressed\n"
    "  --chains ORDER   shuffled (default): every block of every chain at a random place;\n"
    "                   forward: nodes, then the files in ascending id order, each chain's\n"
    "                   blocks one after another\n"
    "  --shared-rest N  instead of the files, N entries (1 to {}) whose chains each lead,\n"
    "                   through a block whose next-block word is 0, to one shared 30 MiB rest\n"
    "  --aliases N      instead of the files, N entries (1 to {}) equal but for their ids,\n"
    "                   all on one sound chain of {} blocks\n"
    "  --force          replace OUTPUT when it exists\n";

// The output path is empty only when help is set, since parsing refuses both a missing and an
// empty OUTPUT otherwise.
struct Arguments {
    std::filesystem::path output;
    SampleOptions options;
    bool force = false;
    bool help = false;
};

// The options that shape the sample files, which an archive of shared bytes does not hold.
constexpr std::string_view FILE_OPTIONS[] = {"--files", "--scattered", "--stored", "--chains"};

// The whole text must be one decimal number that fits the type. from_chars takes no leading space
// or plus sign and stops at the first character it can't use, so "12k" leaves the end short of the
// text and gives nothing, as do "", "-1" for an unsigned type, and 4294967296 for 32 bits.
template <class Number>
std::optional<Number> parse_number(std::string_view text) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Reads the arguments left to right, then checks the combinations, which therefore don't depend on
// the order given. A repeated option keeps its last value. Help doesn't stop the loop, so an
// unknown option beside it is still an error.
std::expected<Arguments, std::string> parse_arguments(std::span<char* const> args) {
    Arguments parsed;
    std::optional<std::filesystem::path> output;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // Moves i onto the value, so that the loop's next step passes over it. The next argument
        // is taken whatever it looks like: "--seed --force" fails with '--force' as a bad seed.
        // The view in arg was made before the move and still names the option in the messages.
        auto value = [&]() -> std::expected<std::string_view, std::string> {
            if (i + 1 == args.size()) return std::unexpected(fmt::format("{} needs a value", arg));
            return std::string_view(args[++i]);
        };
        if (arg == "--help" || arg == "-h") {
            parsed.help = true;
        } else if (arg == "--force") {
            parsed.force = true;
        } else if (arg == "--scattered") {
            parsed.options.layout = marrowvale_sample_archive::DirectoryLayout::Scattered;
        } else if (arg == "--stored") {
            parsed.options.stored = true;
        } else if (arg == "--chains") {
            MARROWVALE_TRY(text, value());
            if (*text == "forward") {
                parsed.options.chains = marrowvale_sample_archive::ChainOrder::Forward;
            } else if (*text == "shuffled") {
                parsed.options.chains = marrowvale_sample_archive::ChainOrder::Shuffled;
            } else {
                return std::unexpected(
                    fmt::format("--chains takes forward or shuffled, not '{}'", *text));
            }
        } else if (arg == "--shared-rest" || arg == "--aliases") {
            MARROWVALE_TRY(text, value());
            const auto count = parse_number<std::uint32_t>(*text);
            if (!count || *count < 1 || *count > marrowvale_sample_archive::MAX_SHARING_ENTRIES) {
                return std::unexpected(
                    fmt::format("{} takes a whole number from 1 to {}, not '{}'", arg,
                                marrowvale_sample_archive::MAX_SHARING_ENTRIES, *text));
            }
            (arg == "--aliases" ? parsed.options.alias_entries
                                : parsed.options.shared_rest_entries) = *count;
        } else if (arg == "--files") {
            MARROWVALE_TRY(text, value());
            const auto count = parse_number<std::uint32_t>(*text);
            if (!count || *count < 1 || *count > marrowvale_sample_archive::MAX_FILE_COUNT) {
                return std::unexpected(
                    fmt::format("--files takes a whole number from 1 to {}, not '{}'",
                                marrowvale_sample_archive::MAX_FILE_COUNT, *text));
            }
            parsed.options.file_count = *count;
        } else if (arg == "--seed") {
            MARROWVALE_TRY(text, value());
            const auto seed = parse_number<std::uint64_t>(*text);
            if (!seed) {
                return std::unexpected(fmt::format(
                    "--seed takes a whole number from 0 to 18446744073709551615, not '{}'", *text));
            }
            parsed.options.seed = *seed;
        } else if (arg.starts_with("-") && arg != "-") {
            // A lone "-" doesn't come here but is taken as the OUTPUT path.
            return std::unexpected(fmt::format("unknown option '{}'", arg));
        } else if (output) {
            return std::unexpected(fmt::format("one OUTPUT only, but also given '{}'", arg));
        } else if (arg.empty()) {
            return std::unexpected("OUTPUT is empty");
        } else {
            output = std::filesystem::path(arg);
        }
    }
    // A count given on the command line is at least 1, so 0 here means that the option was absent.
    const std::string_view sharing = parsed.options.shared_rest_entries != 0 ? "--shared-rest"
                                     : parsed.options.alias_entries != 0     ? "--aliases"
                                                                             : "";
    if (parsed.options.shared_rest_entries != 0 && parsed.options.alias_entries != 0) {
        return std::unexpected("--shared-rest and --aliases make different archives: give one");
    }
    // Looks at the raw arguments because the parsed options can't tell a default from the same
    // value given outright: "--files 5000" leaves file_count as it was. An empty name skips the
    // loop.
    for (std::size_t i = 0; !sharing.empty() && i < args.size(); ++i) {
        if (std::ranges::find(FILE_OPTIONS, std::string_view(args[i])) != std::end(FILE_OPTIONS)) {
            return std::unexpected(
                fmt::format("{} makes an archive without the sample files: {} does not apply",
                            sharing, args[i]));
        }
    }
    if (!output && !parsed.help) return std::unexpected("no OUTPUT given");
    parsed.output = output.value_or(std::filesystem::path{});
    return parsed;
}

int run(std::span<char* const> args) {
    // fmt::runtime puts off checking the text against its arguments until this call, which comes
    // before parsing. A placeholder without an argument would throw here and fail every run, not
    // just those that print the usage.
    const std::string usage =
        fmt::format(fmt::runtime(USAGE), marrowvale_sample_archive::MAX_FILE_COUNT,
                    marrowvale_sample_archive::DEFAULT_FILE_COUNT,
                    marrowvale_sample_archive::MAX_SHARING_ENTRIES,
                    marrowvale_sample_archive::MAX_SHARING_ENTRIES,
                    marrowvale_sample_archive::ALIAS_CHAIN_BLOCKS);
    const auto arguments = parse_arguments(args);
    if (!arguments) {
        fmt::print(stderr, "make_sample_archive: {}\n{}", arguments.error(), usage);
        return EXIT_USAGE;
    }
    if (arguments->help) {
        fmt::print("{}", usage);
        return EXIT_SUCCESS;
    }
    const std::filesystem::path& output = arguments->output;
    std::error_code error;
    // symlink_status doesn't follow links, so a dangling link at OUTPUT counts as existing and
    // needs --force too. With the error code passed, a failed lookup doesn't throw: it counts as
    // not existing, and the run goes on to the write.
    if (!arguments->force &&
        std::filesystem::exists(std::filesystem::symlink_status(output, error))) {
        fmt::print(stderr, "make_sample_archive: {} already exists; pass --force to replace it\n",
                   output.string());
        return EXIT_FAILED;
    }
    const auto summary =
        marrowvale_sample_archive::write_sample_archive(output, arguments->options);
    if (!summary) {
        fmt::print(stderr, "make_sample_archive: {}\n", summary.error());
        return EXIT_FAILED;
    }
    // The seed is printed even when it is the default, as the same seed and options give the same
    // bytes again.
    fmt::print(
        "wrote {}: {} files ({} motion tables, {} compressed), {} bytes in blocks of {}, "
        "directory depth {}, seed {}\n",
        output.string(), summary->file_count, summary->motion_table_count,
        summary->compressed_count, summary->archive_bytes, summary->block_size,
        summary->directory_depth, arguments->options.seed);
    return EXIT_SUCCESS;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        // Skips the program's own name, so that index 0 in parsing is the first real argument.
        return run(std::span<char* const>(argv + 1, static_cast<std::size_t>(argc - 1)));
    } catch (const std::exception& failure) {
        fmt::print(stderr, "make_sample_archive: {}\n", failure.what());
        return EXIT_FAILED;
    }
}
