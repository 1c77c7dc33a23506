// SPDX-License-Identifier: MIT
#pragma once

#include <marrowvale_common/field_site.hpp>
#include <marrowvale_dat/block_budget.hpp>  // with export.hpp
#include <marrowvale_dat/directory_loss.hpp>  // with error.hpp
#include <marrowvale_dat/read_path.hpp>
#include <marrowvale_dat/whole_pass.hpp>  // with file_index.hpp

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

namespace marrowvale_dat {

// The archive's fixed header: 80 bytes at offset 320. Only block_size and root_offset steer the
// reader; every other field is kept as read, and nothing is validated.
struct DatHeader {
    static constexpr std::uint32_t HEADER_OFFSET = 320;
    static constexpr std::uint32_t SIZE = 80;

    // Each field's site stands on the field's line, which it records for read errors.
    // clang-format off
    std::uint32_t magic{};                          static constexpr FieldSite magic_site{"DatHeader", "magic"};
    std::uint32_t block_size{};                     static constexpr FieldSite block_size_site{"DatHeader", "block_size"};
    std::uint32_t file_size{};                      static constexpr FieldSite file_size_site{"DatHeader", "file_size"};
    std::uint32_t dataset{};                        static constexpr FieldSite dataset_site{"DatHeader", "dataset"};
    std::uint32_t subset{};                         static constexpr FieldSite subset_site{"DatHeader", "subset"};
    std::uint32_t free_head{};                      static constexpr FieldSite free_head_site{"DatHeader", "free_head"};
    std::uint32_t free_tail{};                      static constexpr FieldSite free_tail_site{"DatHeader", "free_tail"};
    std::uint32_t free_count{};                     static constexpr FieldSite free_count_site{"DatHeader", "free_count"};
    std::uint32_t root_offset{};                    static constexpr FieldSite root_offset_site{"DatHeader", "root_offset"};
    std::uint32_t new_lru{};                        static constexpr FieldSite new_lru_site{"DatHeader", "new_lru"};
    std::uint32_t old_lru{};                        static constexpr FieldSite old_lru_site{"DatHeader", "old_lru"};
    std::uint32_t use_lru{};                        static constexpr FieldSite use_lru_site{"DatHeader", "use_lru"};
    std::uint32_t master_map_id{};                  static constexpr FieldSite master_map_id_site{"DatHeader", "master_map_id"};
    std::uint32_t engine_version{};                 static constexpr FieldSite engine_version_site{"DatHeader", "engine_version"};
    std::uint32_t game_version{};                   static constexpr FieldSite game_version_site{"DatHeader", "game_version"};
    std::array<std::uint8_t, 16> version_string{};  static constexpr FieldSite version_string_site{"DatHeader", "version_string"};
    std::uint32_t version_minor{};                  static constexpr FieldSite version_minor_site{"DatHeader", "version_minor"};
    // clang-format on

    friend bool operator==(const DatHeader&, const DatHeader&) = default;
};

namespace detail {
class DatabaseCore;
}  // namespace detail

class FileReader;  // <marrowvale_dat/file_reader.hpp>, which a caller of open_file includes

// Positional reads by default: an archive that another program truncates or rewrites while it is
// open then fails the reads that reach past its new end, with an Io error. The mapping is faster,
// but a process reading a mapped archive that shrinks is killed by SIGBUS: ask for it
// ({.read_path = ReadPath::Mapped}) only where nothing else writes the file while it is open.
//
// An open fails as a whole at the first directory node it cannot walk. With `salvage` it fails
// only when the header cannot be read: it keeps every entry it reaches through nodes it can read,
// and records each part it passes over (DatDatabase::losses).
struct OpenOptions {
    ReadPath read_path = ReadPath::Positional;
    bool salvage = false;
};

// How DatDatabase::open_file reads a file: decompressed when its entry says so, or, with `raw`,
// its bytes as they are stored.
struct FileReaderOptions {
    bool raw = false;
};

// How the directory is built: its nodes, and its depth in levels of nodes from the root to the
// deepest leaf (0 for an empty directory, 1 for a root without children).
struct DirectoryShape {
    std::uint64_t nodes = 0;
    std::uint32_t depth = 0;

    friend bool operator==(const DirectoryShape&, const DirectoryShape&) = default;
};

// Bytes of the archive a directory node's chain holds: [first, end), a next-block word with the
// data it gives, or several such lying one after the other.
struct NodeRun {
    std::uint64_t first = 0;
    std::uint64_t end = 0;
    std::uint32_t node = 0;  // the node's offset

