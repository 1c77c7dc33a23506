// SPDX-License-Identifier: MIT
#include "tool_archives.hpp"

#include <marrowvale_sample_archive/sample_archive.hpp>
#include <marrowvale_test_support/lrs_compressor.hpp>
#include <marrowvale_test_support/motion_table_writer.hpp>
#include <marrowvale_test_support/reference_lrs_decoder.hpp>

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace marrowvale_tool_test {

namespace {

using marrowvale_dat::DatFileEntry;
using marrowvale_test_support::ArchiveOptions;
using marrowvale_test_support::BlockLayout;
using marrowvale_test_support::LrsStreamBuilder;
using marrowvale_test_support::MotionTableBytes;
using marrowvale_test_support::TreeShape;
namespace motion_table = marrowvale_dat::file_type::motion_table;

// Builds the archives for the tests: a list of FileSpec goes through the archive writer, the
// resulting bytes go to a temporary file, and ToolArchive keeps file, written form and specs
// together. The damaged and sharing archives append to the list of sound_files, so a change to
// that list shifts the counts and messages the tests expect. content, ids and entry answer from
// what is kept in memory and do not read the file back. A later change to `written` reaches the
// program only after another write_to.
std::vector<std::uint8_t> text_bytes(std::string_view text) { return {text.begin(), text.end()}; }

std::vector<std::uint8_t> binary_bytes(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    // The second term keeps the pattern from repeating every 256 bytes: byte 0 is 0, byte 256 is
    // 1. Blocks read in the wrong order therefore give different content.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
    return bytes;
}

// The binary file has to stay first, because sharing_archive and the verify tests take
// files.front() for it.
std::vector<FileSpec> sound_files() {
    std::string repeated;
    for (int i = 0; i < 40; ++i) repeated += "the same words over and over, line after line\n";
    // `compress` hands over plain bytes for the writer to compress, while the COMPRESSED flag
    // marks bytes that are a finished stream already. The short stream is of the second kind:
    // "abc" and a copy of those 3 bytes make 6, against a declared 1,000.
    return {
        {.id = BINARY_ID, .bytes = binary_bytes(3000), .timestamp = 1600000000, .version = 3},
        {.id = COMPRESSED_ID,
         .bytes = text_bytes(repeated),
         .compress = true,
         .timestamp = 1600000001,
         .version = 1},
        {.id = SHORT_STREAM_ID,
         .bytes = LrsStreamBuilder().literals("abc").backref(3, 3).bytes(1000),
         .bit_flags = DatFileEntry::COMPRESSED,
         .timestamp = 7,
         .version = 2},
        {.id = HUMAN_TABLE_ID,
         .bytes = marrowvale_test_support::serialize_motion_table(
             marrowvale_sample_archive::human_like_motion_table()),
         .compress = true,
         .timestamp = 1600000002,
         .version = 9},
        {.id = CREATURE_TABLE_ID,
         .bytes = marrowvale_test_support::serialize_motion_table(creature_table()),
         .bit_flags = 0x40,
         .timestamp = 1600000003,
         .version = 4},
        {.id = TEXT_ID,
         .bytes = text_bytes("hello, archive\n"),
         .timestamp = 0xFFFFFFFF,
         .version = 0xFFFFFFFF},
        {.id = EMPTY_ID},
    };
}

ToolArchive written(const std::vector<FileSpec>& specs) {
    ArchiveOptions options;
    options.layout = BlockLayout::Scattered;
    // Two entries a node: a directory several levels deep even for a few files.
    options.tree = TreeShape{2, 2};
    ToolArchive archive{std::make_unique<marrowvale_test_support::TempFile>(),
                        marrowvale_test_support::write_archive(specs, options), specs};
    archive.written.write_to(archive.file->path());
    return archive;
}

}  // namespace

// damaged_archive serializes this table and also takes its second cycle to build a cut one, so a
// change to `walk` moves the offset and the size that the verify tests expect in their messages.
motion_table::MotionTable creature_table() {
    motion_table::MotionTable table;
    table.id = CREATURE_TABLE_ID;
    table.default_style = 0x8000003C;
    table.style_defaults = {{0x8000003C, 0x41000003}};
    motion_table::MotionData walk;
    walk.anims = {{0x03000010, 0, 20, 30.0f}};
    walk.velocity = motion_table::Vector3{0.0f, 1.5f, 0.0f};
    walk.flags = motion_table::VELOCITY_PRESENT;
    table.cycles = {{0x003C0003, {}}, {0x003C0005, walk}};
    table.links = {{0x003C0003, {{0x00000005, walk}}}};
    return table;
}

ToolArchive sound_archive() { return written(sound_files()); }

ToolArchive damaged_archive() {
    std::vector<FileSpec> specs = sound_files();
    // The stream itself is well formed, with 7 literals and a declared length of 7; the damage
    // lies only in the entry's offset.
    specs.push_back({.id = LOST_CHAIN_ID,
                     .bytes = LrsStreamBuilder().literals("damaged").bytes(7),
                     .bit_flags = DatFileEntry::COMPRESSED,
                     .entry_offset = LOST_CHAIN_OFFSET});
    const std::vector<std::uint8_t> table =
        marrowvale_test_support::serialize_motion_table(creature_table());
    // Two 4-byte values fill the first 8 bytes, and the third, at offset 0x8, finds only 2 of the
    // 4 it needs.
    specs.push_back({.id = CUT_TABLE_ID, .bytes = {table.begin(), table.begin() + 10}});
    // id, default style, one style default, the cycle count; the first cycle (key 0x003C0003)
    // has no velocity, so the cut falls in the second: key, header, padding, one animation, and
    // 7 bytes of its velocity, inside its 'y'.
    MotionTableBytes cut;
    cut.u32(CUT_VELOCITY_ID).u32(0x8000003C).count(0).map_count(1).u32(0x003C0005);
    motion_table::MotionData walk = creature_table().cycles.at(0x003C0005);
    cut.record(walk);
    // The full record ends at 52 bytes with the 12 of the velocity, so 47 remain. 'x' at 0x28 is
    // whole, while 'y' at 0x2C would need bytes 44 to 47 and the last one present is 46.
    specs.push_back({.id = CUT_VELOCITY_ID, .bytes = cut.cut(cut.size() - 5)});
    ToolArchive archive = written(std::move(specs));
    // The lost chain is only lost while the archive ends before its offset.
    if (archive.written.bytes.size() >= LOST_CHAIN_OFFSET) throw std::logic_error("too large");
    return archive;
}

ToolArchive sharing_archive() {
    // The layout does not depend on what the entries say: written once to learn where the
    // binary file's blocks lie, then again with the entries pointing there.
    const auto with_entries = [](const marrowvale_test_support::WrittenFile* binary) {
        std::vector<FileSpec> specs = sound_files();
        specs.push_back({.id = ALIAS_ID, .bytes = text_bytes("alias")});
        specs.push_back({.id = OVERLAP_ID, .bytes = text_bytes("overlap")});
        // Null on the first pass, when the real offsets are not known yet. Both passes add the
        // same files with the same bytes, or the blocks would land elsewhere the second time.
        if (binary != nullptr) {
            specs[specs.size() - 2].entry_offset = binary->entry.offset;
            specs[specs.size() - 2].entry_size = binary->entry.size;
            specs.back().entry_offset = binary->blocks[1];
            // More than one block holds, so the chain runs on from the binary file's second block
            // into its third.
            specs.back().entry_size = 1500;
        }
        return written(std::move(specs));
    };
    const ToolArchive first = with_entries(nullptr);
    // The pointer leads into `first`, which must live until this call returns.
    return with_entries(&first.written.files.front());
}

ToolArchive empty_archive() { return written({}); }

ToolArchive archive_of_files(std::vector<FileSpec> specs) { return written(std::move(specs)); }

ToolArchive sample_archive(std::uint32_t file_count) {
    // The fixed seed gives the same archive on every run, and the same options go to both calls
    // below so that the specs describe the files in the bytes.
    const marrowvale_sample_archive::SampleOptions options{.file_count = file_count, .seed = 7};
    ToolArchive archive{std::make_unique<marrowvale_test_support::TempFile>(),
                        marrowvale_sample_archive::build_sample_archive(options),
                        marrowvale_sample_archive::sample_files(options)};
    archive.written.write_to(archive.file->path());
    return archive;
}

ToolArchive archive_of_bytes(std::vector<std::uint8_t> bytes) {
    // There are no specs and no written files, so ids is empty and content and entry throw for
    // whatever id they are asked.
    ToolArchive archive{std::make_unique<marrowvale_test_support::TempFile>(), {}, {}};
    archive.written.bytes = std::move(bytes);
    archive.written.write_to(archive.file->path());
    return archive;
}

std::vector<std::uint8_t> ToolArchive::content(std::uint32_t id, bool raw) const {
    const auto spec = std::ranges::find(specs, id, &FileSpec::id);
    if (spec == specs.end()) throw std::out_of_range("no such file in the test archive");
    // Here the spec holds the plain bytes and the stored form is made by compressing them again.
    // For a spec flagged COMPRESSED it is the other way round: its bytes are the stored form, and
    // the reference decoder makes the plain one.
    if (spec->compress) {
        return raw ? marrowvale_test_support::compress_lrs(spec->bytes) : spec->bytes;
    }
    if ((spec->bit_flags & DatFileEntry::COMPRESSED) != 0 && !raw) {
        return marrowvale_test_support::reference_decompress_lrs(spec->bytes);
    }
    return spec->bytes;
}

std::vector<std::uint32_t> ToolArchive::ids() const {
    std::vector<std::uint32_t> ids;
    ids.reserve(specs.size());
    for (const FileSpec& spec : specs) ids.push_back(spec.id);
    std::ranges::sort(ids);
    return ids;
}

// The reference points into written.files; copy the entry if the archive may change or go away
// first.
const DatFileEntry& ToolArchive::entry(std::uint32_t id) const {
    const auto found = std::ranges::find(
        written.files, id, [](const auto& written_file) { return written_file.entry.id; });
    if (found == written.files.end()) throw std::out_of_range("no such file in the test archive");
    return found->entry;
}

}  // namespace marrowvale_tool_test
