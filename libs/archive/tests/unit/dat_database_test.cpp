// SPDX-License-Identifier: MIT
#include "archive_fixture.hpp"
#include "detail/blocks_read.hpp"

#include <marrowvale_common/entry_exists.hpp>

#include <marrowvale_dat/file_type/motion_table.hpp>
#include <marrowvale_dat/format.hpp>

#include <fmt/format.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

namespace marrowvale_dat::testing {
namespace {

using namespace marrowvale_test_support;
using detail::blocks_read_on_this_thread;
using error::BinRead;
using error::IoErrorKind;
using marrowvale_dat::format::HEADER_ROOT_OFFSET_POSITION;

// One row per header field. start counts from the first byte of the header, not of the file, so
// the test using a row adds DatHeader::HEADER_OFFSET to get a file length.
struct HeaderField {
    const char* name;
    std::uint32_t start;
    std::uint32_t size;
    std::uint32_t line;  // of the field's declaration in dat_database.hpp, as its site records it
};

// The rows follow the header without gap or overlap: each start is the previous start plus the
// previous size, up to 76 + 4 = 80. The line numbers come from the sites themselves, so moving a
// declaration within dat_database.hpp needs no change here.
const HeaderField HEADER_FIELDS[] = {
    {"magic", 0, 4, DatHeader::magic_site.location.line},
    {"block_size", 4, 4, DatHeader::block_size_site.location.line},
    {"file_size", 8, 4, DatHeader::file_size_site.location.line},
    {"dataset", 12, 4, DatHeader::dataset_site.location.line},
    {"subset", 16, 4, DatHeader::subset_site.location.line},
    {"free_head", 20, 4, DatHeader::free_head_site.location.line},
    {"free_tail", 24, 4, DatHeader::free_tail_site.location.line},
    {"free_count", 28, 4, DatHeader::free_count_site.location.line},
    {"root_offset", 32, 4, DatHeader::root_offset_site.location.line},
    {"new_lru", 36, 4, DatHeader::new_lru_site.location.line},
    {"old_lru", 40, 4, DatHeader::old_lru_site.location.line},
    {"use_lru", 44, 4, DatHeader::use_lru_site.location.line},
    {"master_map_id", 48, 4, DatHeader::master_map_id_site.location.line},
    {"engine_version", 52, 4, DatHeader::engine_version_site.location.line},
    {"game_version", 56, 4, DatHeader::game_version_site.location.line},
    {"version_string", 60, 16, DatHeader::version_string_site.location.line},
    {"version_minor", 76, 4, DatHeader::version_minor_site.location.line},
};

// The debug form of a header cut inside `field`: the 16-byte field reads as one array, the others
// as one word each.
std::string header_cut_inside(const char* field, std::uint32_t line, bool array) {
    // Doubled braces are fmt escapes that print as one. The header's path is spelled out in the
    // expected text, so moving dat_database.hpp means changing this string, while line shifts
    // arrive through the argument.
    return fmt::format("BinRead(ReadError {{ cause: Error {{ kind: UnexpectedEof, message: \"{}\" "
                       "}}, context: [\"While parsing field '{}' in DatHeader (at "
                       "libs/archive/include/marrowvale_dat/dat_database.hpp:{})\"] }})",
                       array ? "not enough bytes in reader" : "failed to fill whole buffer", field,
                       line);
}

// Cuts the file twice per field: right before its first byte, and one byte short of its end. For
// block_size (start 4, size 4) the header part is then 4 or 7 bytes long, and both must blame
// block_size rather than a neighbour.
TEST(DatDatabaseOpen, AHeaderCutInsideAnyFieldNamesThatField) {
    for (const HeaderField& field : HEADER_FIELDS) {
        for (const std::uint32_t present : {0u, field.size - 1}) {
            const std::uint32_t length = DatHeader::HEADER_OFFSET + field.start + present;
            SCOPED_TRACE(::testing::Message() << field.name << ", file of " << length << " bytes");
            // The filler is nonzero and no valid header, yet the expected error is always the
            // truncation, so no earlier field may be rejected for its value.
            const auto opened = open_image(Bytes(length, 0x5A));
            ASSERT_FALSE(opened.has_value());
            // Only version_string is 16 bytes wide, so the size alone selects the message of an
            // array read.
            EXPECT_EQ(error::debug_string(opened.error()),
                      header_cut_inside(field.name, field.line, field.size == 16));
            // Where in the header the field begins.
            ASSERT_NE(opened.error().get_if<BinRead>(), nullptr);
            // The offset is that of the field, not of the point where the bytes ran out, and it is
            // relative to the header: with 3 of block_size's 4 bytes present it is 4, not 7.
            EXPECT_EQ(opened.error().get_if<BinRead>()->error.offset, field.start);
        }
    }
}

// The lengths here are literals, so they also pin HEADER_OFFSET, which the table-driven test would
// simply follow. A 330-byte file ends inside file_size (header bytes 8 to 11) only if the offset
// lies between 319 and 322, and 398 inside version_minor gives the same range.
TEST(DatDatabaseOpen, TheWorkedTruncationLengths) {
    const struct {
        std::uint32_t length;
        std::string error;
    } cases[] = {
        {330, header_cut_inside("file_size", DatHeader::file_size_site.location.line, false)},
        {390,
         header_cut_inside("version_string", DatHeader::version_string_site.location.line, true)},
        {398,
         header_cut_inside("version_minor", DatHeader::version_minor_site.location.line, false)},
        {0, header_cut_inside("magic", DatHeader::magic_site.location.line, false)},
    };
    for (const auto& c : cases) {
        const auto opened = open_image(Bytes(c.length, 0));
        ASSERT_FALSE(opened.has_value());
        EXPECT_EQ(error::debug_string(opened.error()), c.error) << c.length;
    }
}

// The file is exactly as long as a complete header needs, with nothing behind it. A zero root
// offset must therefore mean "no directory" and not a node to be read, and a zero block size must
// not be refused at open.
TEST(DatDatabaseOpen, AnAllZeroHeaderIsAnEmptyArchive) {
    const auto opened = open_image(Bytes(DatHeader::HEADER_OFFSET + DatHeader::SIZE, 0));
    ASSERT_TRUE(opened.has_value()) << failure_of(opened);
    EXPECT_EQ(opened->header(), DatHeader{});
    EXPECT_TRUE(opened->files().empty());
    const auto fetched = opened->get_file(0x09000001);
    ASSERT_FALSE(fetched.has_value());
    // The error prints the id in decimal: 0x09000001 is 9 * 16777216 + 1 = 150994945.
    EXPECT_EQ(error::debug_string(fetched.error()), "NotFound(150994945)");
}

TEST(DatDatabaseOpen, KeepsEveryHeaderFieldAsReadWhateverTheMagic) {
    DatHeader header = default_header();
    header.magic = 0;
    const WrittenArchive archive =
        write_archive({{.id = 1, .bytes = text_bytes("one")}},
                      {.header = header, .prefix_fill = 0xEE});
    const auto opened = open_written(archive);
    ASSERT_TRUE(opened.has_value()) << failure_of(opened);
    EXPECT_EQ(opened->header(), archive.header);
    // The comparison above would also hold if the writer had put a magic of its own into both the
    // image and archive.header, so the zero is checked by itself.
    EXPECT_EQ(opened->header().magic, 0u);
}

// The length the archive had at open, which the header's own file_size does not decide, and which
// a later change of the file does not move.
TEST(DatDatabaseOpen, KeepsTheArchivesLengthAtOpen) {
    WrittenArchive archive = write_archive({{.id = 1, .bytes = patterned(3000, 1)}});
    // The 123 trailing bytes make the real length differ from the file_size in the header; without
    // them the two could agree, and the test could not tell which one length() reports.
    archive.bytes.resize(archive.bytes.size() + 123, 0);
    const TempFile file;
    archive.write_to(file.path());
    const auto opened = DatDatabase::open(file.path(), {.read_path = fixture_read_path()});
    ASSERT_TRUE(opened.has_value()) << failure_of(opened);
    EXPECT_EQ(opened->length(), archive.bytes.size());
    EXPECT_NE(opened->length(), opened->header().file_size);
    // The file changes while the archive is open, so a length() that asked the file system again
    // would now be 4096 too large. Growing the file, unlike cutting it, leaves the bytes that open
    // has seen in place.
    std::filesystem::resize_file(file.path(), archive.bytes.size() + 4096);
    EXPECT_EQ(opened->length(), archive.bytes.size());

    // There is no file to ask for a size here, so the length has to be that of the buffer, again
    // with the 123 extra bytes.
    const auto in_memory = DatDatabase::open_memory(archive.bytes);
    ASSERT_TRUE(in_memory.has_value()) << failure_of(in_memory);
    EXPECT_EQ(in_memory->length(), archive.bytes.size());
}

TEST(DatDatabaseOpen, AMissingPathIsAPathErrorWithTheCallersText) {
    const std::filesystem::path relative = "no/such/dir/portal.dat";
    const auto opened = DatDatabase::open(relative);
    ASSERT_FALSE(opened.has_value());
    const auto* failure = opened.error().get_if<error::PathError>();
    ASSERT_NE(failure, nullptr) << failure_of(opened);
    // The path comes back as the caller gave it, still relative, and is not resolved against the
    // working directory.
    EXPECT_EQ(failure->path, relative);
    EXPECT_EQ(failure->source.kind, IoErrorKind::NotFound);
}

// On Linux a directory can be opened read-only and only reading it fails, with EISDIR. The failure
// therefore surfaces as a BinRead from the header parse and not as the PathError that a missing
// path gives.
TEST(DatDatabaseOpen, ADirectoryFailsOnItsFirstRead) {
    TempDir directory;
    const auto opened = DatDatabase::open(directory.path());
    ASSERT_FALSE(opened.has_value());
    const auto* failure = opened.error().get_if<BinRead>();
    ASSERT_NE(failure, nullptr) << failure_of(opened);
    EXPECT_EQ(failure->error.cause.kind, IoErrorKind::IsADirectory);
}

// Opening never waits: a FIFO without a writer opens at once and fails on its first read, as any
// file that cannot be read at an offset does. Should opening wait after all, the watchdog becomes
// the FIFO's writer, which releases it, so that the test fails instead of hanging the suite.
TEST(DatDatabaseOpen, AFifoFailsOnItsFirstReadWithoutWaitingForAWriter) {
    TempDir directory;
    const std::filesystem::path fifo = directory.file("portal.dat");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening runs on its own thread so that the test can stop waiting for it after a time limit.
    auto opening = std::async(std::launch::async, [&] {
        return DatDatabase::open(fifo, {.read_path = fixture_read_path()});
    });
    if (opening.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // Opening a FIFO for writing completes once a reader is there, and the stuck open is that
        // reader, so both calls can return.
        const int writer = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
        // The writer stays open until the opening thread is done. Leaving the test without
        // releasing that thread would hang anyway, because the destructor of a future from
        // std::async waits for its task.
        opening.wait();
        if (writer >= 0) ::close(writer);
        FAIL() << "opening a FIFO waited for a writer";
    }
    const auto opened = opening.get();
    ASSERT_FALSE(opened.has_value());
    const auto* failure = opened.error().get_if<BinRead>();
    ASSERT_NE(failure, nullptr) << failure_of(opened);
    // Reading at an offset needs a seekable file; on a FIFO the system refuses it with ESPIPE.
    EXPECT_EQ(failure->error.cause, error::IoError::from_errno(ESPIPE));
    // A single frame, for magic, shows that the very first read failed and that nothing was parsed
    // before it.
    ASSERT_EQ(failure->error.frames.size(), 1u);
    EXPECT_EQ(failure->error.frames[0].message, "While parsing field 'magic' in DatHeader");
}

// read_header gives the header open reads, or the error open gives for it, and nothing of the
// directory: an archive whose walk fails still has its header read.
TEST(DatDatabaseReadHeader, AgreesWithOpenOnTheHeader) {
    WrittenArchive sound = write_archive({{.id = 1, .bytes = text_bytes("one")}});
    WrittenArchive lost_root = sound;
    // The new root offset, close to 2 GiB, lies far beyond the end of this small archive, so the
    // directory walk fails while every header byte remains readable. The expected header gets the
    // same value, since read_header must report the field as stored.
    lost_root.patch_u32(HEADER_ROOT_OFFSET_POSITION, 0x7FFFFF00);
    lost_root.header.root_offset = 0x7FFFFF00;
    const struct {
        const char* name;
        Bytes image;
        // Kept apart from opens because the two can differ: the archive with the lost root has a
        // header to compare but does not open.
        std::optional<DatHeader> header;  // none: open's header error
        bool opens;
    } cases[] = {
        {"sound", sound.bytes, sound.header, true},
        {"walk fails", lost_root.bytes, lost_root.header, false},
        {"all zero", Bytes(DatHeader::HEADER_OFFSET + DatHeader::SIZE, 0), DatHeader{}, true},
        {"empty", {}, std::nullopt, false},
        {"cut in file_size", Bytes(330, 0), std::nullopt, false},
        {"cut in version_minor", Bytes(398, 0x5A), std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFile file;
        // Only the image bytes matter for writing, so a WrittenArchive with its other members left
        // at their defaults is enough to put any image on disk, the empty one included.
        WrittenArchive{.bytes = c.image}.write_to(file.path());
        const auto header = DatDatabase::read_header(file.path());
        const auto opened = DatDatabase::open(file.path(), {.read_path = ReadPath::Positional});
        EXPECT_EQ(opened.has_value(), c.opens);
        if (c.header) {
            ASSERT_TRUE(header.has_value()) << failure_of(header);
            EXPECT_EQ(*header, *c.header);
            // open has a header to compare only where the walk succeeded too; its expected success
            // was already checked against c.opens.
            if (opened) {
                EXPECT_EQ(opened->header(), *header);
            }
        } else {
            ASSERT_FALSE(header.has_value());
            ASSERT_FALSE(opened.has_value());
            // Both renderings are compared, so the two entry points must agree on the error's
            // debug form, with its context frames, as well as on its message.
            EXPECT_EQ(error::debug_string(header.error()), error::debug_string(opened.error()));
            EXPECT_EQ(error::message(header.error()), error::message(opened.error()));
        }
    }
}

// Covers two different ways to fail: the missing path is refused when it is opened, the directory
// only when it is read. In both, read_header must give the same error as open.
TEST(DatDatabaseReadHeader, FailsToOpenAsOpenDoes) {
    TempDir directory;
    for (const std::filesystem::path& path :
         {std::filesystem::path("no/such/dir/portal.dat"), directory.path()}) {
        SCOPED_TRACE(path.string());
        const auto header = DatDatabase::read_header(path);
        const auto opened = DatDatabase::open(path);
        ASSERT_FALSE(header.has_value());
        ASSERT_FALSE(opened.has_value());
        EXPECT_EQ(error::debug_string(header.error()), error::debug_string(opened.error()));
    }
}

// Pairs a block size with a placement of the blocks, because a chain reader can be right for
// neighbouring blocks and still go wrong when it has to follow scattered ones, or the other way
// round.
struct RoundTripCase {
    std::uint32_t block_size;
    BlockLayout layout;
};

// Builds the same 300 files on each call. The ids rise in steps of 13, which leaves gaps between
// neighbours, and every second file is stored compressed.
std::vector<FileSpec> round_trip_files() {
    std::vector<FileSpec> files;
    for (std::uint32_t i = 0; i < 300; ++i) {
        // The lengths sweep the range below 5000 and wrap: i = 0 gives an empty file, i = 51 gives
        // 4947 bytes and i = 52 gives 44. So the set holds files shorter than one block as well as
        // long chains.
        Bytes content = patterned((i * 97) % 5000, i);
        if (i % 3 == 0) content.insert(content.end(), content.begin(), content.end());  // repeats
        files.push_back({.id = 0x01000000 + i * 13, .bytes = content, .compress = i % 2 == 0});
    }
    return files;
}

// Every file of a multi-level archive comes back as it went in, over block sizes and layouts.
TEST(DatDatabaseGetFile, ReturnsEveryFileAsWritten) {
    const RoundTripCase cases[] = {
        {8, BlockLayout::Scattered},      {64, BlockLayout::Contiguous},
        {64, BlockLayout::Scattered},     {512, BlockLayout::Scattered},
        {1024, BlockLayout::Contiguous},  {1024, BlockLayout::Scattered},
        {4096, BlockLayout::Scattered},
    };
    const std::vector<FileSpec> files = round_trip_files();
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "block_size " << c.block_size);
        // With 7 entries to a leaf and 3 to an inner node, 300 files cannot fit in one node, so
        // lookups have to descend through several levels.
        const WrittenArchive archive =
            write_archive(files, {.block_size = c.block_size, .layout = c.layout,
                                  .tree = {.leaf_entries = 7, .inner_entries = 3}});
        const auto opened = open_written(archive);
        ASSERT_TRUE(opened.has_value()) << failure_of(opened);
        // The count is checked besides the fetches because a directory with surplus entries would
        // still return every file asked for.
        EXPECT_EQ(opened->files().size(), files.size());
        for (const FileSpec& file : files) {
            const auto fetched = opened->get_file(file.id);
            ASSERT_TRUE(fetched.has_value()) << failure_of(fetched);
            EXPECT_EQ(*fetched, file.bytes) << "file " << file.id;
        }
    }
}

// Opening a sound archive, and then a pass over all its files with one budget, read no more
// blocks than the archive holds and one per node or file; the pass gives every file as written.
TEST(DatDatabaseGetFile, APassOverEveryFileOfASoundArchiveFitsOneBudget) {
    const RoundTripCase cases[] = {
        {2, BlockLayout::Contiguous},   {4, BlockLayout::Contiguous},
        {12, BlockLayout::Scattered},   {64, BlockLayout::Contiguous},
        {512, BlockLayout::Scattered},  {1024, BlockLayout::Scattered},
    };
    const std::vector<FileSpec> files = round_trip_files();
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "block_size " << c.block_size);
        const WrittenArchive archive =
            write_archive(files, {.block_size = c.block_size, .layout = c.layout,
                                  .tree = {.leaf_entries = 7, .inner_entries = 3}});
        // The added one covers a last, partly filled block that the division drops: 1000 bytes in
        // blocks of 64 give 15 + 1 = 16.
        const std::uint64_t archive_blocks = archive.bytes.size() / c.block_size + 1;
        // The counter belongs to the thread and keeps running across tests, so only the difference
        // between two readings on the same thread means anything.
        const std::uint64_t before_open = blocks_read_on_this_thread();
        const auto opened = open_written(archive);
        ASSERT_TRUE(opened.has_value()) << failure_of(opened);
        EXPECT_LE(blocks_read_on_this_thread() - before_open,
                  archive_blocks + archive.nodes.size());