    friend bool operator==(const NodeRun&, const NodeRun&) = default;
};

// An open archive: its header, the index of every file in its directory, and a read-only handle.
// Built whole by open() and never changed afterwards, so any number of threads may fetch from one
// shared DatDatabase at once: every read is at an explicit offset and shares no file position.
// Moves, never copies; a DatDatabase moved from may only be assigned to or destroyed.
//
// The errors its functions give, of DatError's variants (error::message words each one, naming
// the file or node and the offset):
//   PathError   open, read_header: the path cannot be opened; its IoError says why.
//   Io          a read of the archive failed, or ran into the end of the file ("failed to fill
//               whole buffer"): a chain that runs past the end, a file that shrank under a read.
//   BinRead     the header, or a directory node's entries, cut short by the end of the file: the
//               ReadError names the field.
//   Corruption  a chain visits more blocks than the archive holds, or loops through blocks that
//               supply no data; the directory reaches a node twice or has more nodes than the
//               archive can hold; a budget of blocks runs out.
//   NotFound    get_file, read_file, file_length, open_file: no file has the id.
//   Other       read_file into a buffer too short for the file; a pass whose archive changed
//               since it was opened.
// The other variants (DuplicateId, DuplicateNamespacedId, InvalidMagic, UnsupportedVersion,
// InvalidNamespace, DecompressionFailed) are never given by this reader: a repeated id shadows the
// earlier entry, nothing in the header is validated, and decompression never fails.
class MARROWVALE_DAT_EXPORT DatDatabase {
public:
    // Opens the archive read-only, reads its header and walks its whole directory.
    static std::expected<DatDatabase, DatError> open(const std::filesystem::path& path,
                                                     OpenOptions options = {});
    // The same archive reader over `bytes`, an archive image the caller owns. They are borrowed,
    // not copied: they must outlive the DatDatabase and every fetch from it, and must not change
    // meanwhile. Opens, reads and fails as open does on a file holding those bytes, with the same
    // errors and messages, save that nothing can fail to be opened or read: no PathError, and no
    // Io error but the end of the bytes ("failed to fill whole buffer"). read_path() is Mapped,
    // whatever options.read_path asks for.
    static std::expected<DatDatabase, DatError> open_memory(std::span<const std::uint8_t> bytes,
                                                            OpenOptions options = {});
    // The archive the caller has open at `descriptor` (read-only; O_NONBLOCK is cleared), which
    // it keeps: the database reads through a duplicate of it, so that a program that has looked
    // at what it opened reads that file and no other. `path` names it in errors. Opens and fails
    // as open does once the path is open.
    static std::expected<DatDatabase, DatError> open_descriptor(
        int descriptor, const std::filesystem::path& path, OpenOptions options = {});
    // Only the header, read and failing as open reads it, without walking the directory: the
    // header of an archive whose directory cannot be walked.
    static std::expected<DatHeader, DatError> read_header(const std::filesystem::path& path);
    // The same, of the archive the caller has open at `descriptor` (see open_descriptor).
    static std::expected<DatHeader, DatError> read_header_descriptor(
        int descriptor, const std::filesystem::path& path);

    // The bytes of file `id`, decompressed when its entry says so.
    std::expected<std::vector<std::uint8_t>, DatError> get_file(std::uint32_t id) const;

    // The bytes of file `id`, decompressed when its entry says so: what get_file gives.
    std::expected<std::vector<std::uint8_t>, DatError> read_file(std::uint32_t id) const;
    // The same bytes written to the start of `out`; the number written. A stored file is read
    // straight into `out`; a compressed one needs room for its compressed bytes alone besides.
    // When `out` is shorter than file_length(id) it fails with Other ("file 0x09000001 needs a
    // buffer of 2104 bytes, and the buffer given holds 100") and writes nothing.
    std::expected<std::size_t, DatError> read_file(std::uint32_t id,
                                                   std::span<std::uint8_t> out) const;
    // How long a buffer read_file(id, out) needs: the stored size of a stored file; for a
    // compressed one the length its 4-byte prefix declares (the only bytes read), bounded by the
    // most its stored bytes can decode to. read_file gives that many bytes, or fewer where a
    // damaged stream ends early.
    std::expected<std::uint64_t, DatError> file_length(std::uint32_t id) const;
    // The length a compressed file's 4-byte prefix declares, as it stands, whatever its stored
    // bytes can decode to: the prefix from the chain's first block is the only read. The stored
    // size of a stored file, and of a compressed one shorter than the prefix.
    std::expected<std::uint32_t, DatError> declared_length(std::uint32_t id) const;

