// Writes the synthetic sample archive to the one path it is given, and nowhere else.

#include <marrowvale_common/try.hpp>
#include <marrowvale_sample_archive/sample_archive.hpp>

#include <fmt/format.h>

#include <charconv>
#include <cstdio>
#include <exception>
#include <optional>
#include <span>
#include <string_view>

namespace {

using marrowvale_sample_archive::SampleOptions;

// Status 1 stands for an OUTPUT that exists without --force, a failed write or an exception caught
// in main. Status 2 stands for arguments that did not parse, so a caller can tell the two apart.
constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;

// run fills the two placeholders in order, largest count first, then the default. The text is
// formatted at run time, so a placeholder without an argument would still build but throw on every
// start.
constexpr std::string_view USAGE =
    "usage: make_sample_archive OUTPUT [--files N] [--seed S] [--scattered] [--force]\n"
    "  Writes a synthetic archive to OUTPUT, through a temporary file beside it.\n"
    "  --files N    number of files, 1 to {} (default {})\n"
    "  --seed S     seed of everything in it, 0 to 2^64-1 (default 1)\n"
    "  --scattered  a directory of nodes a third full, three times as many of them\n"
    "  --force      replace OUTPUT when it exists\n";

// output stays empty when help comes without an OUTPUT, so help must be looked at before output is
// used.
struct Arguments {
    std::filesystem::path output;
    SampleOptions options;
    bool force = false;
    bool help = false;
};

// from_chars stops at the first character that does not fit, so the end check is what turns down
// 12x. Empty text, a leading space or plus sign, and values too large for Number give nullopt as
// well.
template <class Number>
std::optional<Number> parse_number(std::string_view text) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::expected<Arguments, std::string> parse_arguments(std::span<char* const> args) {
    Arguments parsed;
    std::optional<std::filesystem::path> output;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // Steps i past the value, so the loop resumes with the argument after it. Whatever follows
        // is taken as the value: --files --force fails as a bad number and does not set force.
        auto value = [&]() -> std::expected<std::string_view, std::string> {
            if (i + 1 == args.size()) return std::unexpected(fmt::format("{} needs a value", arg));
            return std::string_view(args[++i]);
        };
        if (arg == "--help" || arg == "-h") {
            // The loop carries on, so a bad argument after --help still ends in a usage error.
            parsed.help = true;
        } else if (arg == "--force") {
            parsed.force = true;
        } else if (arg == "--scattered") {
            parsed.options.layout = marrowvale_sample_archive::DirectoryLayout::Scattered;
        } else if (arg == "--files") {
            MARROWVALE_TRY(text, value());
            const auto count = parse_number<std::uint32_t>(*text);
            // count is empty for text that is not a number or overflows 32 bits, such as
            // 4294967296, so it must be tested before it is read.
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
            // A lone dash does not end up here; it is kept as an ordinary path.
            return std::unexpected(fmt::format("unknown option '{}'", arg));
        } else if (output) {
            return std::unexpected(fmt::format("one OUTPUT only, but also given '{}'", arg));
        } else if (arg.empty()) {
            return std::unexpected("OUTPUT is empty");
        } else {
            output = std::filesystem::path(arg);
        }
    }
    if (!output && !parsed.help) return std::unexpected("no OUTPUT given");
    parsed.output = output.value_or(std::filesystem::path{});
    return parsed;
}

int run(std::span<char* const> args) {
    const std::string usage =
        fmt::format(fmt::runtime(USAGE), marrowvale_sample_archive::MAX_FILE_COUNT,
                    marrowvale_sample_archive::DEFAULT_FILE_COUNT);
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
    // symlink_status does not follow links, so a dangling link counts as existing too. The refusal
    // has to happen here because write_sample_archive replaces an old file.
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
    // The seed is printed even when left at its default, since making the same archive again takes
    // it along with the file count and layout.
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
        return run(std::span<char* const>(argv + 1, static_cast<std::size_t>(argc - 1)));
    } catch (const std::exception& failure) {
        fmt::print(stderr, "make_sample_archive: {}\n", failure.what());
        return EXIT_FAILED;
    }
}