        BlockBudget budget = opened->whole_pass_budget();
        // The budget is the blocks of the archive plus one for each file. A chain reader that read
        // more than one block too many per file would run out before the pass ends, and get_file
        // would then fail.
        EXPECT_EQ(budget.total(), archive_blocks + files.size());
        const std::uint64_t before_pass = blocks_read_on_this_thread();
        for (const FileSpec& file : files) {
            const auto fetched = opened->get_file(file.id, budget);
            ASSERT_TRUE(fetched.has_value()) << failure_of(fetched);
            EXPECT_EQ(*fetched, file.bytes) << "file " << file.id;
        }
        const std::uint64_t read = blocks_read_on_this_thread() - before_pass;
        // What is left must match the blocks really read, to the block: reading without paying
        // would leave too much, and paying for unread blocks without getting them back too little.
        EXPECT_EQ(budget.remaining(), budget.total() - read);
    }
}

// Files 1 to 3 hold the same compressed stream and differ only in their flags, so whether the
// stream or the original text comes back depends on the flags and not on how the bytes look.
TEST(DatDatabaseGetFile, OnlyBitZeroMeansCompressed) {
    const Bytes content = text_bytes("abcabcabcabcabcabc");
    const Bytes stream = compress_lrs(content);
    const WrittenArchive archive = write_archive({
        {.id = 1, .bytes = stream},                                  // looks compressed, is not
        {.id = 2, .bytes = stream, .bit_flags = 0xFFFFFFFE},         // every other bit set
        {.id = 3, .bytes = stream, .bit_flags = DatFileEntry::COMPRESSED | 0x100},
        {.id = 4, .bytes = content, .compress = true},
    });
    const auto opened = open_written(archive);
    ASSERT_TRUE(opened.has_value()) << failure_of(opened);
    EXPECT_EQ(opened->get_file(1), stream);
    // 0xFFFFFFFE sets every bit but the lowest, so a test for "flags not zero" would wrongly
    // decompress this file.
    EXPECT_EQ(opened->get_file(2), stream);
    // Bit 0 is set together with 0x100, so comparing the flags for equality with COMPRESSED would
    // wrongly return the stream.
    EXPECT_EQ(opened->get_file(3), content);
    EXPECT_EQ(opened->get_file(4), content);
}

