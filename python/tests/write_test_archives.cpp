// SPDX-License-Identifier: MIT
// Writes the archives the Python package's tests open, made by our own writer, into one folder:
//
//   write_test_archives FOLDER
//
// sound.dat     files of every kind: stored over several blocks, compressed, a compressed stream
//               that ends early, empty, text, two motion tables (the human-like one, and a small
//               one holding NaN and infinite floats)
// damaged.dat   sound.dat's files and three damaged ones: a chain that starts past the end, a
//               motion table cut after 10 bytes, one cut inside a velocity
// sharing.dat   sound.dat's files, an alias of the stored file and a file overlapping it
// shadowed.dat  one id listed twice: in the root node and again in its child
// overfull.dat  a root node that announces 62 entries
// lost_node.dat a root whose only child lies past the end of the archive
// shared_node.dat six files two a node, the root's chain running on into its first child's first
//               block: a directory node that overlaps another
// empty.dat     no file at all
// long_run.dat  TEXT_ID, and a file of 64 MiB of one byte compressed into 8 MB
//
// The ids are fixed here and named again in python/tests/fixture_ids.py.

#include <marrowvale_sample_archive/sample_archive.hpp>
#include <marrowvale_test_support/archive_writer.hpp>
#include <marrowvale_test_support/lrs_compressor.hpp>
#include <marrowvale_test_support/motion_table_writer.hpp>

#include <fmt/format.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <limits>
#include <string_view>
#include <vector>

