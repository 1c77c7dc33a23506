// SPDX-License-Identifier: MIT
// An archive over memory is the same reader over the same bytes: opened from memory, every
// archive, sound or damaged, gives what it gives opened from a file, file for file and error for
// error.

#include "archive_fixture.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

namespace marrowvale_dat::testing {
namespace {

using namespace marrowvale_test_support;

// Everything an open archive shows: its header and directory, each file as fetched, its length and
// as read into a buffer, and a pass over all of them; or the failure of the open.
struct Seen {
    // Left empty by a successful open, so comparing it also compares whether the two opens
    // succeeded.
    std::string failure;  // debug form and message, when the open failed
    // Value-initialized, so that after two failed opens the headers can still be compared and are
    // equal.
    DatHeader header{};
    std::vector<DatFileEntry> entries;
    std::vector<DatFileEntry> shadowed;
    DirectoryShape shape;
    std::vector<NodeRun> node_runs;
    std::vector<std::string> files;  // one line per file: its fetch, length and buffered read
    // A file that could not be fetched leaves an empty element, which keeps the indexes in step
    // with entries.
    std::vector<Bytes> bytes;        // of each file fetched
    std::vector<std::string> pass;   // the pass's outcome of each file, and its totals
};

std::string outcome_of(const DatError& error) {
    return error::debug_string(error) + " / " + error::message(error);
}

// Only success or the error's text; the value itself is dropped here and has to be compared
// elsewhere.
template <class T>
std::string outcome_of(const std::expected<T, DatError>& result) {
    if (result) return "ok";
    return outcome_of(result.error());
}

// What is gathered is copied out, because the database may be a temporary that ends with the
// calling expression. After a failed open only the failure is filled in and the rest keeps its
// defaults.
Seen seen(const std::expected<DatDatabase, DatError>& opened) {
    Seen out;
    if (!opened) {
        out.failure = outcome_of(opened.error());
        return out;
    }
    const DatDatabase& database = *opened;
    out.header = database.header();
    out.entries.assign(database.files().begin(), database.files().end());
    out.shadowed = database.shadowed();
    out.shape = database.directory_shape();
    out.node_runs = database.node_runs();
    for (const DatFileEntry& entry : out.entries) {
        const auto fetched = database.get_file(entry.id);
        const auto length = database.file_length(entry.id);
        // The stored length can be damaged, so it sizes the buffer only below 1 MiB. The case with
        // a size of 0xFFFF'FFF0 would otherwise ask for almost 4 GiB; it gets 16 bytes, and
        // whatever the read then reports is recorded.
        Bytes buffer(length && *length < (1u << 20) ? *length : 16);
        const auto written = database.read_file(entry.id, buffer);
        out.files.push_back(
            fmt::format("{:08X}: fetch {}, length {}, read {}", entry.id, outcome_of(fetched),
                        length ? fmt::format("{}", *length) : outcome_of(length),
                        written ? fmt::format("{}", *written) : outcome_of(written)));
        out.bytes.push_back(fetched ? *fetched : Bytes{});
    }
    // Lines are added in the order the pass visits the files, so comparing two passes compares
    // that order too. Only the length of the contents is noted here.
    const auto totals = database.pass(out.entries, [&](const PassFile& file) {
        out.pass.push_back(fmt::format("{:08X}: {} {} bytes{}", file.entry->id,
                                       static_cast<int>(file.outcome), file.bytes.size(),
                                       file.error != nullptr ? " " + outcome_of(*file.error) : ""));
    });
    out.pass.push_back(totals
                           ? fmt::format("{} read, {} aliases, {} refused, {} failed", totals->read,
                                         totals->aliases, totals->refused, totals->failed)
                           : outcome_of(totals));
    return out;
}

// Stream buffer iterators take the bytes as they are, without skipping whitespace. A file that
// cannot be opened gives an empty result, not an error.
Bytes file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Forty files of 200 to 5309 bytes, every third one compressed beginning with the first. The ids
// go up in steps of 7, so the second file has id 0x0100'0007, which the case of a repeated id uses
// again.
std::vector<FileSpec> mixed_files() {
    std::vector<FileSpec> files;
    for (std::uint32_t i = 0; i < 40; ++i) {
        files.push_back({.id = 0x0100'0000 + i * 7,
                         .bytes = patterned(200 + 131 * i, i),
                         .compress = i % 3 == 0});
    }
    return files;
}

// A root, its child and its grandchild; the grandchild leads back to the root.
Bytes directory_loop() {
    ArchiveWriter writer;
    // All three nodes are added before any is linked, since the link back needs the root's
    // reference and the others need those of later nodes.
    const NodeRef root = writer.add_node({.entries = {DatFileEntry{.id = 1}}});
    const NodeRef child = writer.add_node({.entries = {DatFileEntry{.id = 2}}});
    const NodeRef grandchild = writer.add_node({.entries = {DatFileEntry{.id = 3}}});
    writer.node(root).branches[0] = child;
    writer.node(child).branches[0] = grandchild;
    writer.node(grandchild).branches[0] = root;
    return writer.write().bytes;
}

struct MemoryCase {
    std::string name;
    // Called only when the case's turn comes, so the images are not all in memory together.
    std::function<Bytes()> image;
    bool opens;
    // Compared both ways: true demands at least one failed fetch, false demands none.
    bool files_fail = false;  // some of its files cannot be read
};

TEST(DatDatabaseOpenMemory, GivesWhatTheSameBytesGiveFromAFile) {
    std::vector<MemoryCase> cases = {
        {"mixed stored and compressed files", [] { return write_archive(mixed_files()).bytes; },
         true},
        {"small scattered blocks",
         [] {
             return write_archive(mixed_files(),
                                  {.block_size = 64, .layout = BlockLayout::Scattered})
                 .bytes;
         },
         true},
        {"blocks of 4 bytes, each chain one block",
         [] { return write_archive(mixed_files(), {.block_size = 4}).bytes; }, true},
        {"an id listed twice",
         [] {
             std::vector<FileSpec> files = mixed_files();
             // Takes the id of the second of the mixed files, with other contents, and is added
             // last.
             files.push_back({.id = 0x0100'0007, .bytes = text_bytes("the later one")});
             return write_archive(files).bytes;
         },
         true},
        {"an all-zero header", [] { return Bytes(DatHeader::HEADER_OFFSET + DatHeader::SIZE, 0); },
         true},
        {"files cut short and chains past the end",
         [] {
             WrittenArchive a = write_archive(mixed_files());
             // Three separate kinds of damage: a chain whose next block lies far past the end, an
             // entry claiming nearly 4 GiB, and a last block cut after 10 bytes. The directory
             // survives, so the open succeeds and the errors come from single files.
             a.set_next_block(a.files[3].blocks, 0, 0x7FFF'FFF0);
             DatFileEntry too_long = a.files[5].entry;
             too_long.size = 0xFFFF'FFF0;
             a.set_node_entry(a.root, 5, too_long);
             a.truncate(a.files.back().blocks.back() + 10);
             return a.bytes;
         },
         true, true},
        {"nothing at all", [] { return Bytes{}; }, false},
        {"a header cut at 330 bytes", [] { return Bytes(330, 0x5A); }, false},
        {"a node announcing 62 entries",
         [] {
             WrittenArchive a = write_archive(mixed_files());
             // Changes only the announced count, so the entries behind it are still those of the
             // mixed files.
             a.set_node_count(a.root, 62);
             return a.bytes;
         },
         false},
        {"a directory that leads back to its root", directory_loop, false},
        {"a directory node past the end",
         [] {
             WrittenArchive a = write_archive(mixed_files());
             // Cuts the root node itself 100 bytes in, so the open fails before there is a
             // directory to list.
             a.truncate(a.nodes[a.root].offset() + 100);
             return a.bytes;
         },
         false},
    };
    const std::filesystem::path samples = MARROWVALE_SAMPLES_DIR;
    for (const char* sample :
         {"four-empty-maps.dat", "human-like-compressed.dat", "random-table.dat"}) {
        // A sample that is not there is left out without failing the test.
        if (std::filesystem::exists(samples / sample)) {
            // Captures by copy because the function runs after this loop, when its variables are
            // gone.
            cases.push_back({sample, [=] { return file_bytes(samples / sample); }, true});
        }
    }
    for (const MemoryCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Must outlive from_memory and stay unchanged, since the open archive reads from this
        // buffer.
        const Bytes image = c.image();
        const auto from_memory = DatDatabase::open_memory(image);
        // Held against the table and not only against the file, so that two opens failing alike
        // where one should succeed cannot pass.
        ASSERT_EQ(from_memory.has_value(), c.opens) << failure_of(from_memory);
        if (from_memory) {
            EXPECT_EQ(from_memory->read_path(), ReadPath::Mapped);
        }
        const Seen in_memory = seen(from_memory);
        const Seen in_file = seen(open_image(image));
        // Looks at the fetch alone; a failed length or buffered read is left to the comparison of
        // the lines below.
        EXPECT_EQ(
            std::ranges::any_of(in_memory.files,
                                [](const std::string& line) { return !line.contains("fetch ok"); }),
            c.files_fail);
        EXPECT_EQ(in_memory.failure, in_file.failure);
        EXPECT_EQ(in_memory.header, in_file.header);
        EXPECT_EQ(in_memory.entries, in_file.entries);
        EXPECT_EQ(in_memory.shadowed, in_file.shadowed);
        EXPECT_EQ(in_memory.shape, in_file.shape);
        EXPECT_EQ(in_memory.node_runs, in_file.node_runs);
        EXPECT_EQ(in_memory.files, in_file.files);
        // A plain comparison in EXPECT_TRUE keeps the files' contents out of the failure message.
        EXPECT_TRUE(in_memory.bytes == in_file.bytes);
        EXPECT_EQ(in_memory.pass, in_file.pass);
    }
}

// The bytes are borrowed, not copied: what the caller's buffer holds is what is read.
TEST(DatDatabaseOpenMemory, ReadsTheCallersBytesInPlace) {
    WrittenArchive archive = write_archive({{.id = 5, .bytes = text_bytes("before")}});
    const auto opened = DatDatabase::open_memory(archive.bytes);
    ASSERT_TRUE(opened.has_value()) << failure_of(opened);
    EXPECT_EQ(opened->get_file(5), text_bytes("before"));
    // The block starts with 4 bytes that are not contents, so the text begins at +4. The new text
    // has the same six characters, so the entry's size still fits and the buffer need not grow,
    // which could move it away from under the open archive.
    archive.patch_bytes(archive.files.front().blocks.front() + 4, text_bytes("BEFORE"));
    // The id was already fetched once, so this also rules out an answer kept from the first fetch.
    EXPECT_EQ(opened->get_file(5), text_bytes("BEFORE"));
}

}  // namespace
}  // namespace marrowvale_dat::testing