TEST(DatDatabaseGetFile, FetchingTwiceGivesEqualIndependentBytes) {
    const auto opened = open_written(write_archive({{.id = 9, .bytes = patterned(3000, 9)}}));
    ASSERT_TRUE(opened.has_value());
    auto first = opened->get_file(9);
    const auto second = opened->get_file(9);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(*first, *second);
    (*first)[0] ^= 0xFF;
    // One byte of the first result has just been flipped. If results shared storage with each
    // other or with the archive, the flip would show up in second or in this new fetch.
    EXPECT_EQ(opened->get_file(9), *second);
}

TEST(DatDatabaseGetFile, AFailedFetchLeavesTheArchiveUsable) {
    const auto opened = open_written(write_archive({{.id = 5, .bytes = text_bytes("five")}}));
    ASSERT_TRUE(opened.has_value());
    // The id is not in the archive, so the lookup fails; the fetch after it uses the same object
    // and must not be affected.
    EXPECT_FALSE(opened->get_file(6).has_value());
    EXPECT_EQ(opened->get_file(5), text_bytes("five"));
}

TEST(DatDatabaseGetFile, SeveralThreadsFetchFromOneArchive) {
    std::vector<FileSpec> files;
    for (std::uint32_t i = 0; i < 400; ++i) {
        // * and % bind equally and group from the left, so the length is 100 + ((i * 31) % 4000).
        // It runs from 100 at i = 0 to 4099 at i = 129, and no file is empty.
        files.push_back(
            {.id = i + 1, .bytes = patterned(100 + i * 31 % 4000, i), .compress = i % 2 == 1});
    }
    const auto opened = open_written(
        write_archive(files, {.block_size = 256, .layout = BlockLayout::Scattered}));
    ASSERT_TRUE(opened.has_value()) << failure_of(opened);
    const DatDatabase& shared = *opened;

    // Each thread counts in its own slot, so the counters need no lock; they are read only after
    // all threads are joined.
    std::vector<std::size_t> mismatches(4, 0);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < mismatches.size(); ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 5; ++round) {
                for (std::size_t k = 0; k < files.size(); ++k) {
                    // The threads start 97 files apart, at 0, 97, 194 and 291, and wrap at 400.
                    // They tend to be in different files at the same moment, yet each still visits
                    // every file in each round.
                    const FileSpec& file = files[(k + t * 97) % files.size()];
                    const auto fetched = shared.get_file(file.id);
                    if (!fetched || *fetched != file.bytes) ++mismatches[t];
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(mismatches, std::vector<std::size_t>(4, 0));
}

// One pass over every file, the threads taking turns through the ids and one budget between them:
// each block read is paid for once, and what a thread takes for a chain and does not read goes
// back.
TEST(DatDatabaseGetFile, SeveralThreadsShareOneBudget) {
    std::vector<FileSpec> files;
    for (std::uint32_t i = 0; i < 400; ++i) {
        files.push_back(
            {.id = i + 1, .bytes = patterned(100 + i * 31 % 4000, i), .compress = i % 2 == 1});
    }
    WrittenArchive archive =
        write_archive(files, {.block_size = 256, .layout = BlockLayout::Scattered});
    // Some chains end early in a block whose rest is contiguous, so they read less than they take.
    for (std::size_t i = 0; i < archive.files.size(); i += 3) {
        // The same index is used for the written files and the specs, so this relies on both lists
        // being in the same order.
        const WrittenFile& file = archive.files[i];
        // A file of one block has no later block to cut off, so its chain and its expected content
        // stay as they are.
        if (file.blocks.size() > 1) {
            archive.set_next_block(file.blocks, 0, 0);
            // Empty bytes mark a file whose content is no longer compared, although its fetch must
            // still succeed. The mark is unambiguous because every file starts with at least 100
            // bytes.
            files[i].bytes.clear();
        }
    }
    const auto opened = open_written(archive);
    ASSERT_TRUE(opened.has_value()) << failure_of(opened);
    const DatDatabase& shared = *opened;
    // This budget pays for one pass over the archive, which is why the threads below divide the
    // files and do not each fetch all of them.
    BlockBudget budget = shared.whole_pass_budget();

    constexpr std::size_t THREADS = 4;
    std::vector<std::size_t> mismatches(THREADS, 0);
    std::vector<std::uint64_t> blocks_read(THREADS, 0);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < THREADS; ++t) {
        threads.emplace_back([&, t] {
            // The block counter is kept per thread, so both readings have to be taken inside the
            // worker; the main thread would not see these reads.
            const std::uint64_t before = blocks_read_on_this_thread();
            // Thread t takes files t, t + 4, t + 8 and so on, 100 of the 400 each, so every file
            // is fetched exactly once and neighbouring files fall to different threads.
            for (std::size_t k = t; k < files.size(); k += THREADS) {
                const auto fetched = shared.get_file(files[k].id, budget);
                if (!fetched || (!files[k].bytes.empty() && *fetched != files[k].bytes)) {
                    ++mismatches[t];
                }
            }
            blocks_read[t] = blocks_read_on_this_thread() - before;
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(mismatches, std::vector<std::size_t>(THREADS, 0));
    std::uint64_t read = 0;
    for (const std::uint64_t blocks : blocks_read) read += blocks;
    // Checked only after the joins, when no thread still holds blocks it has taken and not yet
    // given back. The sum over the threads must then account for everything the budget lost.
    EXPECT_EQ(budget.remaining(), budget.total() - read);
}

// Archives made by independent code open, and their motion table fetches and parses.
TEST(DatDatabaseSamples, OpenAndFetchTheHumanMotionTable) {
    const std::filesystem::path samples = MARROWVALE_SAMPLES_DIR;
    // The samples are optional, so a missing directory skips the test and does not fail it.
    if (!marrowvale_common::entry_exists(samples)) GTEST_SKIP() << "no samples at " << samples;
    std::size_t seen = 0;
    for (const auto& item : std::filesystem::directory_iterator(samples)) {
        if (item.path().extension() != ".dat") continue;
        ++seen;
        SCOPED_TRACE(item.path().string());
        const auto opened = DatDatabase::open(item.path());
        ASSERT_TRUE(opened.has_value()) << failure_of(opened);
        auto fetched = opened->get_file(0x09000001);
        ASSERT_TRUE(fetched.has_value()) << failure_of(fetched);
        ByteCursor cursor(std::move(*fetched));
        const auto table = file_type::motion_table::MotionTable::read(cursor);
        EXPECT_TRUE(table.has_value()) << (table ? "" : to_string(table.error()));
    }
    // Without this, a directory that holds no .dat file would count as a pass although nothing was
    // opened.
    if (seen == 0) GTEST_SKIP() << "no .dat samples in " << samples;
}

// An archive opened over the caller's descriptor reads the file the caller opened, whatever its
// path names later, and leaves the descriptor the caller's to use and close.
TEST(OpenDescriptor, ReadsTheFileOpenedAndLeavesTheDescriptorToTheCaller) {
    TempFile file;
    const WrittenArchive first = write_archive({{.id = 0x0A000001, .bytes = text_bytes("first")}});
    first.write_to(file.path());
    const int descriptor = ::open(file.path().c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    ASSERT_GE(descriptor, 0);
    // The path now names another archive.
    std::filesystem::remove(file.path());
    write_archive({{.id = 0x0A000002, .bytes = text_bytes("second")}}).write_to(file.path());
    // Both read paths run over the same descriptor, so the second round also shows that the first
    // one left it usable.
    for (const ReadPath read_path : {ReadPath::Positional, ReadPath::Mapped}) {
        const auto header = DatDatabase::read_header_descriptor(descriptor, file.path());
        ASSERT_TRUE(header.has_value()) << failure_of(header);
        EXPECT_EQ(*header, first.header);
        {
            // The inner scope destroys the database before the descriptor is checked, since
            // closing it by mistake would most likely happen in the destructor.
            const auto opened =
                DatDatabase::open_descriptor(descriptor, file.path(), {.read_path = read_path});
            ASSERT_TRUE(opened.has_value()) << failure_of(opened);
            EXPECT_EQ(opened->length(), first.bytes.size());
            EXPECT_EQ(opened->get_file(0x0A000001), text_bytes("first"));
            // This id exists only in the archive that now has the path, so finding it would mean
            // that the path had been opened again.
            EXPECT_EQ(opened->files().find(0x0A000002), nullptr);
        }
        // F_GETFD touches neither the file nor its offset and fails with -1 only when the
        // descriptor is no longer open.
        EXPECT_NE(::fcntl(descriptor, F_GETFD), -1) << "the caller's descriptor was closed";
    }
    ::close(descriptor);
}

// With a descriptor of -1 there is no file to describe, so the path passed beside it is what lets
// the error say which archive was meant. It is reported as given and need not exist.
TEST(OpenDescriptor, ADescriptorThatIsNotOpenFailsNamingThePath) {
    const auto opened = DatDatabase::open_descriptor(-1, "named.dat");
    ASSERT_FALSE(opened.has_value());
    const auto* path_error = std::get_if<error::PathError>(&opened.error().value());
    ASSERT_NE(path_error, nullptr) << failure_of(opened);
    EXPECT_EQ(path_error->path, "named.dat");
    EXPECT_FALSE(DatDatabase::read_header_descriptor(-1, "named.dat").has_value());
}

}  // namespace
}  // namespace marrowvale_dat::testing
