// SPDX-License-Identifier: MIT
#include "archive_fixture.hpp"

namespace marrowvale_dat::testing {
namespace {

using namespace marrowvale_test_support;

constexpr std::uint32_t FILE_ID = 0x06000001;

// One stored file, and where its chain lies.
struct OneFile {
    WrittenArchive archive;
    const WrittenFile& file() const { return archive.files.front(); }
    const BlockOffsets& blocks() const { return file().blocks; }
    std::uint32_t archive_length() const {
        return static_cast<std::uint32_t>(archive.bytes.size());
    }
};

OneFile one_file(Bytes content, ArchiveOptions options = {}, FileSpec overrides = {}) {
    overrides.id = FILE_ID;
    overrides.bytes = std::move(content);
    return {write_archive({overrides}, options)};
}

Bytes fetch_or_fail(const WrittenArchive& archive) {
    const auto opened = open_written(archive);
    EXPECT_TRUE(opened.has_value()) << failure_of(opened);
    if (!opened) return {};
    const auto fetched = opened->get_file(FILE_ID);
    EXPECT_TRUE(fetched.has_value()) << failure_of(fetched);
    return fetched.value_or(Bytes{});
}

Bytes slice(const Bytes& bytes, std::uint64_t from, std::uint64_t length) {
    return {bytes.begin() + static_cast<std::ptrdiff_t>(from),
            bytes.begin() + static_cast<std::ptrdiff_t>(from + length)};
}

TEST(BlockChain, TakesEachBlocksDataAndStopsWhenComplete) {
    // 2500 bytes in blocks of 1024 (1020 data bytes each): 1020, 1020 and 460.
    OneFile written = one_file(patterned(2500, 1));
    ASSERT_EQ(written.blocks().size(), 3u);
    // The third block's next-block word is read but never followed.
    written.archive.set_next_block(written.blocks(), 2, 0xFFFFFFF0);
    EXPECT_EQ(fetch_or_fail(written.archive), patterned(2500, 1));
}

TEST(BlockChain, ALastBlockSuppliesEverythingStillMissing) {
    OneFile written = one_file(patterned(2500, 2));
    const std::uint32_t first = written.blocks()[0];
    written.archive.set_next_block(written.blocks(), 0, 0);
    // 2500 contiguous bytes from the first block's data, whatever lies there.
    EXPECT_EQ(fetch_or_fail(written.archive), slice(written.archive.bytes, first + 4, 2500));
}

TEST(BlockChain, AnEmptyFileReadsNothingWhereverItPoints) {
    const OneFile written =
        one_file({}, {}, {.entry_offset = 0xFFFFFFF0, .entry_size = 0});
    EXPECT_EQ(fetch_or_fail(written.archive), Bytes{});
}

// With blocks of 4 bytes a block carries no data: only the last block, whose next-block word is 0,
// supplies bytes.
TEST(BlockChain, BlocksOfFourBytesCarryNothingButTheLast) {
    constexpr std::uint32_t hop = 100;  // a spare word in the bytes before the header
    OneFile written = one_file(patterned(700, 4), {.block_size = 4}, {.entry_offset = hop});
    written.archive.patch_u32(hop, written.blocks()[0]);
    EXPECT_EQ(fetch_or_fail(written.archive), patterned(700, 4));
}

TEST(BlockChain, ALoopThatCompletesWithinTheBoundReturnsItsBytes) {
    // Two blocks of 60 data bytes; the first points to itself, so the chain reads it twice.
    OneFile written = one_file(patterned(100, 6), {.block_size = 64});
    const std::uint32_t first = written.blocks()[0];
    written.archive.set_next_block(written.blocks(), 0, first);
    Bytes expected = slice(written.archive.bytes, first + 4, 60);
    const Bytes again = slice(written.archive.bytes, first + 4, 40);
    expected.insert(expected.end(), again.begin(), again.end());
    EXPECT_EQ(fetch_or_fail(written.archive), expected);
}

// Below 4, a block's data length wraps to almost 4 GiB: the first block supplies everything.
TEST(BlockChain, BlockSizesBelowFourReadEverythingFromTheFirstBlock) {
    for (const std::uint32_t block_size : {0u, 1u, 2u, 3u}) {
        SCOPED_TRACE(::testing::Message() << "block_size " << block_size);
        OneFile written = one_file(patterned(5000, 7), {.block_size = block_size});
        EXPECT_EQ(fetch_or_fail(written.archive), patterned(5000, 7));
        written.archive.set_next_block(written.blocks(), 0, 0xFFFFFFF0);
        EXPECT_EQ(fetch_or_fail(written.archive), patterned(5000, 7));
    }
}

}  // namespace
}  // namespace marrowvale_dat::testing
