// SPDX-License-Identifier: MIT
// Memory that cannot be had for a file's bytes fails that file, named with what it needed, and
// every other file is read as before: by a fetch, and by a pass on one thread or several.

#include "allocation_probe.hpp"
#include "archive_fixture.hpp"

#include <map>
#include <mutex>

namespace marrowvale_dat::testing {
namespace {

using namespace marrowvale_test_support;

// Requests above this fail while a case runs; the archive is made and opened before.
constexpr std::size_t MOST_GRANTED = std::size_t{8} << 20;

constexpr std::uint32_t SMALL_ID = 0x0A000001;
constexpr std::uint32_t LONG_RUN_ID = 0x0A000002;  // 16 MiB decompressed from about 2 MiB
constexpr std::uint32_t LARGE_ID = 0x0A000003;     // 12 MiB stored as they are
constexpr std::uint32_t LAST_ID = 0x0A000004;
constexpr std::uint32_t LONG_RUN_LENGTH = 16u << 20;
constexpr std::uint32_t LARGE_LENGTH = 12u << 20;

WrittenArchive archive_beyond_the_limit() {
    return write_archive({{.id = SMALL_ID, .bytes = patterned(3000, 1)},
                          {.id = LONG_RUN_ID,
                           .bytes = long_run_lrs(LONG_RUN_LENGTH, 'a'),
                           .bit_flags = DatFileEntry::COMPRESSED},
                          {.id = LARGE_ID, .bytes = patterned(LARGE_LENGTH, 3)},
                          {.id = LAST_ID, .bytes = patterned(5000, 4), .compress = true}},
                         {.block_size = 4096});
}

// What became of each file: "read" or the error's message.
using Verdicts = std::map<std::uint32_t, std::string>;

const Verdicts EXPECTED = {
    {SMALL_ID, "read"},
    {LONG_RUN_ID, "file 0x0A000002: cannot hold its 16777216 decompressed bytes: out of memory"},
    {LARGE_ID, "file 0x0A000003: cannot hold its 12582912 bytes: out of memory"},
    {LAST_ID, "read"},
};

TEST(OutOfMemory, AFetchFailsWithWhatTheFileNeeded) {
    const WrittenArchive archive = archive_beyond_the_limit();
    const auto opened = open_written(archive);
    ASSERT_TRUE(opened.has_value()) << failure_of(opened);
    Verdicts verdicts;
    {
        const AllocationLimit limit(MOST_GRANTED);
        for (const auto& [id, expected] : EXPECTED) {
            const auto bytes = opened->get_file(id);
            verdicts[id] = bytes ? "read" : error::message(bytes.error());
        }
    }
    EXPECT_EQ(verdicts, EXPECTED);
}

TEST(OutOfMemory, APassFailsTheFileAndGoesOn) {
    const WrittenArchive archive = archive_beyond_the_limit();
    const auto opened = open_written(archive);
    ASSERT_TRUE(opened.has_value()) << failure_of(opened);
    const std::vector<DatFileEntry> entries(opened->files().begin(), opened->files().end());
    for (const unsigned jobs : {1u, 4u}) {
        SCOPED_TRACE(::testing::Message() << jobs << " jobs");
        std::mutex mutex;
        Verdicts verdicts;
        std::expected<PassTotals, DatError> passed;
        {
            const AllocationLimit limit(MOST_GRANTED);
            passed = opened->pass(entries,
                                  [&](const PassFile& file) {
                                      std::lock_guard lock(mutex);
                                      verdicts[file.entry->id] = file.outcome == PassOutcome::Read
                                                                     ? "read"
                                                                     : error::message(*file.error);
                                  },
                                  {.jobs = jobs});
        }
        ASSERT_TRUE(passed.has_value()) << failure_of(passed);
        EXPECT_EQ(*passed, (PassTotals{.read = 2, .failed = 2}));
        EXPECT_EQ(verdicts, EXPECTED);
    }
}

}  // namespace
}  // namespace marrowvale_dat::testing
