// SPDX-License-Identifier: MIT
// read_file into a caller's buffer gives what get_file gives, in a buffer that fits exactly or with
// room to spare, and fails without writing into one that is too small; file_length is the size
// that always fits, read from a compressed file's length prefix alone.

#include "archive_fixture.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace marrowvale_dat::testing {
namespace {

using namespace marrowvale_test_support;

constexpr std::uint32_t STORED = 0x0600'0001;           // three blocks of 1020 bytes
constexpr std::uint32_t COMPRESSED = 0x0600'0002;       // text that compresses well
constexpr std::uint32_t EMPTY = 0x0600'0003;            // stored, 0 bytes
constexpr std::uint32_t SHORT_STREAM = 0x0600'0004;     // declares 1000 bytes, decodes to 6
constexpr std::uint32_t TINY_COMPRESSED = 0x0600'0005;  // 2 stored bytes, returned as they are
constexpr std::uint32_t CUT_COMPRESSED = 0x0600'0006;   // its entry claims more than the archive
constexpr std::uint32_t CUT_STORED = 0x0600'0007;       // its entry claims more than the archive
constexpr std::uint8_t UNTOUCHED = 0xEE;

Bytes compressible_text(std::size_t length) {
    const std::string_view words = "the quick brown fox jumps over the lazy dog; ";
    Bytes text(length);
    for (std::size_t i = 0; i < length; ++i)
        text[i] = static_cast<std::uint8_t>(words[i % words.size()]);
    return text;
}

WrittenArchive buffer_archive() {
    return write_archive(
        {{.id = STORED, .bytes = patterned(2500, 1)},
         {.id = COMPRESSED, .bytes = compressible_text(3000), .compress = true},
         {.id = EMPTY, .bytes = {}},
         // 06 00 00 00 10 61 62 63 03 01 decodes to "abcabc"; here the length says 1000.
         {.id = SHORT_STREAM,
          .bytes = {0xE8, 0x03, 0x00, 0x00, 0x10, 0x61, 0x62, 0x63, 0x03, 0x01},
          .bit_flags = DatFileEntry::COMPRESSED},
         {.id = TINY_COMPRESSED, .bytes = {0x01, 0x02}, .bit_flags = DatFileEntry::COMPRESSED},
         {.id = CUT_COMPRESSED,
          .bytes = compressible_text(2000),
          .compress = true,
          .entry_size = 50'000'000},
         {.id = CUT_STORED, .bytes = patterned(100, 2), .entry_size = 50'000'000}},
        {.block_size = 1024});
}

std::string too_small(std::uint32_t id, std::uint64_t needed, std::size_t holds) {
    return fmt::format(
        "Other(\"file 0x{:08X} needs a buffer of {} bytes, and the buffer given holds {}\")", id,
        needed, holds);
}

TEST(DatDatabaseFileLength, IsTheStoredSizeOrTheBoundedDeclaredLength) {
    const auto opened = open_written(buffer_archive());
    ASSERT_TRUE(opened.has_value()) << failure_of(opened);
    const struct {
        std::uint32_t id;
        std::uint64_t length;
    } cases[] = {
        {STORED, 2500},
        {COMPRESSED, 3000},
        {EMPTY, 0},
        // The most the 6 bytes of its stream can decode to, not the 1000 declared.
        {SHORT_STREAM, 136},
        {TINY_COMPRESSED, 2},
        // Only the length prefix is read, and it lies inside the archive.
        {CUT_COMPRESSED, 2000},
        {CUT_STORED, 50'000'000},
    };
    for (const auto& c : cases) {
        const auto length = opened->file_length(c.id);
        ASSERT_TRUE(length.has_value()) << fmt::format("{:08X}: ", c.id) << failure_of(length);
        EXPECT_EQ(*length, c.length) << fmt::format("{:08X}", c.id);
    }
}

// Unlike file_length, the length a compressed file declares as it stands, even where its stream
// cannot decode to that many bytes.
TEST(DatDatabaseDeclaredLength, IsTheStoredSizeOrTheDeclaredLengthUnbounded) {
    const auto opened = open_written(buffer_archive());
    ASSERT_TRUE(opened.has_value()) << failure_of(opened);
    const struct {
        std::uint32_t id;
        std::uint32_t length;
    } cases[] = {
        {STORED, 2500},
        {COMPRESSED, 3000},
        {EMPTY, 0},
        // Declared, though its 6 bytes of stream can decode to no more than 136.
        {SHORT_STREAM, 1000},
        {TINY_COMPRESSED, 2},
        {CUT_COMPRESSED, 2000},
        {CUT_STORED, 50'000'000},
    };
    for (const auto& c : cases) {
        const auto length = opened->declared_length(c.id);
        ASSERT_TRUE(length.has_value()) << fmt::format("{:08X}: ", c.id) << failure_of(length);
        EXPECT_EQ(*length, c.length) << fmt::format("{:08X}", c.id);
    }
    EXPECT_EQ(failure_of(opened->declared_length(0x0600'00FF)), "NotFound(100663551)");
}

TEST(DatDatabaseReadFile, IntoBuffersThatFitOrNot) {
    const auto opened = open_written(buffer_archive());
    ASSERT_TRUE(opened.has_value()) << failure_of(opened);
    for (const std::uint32_t id :
         {STORED, COMPRESSED, EMPTY, SHORT_STREAM, TINY_COMPRESSED, CUT_COMPRESSED, CUT_STORED}) {
        const auto fetched = opened->get_file(id);
        const auto as_vector = opened->read_file(id);
        EXPECT_EQ(failure_of(as_vector), failure_of(fetched));
        if (fetched) {
            EXPECT_EQ(*as_vector, *fetched);
        }
        const std::uint64_t length = *opened->file_length(id);

        const struct {
            const char* name;
            std::int64_t spare;  // the buffer's length past file_length
        } buffers[] = {{"exact", 0}, {"larger", 7}, {"one short", -1}, {"empty", INT64_MIN}};
        for (const auto& buffer : buffers) {
            if (buffer.spare == -1 && length == 0) continue;
            if (length > 1'000'000 && buffer.spare != INT64_MIN) continue;  // no 50 MB buffers
            const std::size_t size =
                buffer.spare == INT64_MIN
                    ? 0
                    : static_cast<std::size_t>(static_cast<std::int64_t>(length) + buffer.spare);
            SCOPED_TRACE(
                fmt::format("{:08X} into a buffer of {} bytes ({})", id, size, buffer.name));
            Bytes out(size, UNTOUCHED);
            const auto written = opened->read_file(id, out);
            if (!fetched) {
                // A chain longer than the archive fails before any buffer is looked at; a
                // compressed file's chain is read before its length is known.
                ASSERT_FALSE(written.has_value());
                EXPECT_EQ(error::debug_string(written.error()),
                          error::debug_string(fetched.error()));
                EXPECT_EQ(error::message(written.error()), error::message(fetched.error()));
            } else if (size < length) {
                ASSERT_FALSE(written.has_value());
                EXPECT_EQ(error::debug_string(written.error()), too_small(id, length, size));
                EXPECT_EQ(error::message(written.error()),
                          fmt::format("file 0x{:08X} needs a buffer of {} bytes, and the buffer "
                                      "given holds {}",
                                      id, length, size));
            } else {
                ASSERT_TRUE(written.has_value()) << failure_of(written);
                ASSERT_EQ(*written, fetched->size());
                EXPECT_TRUE(std::equal(fetched->begin(), fetched->end(), out.begin()));
                continue;  // the bytes past the file are checked below
            }
            EXPECT_EQ(std::ranges::count(out, UNTOUCHED), static_cast<std::ptrdiff_t>(size))
                << "nothing written";
        }
        // Past the bytes written, a larger buffer keeps what it held.
        if (fetched && length < 1'000'000) {
            Bytes out(length + 7, UNTOUCHED);
            const auto written = opened->read_file(id, out);
            ASSERT_TRUE(written.has_value()) << failure_of(written);
            EXPECT_TRUE(std::all_of(out.begin() + static_cast<std::ptrdiff_t>(*written), out.end(),
                                    [](std::uint8_t b) { return b == UNTOUCHED; }));
        }
    }
}

TEST(DatDatabaseReadFile, AnIdNotInTheArchiveIsNotFoundEveryWay) {
    const auto opened = open_written(buffer_archive());
    ASSERT_TRUE(opened.has_value()) << failure_of(opened);
    Bytes out(16, UNTOUCHED);
    EXPECT_EQ(failure_of(opened->read_file(0x0600'00FF)), "NotFound(100663551)");
    EXPECT_EQ(failure_of(opened->read_file(0x0600'00FF, out)), "NotFound(100663551)");
    EXPECT_EQ(failure_of(opened->file_length(0x0600'00FF)), "NotFound(100663551)");
    EXPECT_EQ(std::ranges::count(out, UNTOUCHED), 16);
}

}  // namespace
}  // namespace marrowvale_dat::testing
