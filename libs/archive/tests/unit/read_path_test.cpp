// SPDX-License-Identifier: MIT
// Which read path an archive is opened on, and what each does when the file shrinks while open.

#include "archive_fixture.hpp"

#include <unistd.h>

#include <algorithm>

namespace marrowvale_dat::testing {
namespace {

using namespace marrowvale_test_support;

std::vector<FileSpec> some_files() {
    std::vector<FileSpec> files;
    for (std::uint32_t i = 0; i < 12; ++i) {
        files.push_back({.id = 0x0A000000 + i, .bytes = patterned(1500 + 700 * i, i),
                         .compress = i % 3 == 0});
    }
    return files;
}

// A service keeps archives open for long; an updater may truncate them meanwhile. Only an explicit
// choice maps the file.
TEST(ReadPathChoice, OpensPositionallyUnlessAMappingIsAskedFor) {
    const TempFile file;
    write_archive(some_files()).write_to(file.path());
    const struct {
        std::string_view name;
        std::expected<DatDatabase, DatError> opened;
        ReadPath expected;
    } cases[] = {
        {"no options", DatDatabase::open(file.path()), ReadPath::Positional},
        {"default options", DatDatabase::open(file.path(), OpenOptions{}), ReadPath::Positional},
        {"mapped", DatDatabase::open(file.path(), {.read_path = ReadPath::Mapped}),
         ReadPath::Mapped},
        {"positional", DatDatabase::open(file.path(), {.read_path = ReadPath::Positional}),
         ReadPath::Positional},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.opened.has_value()) << failure_of(c.opened);
        EXPECT_EQ(c.opened->read_path(), c.expected);
        for (const FileSpec& spec : some_files()) {
            EXPECT_EQ(c.opened->get_file(spec.id), spec.bytes);
        }
    }
}

// Truncated after open, a positionally read archive fails the fetches that reach past its new end
// with an Io error, never a signal, and still gives the files that lie before it.
TEST(ReadPathChoice, APositionalArchiveCutAfterOpenFailsOnlyTheFetchesPastTheCut) {
    const struct {
        std::string_view name;
        std::uint32_t block_size;
        OpenOptions options;
    } cases[] = {
        {"default options", 1024, {}},
        {"positional, blocks of 1024", 1024, {.read_path = ReadPath::Positional}},
        // Small blocks are read ahead several at a time: the read ahead must fail the same way.
        {"positional, blocks of 256", 256, {.read_path = ReadPath::Positional}},
    };
    const std::string eof =
        R"(Io(Error { kind: UnexpectedEof, message: "failed to fill whole buffer" }))";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TempFile file;
        const WrittenArchive archive =
            write_archive(some_files(), {.block_size = c.block_size});
        archive.write_to(file.path());
        const auto opened = DatDatabase::open(file.path(), c.options);
        ASSERT_TRUE(opened.has_value()) << failure_of(opened);
        ASSERT_EQ(opened->read_path(), ReadPath::Positional);

        // Inside the next-block word of the last block of the chain that ends furthest into the
        // file: that block cannot be read, whatever it holds.
        const auto last = std::max_element(
            archive.files.begin(), archive.files.end(),
            [](const WrittenFile& a, const WrittenFile& b) {
                return a.blocks.back() < b.blocks.back();
            });
        const std::uint64_t cut = last->blocks.back() + 2;
        ASSERT_EQ(::truncate(file.path().c_str(), static_cast<off_t>(cut)), 0);

        std::size_t failed = 0;
        std::size_t fetched = 0;
        for (const WrittenFile& written : archive.files) {
            const std::uint32_t furthest =
                *std::max_element(written.blocks.begin(), written.blocks.end());
            const auto got = opened->get_file(written.entry.id);
            if (furthest + c.block_size <= cut) {
                EXPECT_TRUE(got.has_value()) << failure_of(got);
                ++fetched;
            } else {
                ASSERT_FALSE(got.has_value());
                EXPECT_EQ(error::debug_string(got.error()), eof);
                ++failed;
            }
        }
        EXPECT_GE(failed, 1u);
        EXPECT_GE(fetched, 1u);

        // To nothing: every fetch fails the same way.
        ASSERT_EQ(::truncate(file.path().c_str(), 0), 0);
        for (const WrittenFile& written : archive.files) {
            const auto got = opened->get_file(written.entry.id);
            ASSERT_FALSE(got.has_value());
            EXPECT_EQ(error::debug_string(got.error()), eof);
        }
    }
}

}  // namespace
}  // namespace marrowvale_dat::testing