namespace {

using marrowvale_dat::DatFileEntry;
using marrowvale_test_support::ArchiveOptions;
using marrowvale_test_support::ArchiveWriter;
using marrowvale_test_support::BlockLayout;
using marrowvale_test_support::FileSpec;
using marrowvale_test_support::LrsStreamBuilder;
using marrowvale_test_support::MotionTableBytes;
using marrowvale_test_support::NodeRef;
using marrowvale_test_support::RawWord;
using marrowvale_test_support::TreeShape;
using marrowvale_test_support::WrittenArchive;
namespace motion_table = marrowvale_dat::file_type::motion_table;

constexpr std::uint32_t STORED_ID = 0x01000001;            // 3,000 bytes over several blocks
constexpr std::uint32_t COMPRESSED_ID = 0x01000002;        // compressed text
constexpr std::uint32_t SHORT_STREAM_ID = 0x03000001;      // declares 1,000 bytes, yields 6
constexpr std::uint32_t HUMAN_TABLE_ID = 0x09000001;       // compressed
constexpr std::uint32_t ODD_FLOATS_TABLE_ID = 0x09000002;  // NaN and infinities, stored
constexpr std::uint32_t TEXT_ID = 0x0A000001;
constexpr std::uint32_t EMPTY_ID = 0x0D000003;
constexpr std::uint32_t LOST_CHAIN_ID = 0x02000001;
constexpr std::uint32_t CUT_TABLE_ID = 0x09000003;
constexpr std::uint32_t CUT_VELOCITY_ID = 0x09000004;
constexpr std::uint32_t ALIAS_ID = 0x01000003;
constexpr std::uint32_t OVERLAP_ID = 0x01000004;
constexpr std::uint32_t PAST_THE_END = 0x7FFFFF00;
constexpr std::uint32_t LONG_RUN_ID = 0x0A000002;
constexpr std::uint32_t LONG_RUN_LENGTH = 64u << 20;

std::vector<std::uint8_t> text_bytes(std::string_view text) { return {text.begin(), text.end()}; }

std::vector<std::uint8_t> binary_bytes(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
    return bytes;
}

motion_table::MotionData walk_record() {
    motion_table::MotionData walk;
    walk.anims = {{0x03000010, 0, 20, 30.0f}};
    walk.velocity = motion_table::Vector3{0.0f, 1.5f, 0.0f};
    walk.flags = motion_table::VELOCITY_PRESENT;
    return walk;
}

// Floats that JSON cannot hold, where the tool writes them as strings.
motion_table::MotionTable odd_floats_table() {
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    motion_table::MotionTable table;
    table.id = ODD_FLOATS_TABLE_ID;
    table.default_style = 0x8000003C;
    table.style_defaults = {{0x8000003C, 0x41000003}, {0x80000999, 0x00000007}};
    motion_table::MotionData odd;
    odd.anims = {{0x03000011, -5, 7, nan}, {0x03000012, 0, 1, 0.1f}};
    odd.velocity = motion_table::Vector3{inf, -0.0f, 1e-5f};
    odd.omega = motion_table::Vector3{-inf, nan, 3.25f};
    odd.flags = motion_table::VELOCITY_PRESENT | motion_table::OMEGA_PRESENT;
    odd.bitfield = 0xFF;
    table.cycles = {{0x003C0003, {}}, {0x003C0005, walk_record()}};
    table.modifiers = {{0x003C0012, odd}};
    table.links = {{0x003C0003, {{0x00000005, walk_record()}, {0x00000003, odd}}},
                   {0x003D0001, {}}};
    return table;
}

std::vector<FileSpec> sound_files() {
    std::string repeated;
    for (int i = 0; i < 40; ++i) repeated += "the same words over and over, line after line\n";
    return {
        {.id = STORED_ID, .bytes = binary_bytes(3000), .timestamp = 1600000000, .version = 3},
        {.id = COMPRESSED_ID, .bytes = text_bytes(repeated), .compress = true, .version = 1},
        {.id = SHORT_STREAM_ID,
         .bytes = LrsStreamBuilder().literals("abc").backref(3, 3).bytes(1000),
         .bit_flags = DatFileEntry::COMPRESSED},
        {.id = HUMAN_TABLE_ID,
         .bytes = marrowvale_test_support::serialize_motion_table(
             marrowvale_sample_archive::human_like_motion_table()),
         .compress = true},
        {.id = ODD_FLOATS_TABLE_ID,
         .bytes = marrowvale_test_support::serialize_motion_table(odd_floats_table()),
         .bit_flags = 0x40},
        {.id = TEXT_ID,
         .bytes = text_bytes("hello, archive\n"),
         .timestamp = 0xFFFFFFFF,
         .version = 0xFFFFFFFF},
        {.id = EMPTY_ID},
    };
}

// Two entries a node, blocks scattered: a directory several levels deep even for a few files.
WrittenArchive written(const std::vector<FileSpec>& specs) {
    ArchiveOptions options;
    options.layout = BlockLayout::Scattered;
    options.tree = TreeShape{2, 2};
    return marrowvale_test_support::write_archive(specs, options);
}

WrittenArchive damaged_archive() {
    std::vector<FileSpec> specs = sound_files();
    specs.push_back({.id = LOST_CHAIN_ID,
                     .bytes = LrsStreamBuilder().literals("damaged").bytes(7),
                     .bit_flags = DatFileEntry::COMPRESSED,
                     .entry_offset = PAST_THE_END});
    const std::vector<std::uint8_t> table =
        marrowvale_test_support::serialize_motion_table(odd_floats_table());
    specs.push_back({.id = CUT_TABLE_ID, .bytes = {table.begin(), table.begin() + 10}});
    // id, default style, no style defaults, one cycle: key, header, padding, one animation, and
    // 7 bytes of its velocity, inside its 'y'.
    MotionTableBytes cut;
    cut.u32(CUT_VELOCITY_ID).u32(0x8000003C).count(0).map_count(1).u32(0x003C0005);
    cut.record(walk_record());
    specs.push_back({.id = CUT_VELOCITY_ID, .bytes = cut.cut(cut.size() - 5)});
    return written(specs);
}

WrittenArchive sharing_archive() {
    // Written once to learn where the stored file's blocks lie, then again with the entries
    // pointing there: the layout does not depend on what the entries say.
    const auto with_entries = [](const marrowvale_test_support::WrittenFile* stored) {
        std::vector<FileSpec> specs = sound_files();
        specs.push_back({.id = ALIAS_ID, .bytes = text_bytes("alias")});
        specs.push_back({.id = OVERLAP_ID, .bytes = text_bytes("overlap")});
        if (stored != nullptr) {
            specs[specs.size() - 2].entry_offset = stored->entry.offset;
            specs[specs.size() - 2].entry_size = stored->entry.size;
            specs.back().entry_offset = stored->blocks[1];
            specs.back().entry_size = 1500;
        }
        return written(specs);
    };
    const WrittenArchive first = with_entries(nullptr);
    return with_entries(&first.files.front());
}

WrittenArchive shadowed_archive() {
    ArchiveWriter writer;
    const auto first = writer.add_file({.id = TEXT_ID, .bytes = text_bytes("first")});
    const auto other = writer.add_file({.id = STORED_ID, .bytes = binary_bytes(100)});
    const auto second = writer.add_file({.id = TEXT_ID, .bytes = text_bytes("second")});
    const NodeRef root = writer.add_node();
    const NodeRef child = writer.add_node();
    writer.node(root).entries = {first, other};
    writer.node(root).branches[0] = child;
    writer.node(child).entries = {second};
    return writer.write();
}

WrittenArchive overfull_archive() {
    WrittenArchive archive = written({{.id = TEXT_ID, .bytes = text_bytes("kept")}});
    archive.set_node_count(archive.root, 62);
    return archive;
}

WrittenArchive lost_node_archive() {
    ArchiveWriter writer;
    const auto kept = writer.add_file({.id = TEXT_ID, .bytes = text_bytes("kept")});
    const NodeRef root = writer.add_node();
    writer.node(root).entries = {kept};
    writer.node(root).branches[0] = RawWord{PAST_THE_END};
    return writer.write();
}

WrittenArchive shared_node_archive() {
    std::vector<FileSpec> specs;
    for (std::uint32_t id = 1; id <= 6; ++id) {
        specs.push_back({.id = 0x0A000000 + id, .bytes = binary_bytes(900)});
    }
    WrittenArchive archive = marrowvale_test_support::write_archive(specs, {.tree = {2, 2}});
    const marrowvale_test_support::WrittenNode& root = archive.nodes[archive.root];
    archive.set_next_block(root.blocks, 0, root.branches[0]);
    return archive;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: write_test_archives FOLDER\n", stderr);
        return 2;
    }
    try {
        const std::filesystem::path folder = argv[1];
        std::filesystem::create_directories(folder);
        written(sound_files()).write_to(folder / "sound.dat");
        damaged_archive().write_to(folder / "damaged.dat");
        sharing_archive().write_to(folder / "sharing.dat");
        shadowed_archive().write_to(folder / "shadowed.dat");
        overfull_archive().write_to(folder / "overfull.dat");
        lost_node_archive().write_to(folder / "lost_node.dat");
        shared_node_archive().write_to(folder / "shared_node.dat");
        written({}).write_to(folder / "empty.dat");
        written({{.id = TEXT_ID, .bytes = text_bytes("kept")},
                 {.id = LONG_RUN_ID,
                  .bytes = marrowvale_test_support::long_run_lrs(LONG_RUN_LENGTH, 'a'),
                  .bit_flags = marrowvale_dat::DatFileEntry::COMPRESSED}})
            .write_to(folder / "long_run.dat");
    } catch (const std::exception& failure) {
        fmt::print(stderr, "write_test_archives: {}\n", failure.what());
        return 1;
    }
    return 0;
}
