// SPDX-License-Identifier: MIT
// The program under limits a user can set: too little room to start the threads asked for, too
// little memory for a file's bytes, and a signal in the middle of a pass.

#include "tool_archives.hpp"
#include "tool_runner.hpp"

#include <marrowvale_test_support/lrs_compressor.hpp>
#include <marrowvale_test_support/temp_path.hpp>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <csignal>
#include <optional>
#include <regex>
#include <sstream>

namespace marrowvale_tool_test {
namespace {

using namespace std::chrono_literals;

// Kept in 64 bits, so that products such as 1024 * MIB (1,073,741,824) are worked out in the same
// width as byte counts.
constexpr std::uint64_t MIB = std::uint64_t{1} << 20;

// A sanitizer reserves terabytes of shadow memory at start, which no address-space limit leaves
// room for: under one, these cases cannot run the program at all.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SKIP_UNDER_SANITIZERS() \
    GTEST_SKIP() << "a sanitizer's shadow memory does not fit under an address-space limit"
#else
// An expression that does nothing, so that SKIP_UNDER_SANITIZERS(); is still a complete statement
// and the case runs on past it.
#define SKIP_UNDER_SANITIZERS() static_cast<void>(0)
#endif

// Room for a few threads with stacks of 256 MiB, not for the 64 asked for. A program that hangs
// is killed after a minute, and fails its case.
ChildOptions few_threads() {
    // 1024 MiB holds four stacks of 256 MiB even before the program's own memory is counted, so 64
    // threads can never start. How many do start is left to the system.
    return {.address_space_limit = 1024 * MIB, .stack_limit = 256 * MIB, .kill_after = 60s};
}

// Used with regex_match, which must cover the whole of standard error: one line with its newline
// and nothing after it. The number of threads that did start varies from system to system, so any
// number passes, as does the wording for none.
const std::regex SHORTFALL(
    R"(marrowvale: cannot start 64 threads \(Resource temporarily unavailable\): going on with )"
    R"((\d+|the reading thread alone)\n)");

// The vector is taken by value, so the caller's list stays as it was and a table of cases can be
// const.
std::vector<std::string> with(std::vector<std::string> arguments,
                              std::initializer_list<std::string> more) {
    arguments.insert(arguments.end(), more);
    return arguments;
}

// Runs each command once without limits and once under each limit. A shortage of threads may add a
// line to standard error, but must leave the exit status at 0 and standard output as it was.
TEST(Limits, ThreadsThatCannotStartAreDoneWithout) {
    SKIP_UNDER_SANITIZERS();
    const ToolArchive archive = sample_archive(2000);
    const marrowvale_test_support::TempDir folder;
    const std::string free_to = (folder.path() / "free").string();
    // These unlimited runs supply the expected output. They use 4 threads where the limited runs
    // ask for 64, so the output must not depend on the number of threads either.
    const ToolRun free_verify = run_tool({"verify", "--jobs", "4", "-a", archive.path()});
    const ToolRun free_extract =
        run_tool({"extract", "--to", free_to, "--jobs", "4", "-a", archive.path()});
    struct Limit {
        const char* label;
        ChildOptions options;
    };
    const Limit limits[] = {
        {"a few threads of 256 MiB stacks", few_threads()},
        // Some 30 threads of 8 MiB start, and would leave no room for the files' bytes.
        {"256 MiB of address space",
         {.address_space_limit = 256 * MIB, .stack_limit = 8 * MIB, .kill_after = 60s}},
    };
    // Gives each extraction a folder of its own. Written over an earlier one, files could be
    // counted as unchanged instead of written, and the summary would differ.
    int run_number = 0;
    for (const Limit& limit : limits) {
        SCOPED_TRACE(limit.label);
        const ToolRun verify =
            run_tool_with(limit.options, {"verify", "--jobs", "64", "-a", archive.path()});
        EXPECT_EQ(verify.exit_status, 0);
        EXPECT_TRUE(std::regex_match(verify.err, SHORTFALL)) << verify.err;
        EXPECT_EQ(verify.out, free_verify.out);

        const std::string to = (folder.path() / std::to_string(++run_number)).string();
        const ToolRun extract = run_tool_with(
            limit.options, {"extract", "--to", to, "--jobs", "64", "-a", archive.path()});
        EXPECT_EQ(extract.exit_status, 0);
        EXPECT_TRUE(std::regex_match(extract.err, SHORTFALL)) << extract.err;
        // The output names the destination folder, so the free run's path, ending in "free", is
        // swapped for this run's, ending in "1" or "2". Only the first occurrence is replaced, and
        // an output without the path would make replace throw std::out_of_range.
        std::string expected = free_extract.out;
        expected.replace(expected.find(free_to), free_to.size(), to);
        EXPECT_EQ(extract.out, expected);
    }
}

TEST(Limits, ASignalEndsThePassWhateverItsThreadsDo) {
    SKIP_UNDER_SANITIZERS();
    const ToolArchive archive = sample_archive(2000);
    const marrowvale_test_support::TempDir folder;
    struct Threads {
        const char* label;
        ChildOptions options;
        const char* jobs;
    };
    // One setting in which starting the threads falls short and one in which it does not, since a
    // signal has to end the pass in both.
    const Threads threads[] = {
        {"threads that cannot all start", few_threads(), "64"},
        {"threads that start", {.kill_after = 60s}, "4"},
    };
    int run_number = 0;
    for (const Threads& t : threads) {
        for (const char* verb : {"verify", "extract"}) {
            for (const int signal : {SIGINT, SIGTERM}) {
                SCOPED_TRACE(fmt::format("{}, {}, signal {}", t.label, verb, signal));
                // A copy, because each run sets its own signal and trigger text while the table
                // stays const.
                ChildOptions options = t.options;
                // Sent once the progress line is drawn, as the pass begins.
                options.err = ChildOutput::Terminal;
                // The trigger text is "verify: " or "extract: ", so it follows the verb under
                // test.
                options.signal_on_output = {.signal = signal, .after = fmt::format("{}: ", verb)};
                std::vector<std::string> arguments{verb, "--jobs", t.jobs, "-a", archive.path()};
                // Only extract takes a destination. Each run gets a new number, so no extraction
                // meets files left by one that a signal cut short.
                if (std::string_view(verb) == "extract") {
                    arguments.insert(
                        arguments.end(),
                        {"--to", (folder.path() / std::to_string(++run_number)).string()});
                }
                const ToolRun run = run_tool_with(options, arguments);
                // SIGINT is 2 and SIGTERM is 15, so the statuses are 130 and 143. A pass that
                // finished before the signal took effect would show up here as another status.
                EXPECT_EQ(run.exit_status, 128 + signal) << run.err;
            }
        }
    }
}

// The ids ascend so that the file that cannot be held lies between two ordinary ones: a pass that
// gave up at the failure would miss the last. The expected messages below spell out 0x0A000002 and
// must change along with these.
constexpr std::uint32_t BEFORE_ID = 0x0A000001;
constexpr std::uint32_t LONG_RUN_ID = 0x0A000002;
constexpr std::uint32_t AFTER_ID = 0x0A000003;
// It has to stay above the 128 MiB that the limited runs get, and the expected messages repeat the
// number in digits.
constexpr std::uint32_t LONG_RUN_LENGTH = 157286400;  // 150 MiB, from about 19 MB stored

// Only the middle file is flagged as compressed. The two around it are stored as plain text, so
// they need next to no memory and must succeed.
ToolArchive archive_with_a_long_run() {
    const std::string before = "the file before\n";
    const std::string after = "the file after\n";
    return archive_of_files({{.id = BEFORE_ID, .bytes = {before.begin(), before.end()}},
                             {.id = LONG_RUN_ID,
                              .bytes = marrowvale_test_support::long_run_lrs(LONG_RUN_LENGTH, 'a'),
                              .bit_flags = marrowvale_dat::DatFileEntry::COMPRESSED},
                             {.id = AFTER_ID, .bytes = {after.begin(), after.end()}}});
}

TEST(Limits, AFileTooLargeToHoldFailsAndTheRestGoOn) {
    SKIP_UNDER_SANITIZERS();
    const ToolArchive archive = archive_with_a_long_run();
    const marrowvale_test_support::TempDir folder;
    // verify prints this line on standard output as a finding, while cat and extract put it on
    // standard error behind the program's name and the archive's path.
    const std::string cannot_hold =
        "file 0x0A000002: cannot hold its 157286400 decompressed bytes: out of memory";
    struct Case {
        const char* label;
        std::vector<std::string> arguments;
        std::string out;
        std::string err;
    };
    const std::string to = (folder.path() / "out").string();
    // The counts must add up to three files: verify has checked all 3 with 1 damaged, and extract
    // has 2 written and 1 failed. Verify's "0 decompressed" follows from the only compressed file
    // being the one that fails.
    const Case cases[] = {
        {"cat",
         {"cat", "0x0A000002", "0x0A000003"},
         "the file after\n",
         fmt::format("marrowvale: {}: {}\n", archive.path(), cannot_hold)},
        {"verify on one thread",
         {"verify", "--jobs", "1"},
         cannot_hold + "\n3 files checked (0 decompressed, 0 motion tables parsed): 1 damaged\n",
         ""},
        {"verify on four",
         {"verify", "--jobs", "4"},
         cannot_hold + "\n3 files checked (0 decompressed, 0 motion tables parsed): 1 damaged\n",
         ""},
        {"extract on four",
         {"extract", "--jobs", "4", "--to", to},
         fmt::format("2 written, 0 unchanged, 0 differ, 0 refused (shares bytes), 0 missing from "
                     "the archive, 1 failed, 0 not reached of 3 files in {}\n",
                     to),
         fmt::format("marrowvale: {}: {}\n", archive.path(), cannot_hold)},
    };
    // 150 MiB cannot fit into 128 MiB whatever else is mapped, so the failure is certain. Four
    // stacks of 8 MiB take only 32 MiB, so the threads can start, which the empty error text of
    // verify on four relies on.
    const ChildOptions little_memory{
        .address_space_limit = 128 * MIB, .stack_limit = 8 * MIB, .kill_after = 60s};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const ToolRun run = run_tool_with(little_memory, with(c.arguments, {"-a", archive.path()}));
        EXPECT_EQ(run.exit_status, 1);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, c.err);
    }
}