    // A reader of file `id` at any offset (see FileReader): what get_file gives, or with
    // {.raw = true} the bytes as stored. A compressed file is decompressed here, once, and the
    // open fails as get_file does when that fails; a stored file (or a raw one) reads nothing
    // until it is read. Fails with NotFound when no file has the id, and with Io, as get_file
    // does, when the entry's size is more than any chain of this archive can supply.
    std::expected<FileReader, DatError> open_file(std::uint32_t id,
                                                  FileReaderOptions options = {}) const;

    // Exactly `size` bytes gathered from the block chain that starts at `offset`. A chain reads
    // at most the blocks the archive holds (more is a loop); a chain of 4-byte blocks, which
    // supply no data, fails where it reaches a block a second time.
    std::expected<std::vector<std::uint8_t>, DatError> read_file_data(std::uint32_t offset,
                                                                      std::uint32_t size) const;

    // A pass over many files (listing, checking or extracting them all) takes its blocks from one
    // budget, so that entries sharing one long chain cannot make it read that chain again for
    // each of them. These fail with Corruption when the budget has no block left for the chain;
    // otherwise they give what the calls above give.
    std::expected<std::vector<std::uint8_t>, DatError> get_file(std::uint32_t id,
                                                                BlockBudget& budget) const;
    std::expected<std::vector<std::uint8_t>, DatError> read_file_data(std::uint32_t offset,
                                                                      std::uint32_t size,
                                                                      BlockBudget& budget) const;
    // Reads every file of `selected` (entries of this archive, in any order) and hands each to
    // `visit`, with what became of it, in ascending id order: each byte of the archive is read a
    // small number of times at most, whatever the entries claim. A file whose bytes overlap
    // those of a lower id, or of a directory node, is refused before they are read again (a
    // chain that comes back to its own bytes overlaps itself); a file with the same offset, size
    // and flags as a lower id is that id's alias, and is not read again either. Every lower id
    // of the index counts, selected or not: the files not selected below the highest selected id
    // are walked for the bytes they hold, read into nothing and not handed over, so that each
    // file's outcome is what a pass over every file gives it (save that an alias of a lower id
    // not selected is read as that id would be). Nodes that overlap earlier nodes of the walk are
    // in the totals' shared_nodes; each still holds every byte it reads. Chains laid one
    // after the other are read in large sequential reads. Damage of one file is that file's
    // outcome. The pass fails as a whole when the archive shrinks under it ("the archive shrank
    // while it was read": Io, its site saying so) and, at its end, when the archive's size or
    // modification time is no longer what it was at open (Other). An exception thrown by `visit`
    // ends the pass and comes out of it.
    std::expected<PassTotals, DatError> pass(std::span<const DatFileEntry> selected,
                                             const PassVisitor& visit,
                                             const PassOptions& options = {}) const;

    // Enough to read every indexed file of a sound archive once: the blocks the archive holds and
    // one more per file, for the part-filled last block of its chain.
    BlockBudget whole_pass_budget() const;

    const DatHeader& header() const;
    // The archive's length in bytes as it was when opened (of open_memory's bytes, their number).
    std::uint64_t length() const;
    const FileIndex& files() const;
    // The directory entries that later entries with the same id replaced, in walk order.
    const std::vector<DatFileEntry>& shadowed() const;
    // As the walk at open found it.
    DirectoryShape directory_shape() const;
    // The bytes the directory's nodes hold, in the order the walk read them.
    const std::vector<NodeRun>& node_runs() const;
    // How the archive's files are read: with system calls unless it was opened asking for a
    // mapping and could be mapped.
    ReadPath read_path() const;
    // The parts of the directory a salvage open passed over, in walk order; empty after an open
    // without salvage, which fails instead.
    const std::vector<DirectoryLoss>& losses() const;
    // Whether the entry the index keeps for an id may be older than one that was lost: so after
    // any loss (error::older_entries_caveat words it).
    bool may_hold_older_entries() const;

    DatDatabase(DatDatabase&&) noexcept;
    DatDatabase& operator=(DatDatabase&&) noexcept;
    ~DatDatabase();

private:
    explicit DatDatabase(std::shared_ptr<detail::DatabaseCore> core);
    // Reads the header and walks the directory of an archive just opened.
    static std::expected<DatDatabase, DatError> from_core(
        std::unique_ptr<detail::DatabaseCore> core, const OpenOptions& options);

    // Shared with the file readers opened from it, which may outlive this object.
    std::shared_ptr<detail::DatabaseCore> core_;
};

}  // namespace marrowvale_dat