// Four threads that cannot all hold a file at once: which fail depends on how the files meet the
// threads, but each is either checked or named, and the summary counts them all.
TEST(Limits, FilesTooLargeToHoldTogetherFailOneByOne) {
    SKIP_UNDER_SANITIZERS();
    std::vector<FileSpec> specs;
    // The ids run from 0x0A000001 to 0x0A000004, which is why the pattern for a damaged file
    // accepts a last digit from 1 to 4.
    for (std::uint32_t i = 0; i < 4; ++i) {
        specs.push_back({.id = 0x0A000001 + i,
                         .bytes = marrowvale_test_support::long_run_lrs(LONG_RUN_LENGTH, 'a'),
                         .bit_flags = marrowvale_dat::DatFileEntry::COMPRESSED});
    }
    const ToolArchive archive = archive_of_files(std::move(specs));
    // Three buffers of 150 MiB come to 450 MiB and four to 600 MiB, so all four can never be held
    // at once, while a single one fits.
    const ChildOptions little_memory{
        .address_space_limit = 512 * MIB, .stack_limit = 8 * MIB, .kill_after = 120s};
    const ToolRun run =
        run_tool_with(little_memory, {"verify", "--jobs", "4", "-a", archive.path()});
    const std::regex line(
        R"(file 0x0A00000([1-4]): cannot hold its 157286400 decompressed bytes: out of memory)");
    // Group 1 is the number decompressed. Group 3 takes part only when files are damaged; after
    // "all sound" it is unmatched, which is read below as zero.
    const std::regex summary(
        R"(4 files checked \(([0-4]) decompressed, 0 motion tables parsed\): (all sound|([1-4]) damaged))");
    std::istringstream lines(run.out);
    std::vector<std::string> named;
    std::string text;
    std::smatch match;
    std::optional<std::string> last;
    // Each line is held back until the next one arrives, so the summary ends up in last and the
    // lines before it in named. Output of lines A, B and S gives named = {A, B} and last = S.
    while (std::getline(lines, text)) {
        if (last) named.push_back(*last);
        last = text;
    }
    ASSERT_TRUE(last.has_value()) << run.err;
    ASSERT_TRUE(std::regex_match(*last, match, summary)) << *last;
    const std::size_t decompressed = std::stoul(match[1]);
    const std::size_t damaged = match[3].matched ? std::stoul(match[3]) : 0;
    // No file may be counted twice or dropped: one failure, for instance, must leave three
    // decompressed and exactly one named line.
    EXPECT_EQ(decompressed + damaged, 4u);
    EXPECT_EQ(named.size(), damaged);
    for (const std::string& name : named) EXPECT_TRUE(std::regex_match(name, line)) << name;
    EXPECT_EQ(run.exit_status, damaged > 0 ? 1 : 0);
    EXPECT_EQ(run.err, "");
}

}  // namespace
}  // namespace marrowvale_tool_test
