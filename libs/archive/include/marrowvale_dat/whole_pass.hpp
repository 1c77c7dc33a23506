// SPDX-License-Identifier: MIT
#pragma once

// A pass over many files of an archive (checking or extracting them all): what it gives for each
// file, and how it is asked for. DatDatabase::pass runs it.

#include <marrowvale_dat/error.hpp>
#include <marrowvale_dat/file_index.hpp>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <vector>

namespace marrowvale_dat {

// What the pass made of one file.
enum class PassOutcome : std::uint8_t {
    Read,     // `bytes` hold the file
    Alias,    // the same offset, size and flags as the lower id `alias_of`: not read again
    Refused,  // its bytes overlap those of a lower id or of a directory node: `shared` says where
    Failed,   // `error` says why
};

// The first run of bytes a refused file shares with what held them before it: [first, last],
// inclusive. The holder is the lowest id that holds them (the file itself when its chain comes
// back to its own bytes), or a directory node.
struct SharedBytes {
    std::uint64_t first = 0;
    std::uint64_t last = 0;
    std::optional<std::uint32_t> id{};  // absent when a directory node holds them
    std::uint32_t node = 0;             // that node's offset
    // The holder is not known: a pass whose chains interleave so finely that naming every holder
    // would take more than a tenth of the archive's size in memory forgets the holders (not
    // which bytes are held). `id` is then absent and `node` 0.
    bool unnamed = false;

    friend bool operator==(const SharedBytes&, const SharedBytes&) = default;
};

// "0x01000007 shares bytes 0x0001F400-0x0002F3FF with 0x01000002"; "... with the directory node
// at 0x00000400"; "... with itself"; "... with a lower id or a directory node" when unnamed.
MARROWVALE_DAT_EXPORT std::string shared_bytes_message(std::uint32_t id, const SharedBytes& shared);

// Bytes a directory node reads that a node the walk read before it holds already (or the node
// itself, when its chain comes back to its own bytes): the first such run in the node's chain
// order. The node still holds every other byte it reads.
struct SharedNodeBytes {
    std::uint32_t node = 0;  // the node's offset
    SharedBytes shared{};    // shared.node names the holder

    friend bool operator==(const SharedNodeBytes&, const SharedNodeBytes&) = default;
};

// "the directory node at 0x00004C00 shares bytes 0x00004C00-0x00004FFF with the directory node at
// 0x00004800".
MARROWVALE_DAT_EXPORT std::string shared_node_bytes_message(const SharedNodeBytes& shared);

// One file as the pass hands it over. Everything it points to lives only during the call.
struct PassFile {
    const DatFileEntry* entry = nullptr;
    // Of `entry` in the selection the pass was given, so that a visitor keeps what it makes of
    // each file by position.
    std::size_t position = 0;
    PassOutcome outcome = PassOutcome::Read;
    // Read: the file, decompressed when its entry says so, unless the pass is raw.
    std::span<const std::uint8_t> bytes{};
    std::uint32_t alias_of = 0;       // Alias
    SharedBytes shared{};             // Refused
    const DatError* error = nullptr;  // Failed
};

// Fewer threads than a pass asked for could be started: it goes on with `started` of them, or
// with the calling thread alone when that is 0. A system that cannot start another thread is short
// of threads or of memory, so half of those that did start are let go, leaving room for the files.
struct ThreadShortfall {
    unsigned asked = 0;
    unsigned started = 0;     // those the pass goes on with
    std::error_code error{};  // why the next one could not start

    friend bool operator==(const ThreadShortfall&, const ThreadShortfall&) = default;
};

struct PassOptions {
    // The bytes as stored, compressed or not.
    bool raw = false;
    // Threads that call the visitor, the calling thread among them; 0 counts as 1. The archive is
    // read by the calling thread alone, in large sequential reads.
    unsigned jobs = 1;
    // Set (by another thread, or a signal handler) to end the pass early: the files being
    // decompressed and those waiting for a thread are then dropped, not visited.
    const std::atomic<bool>* stop = nullptr;
    // Whether the visitor looks at a file's bytes. When given and false for a file, its chain is
    // still read whole, and fails or is refused as it would be, but its bytes are not gathered:
    // a Read file's `bytes` are then empty.
    std::function<bool(const DatFileEntry&)> needs_bytes{};
    // The most the pass reads ahead of what it needs, and its one buffer for that.
    std::size_t window_bytes = std::size_t{256} << 10;
    // Called once, on the calling thread before the first file is read, when fewer threads than
    // `jobs` could be started.
    std::function<void(const ThreadShortfall&)> short_of_threads{};
};

struct PassTotals {
    std::uint64_t read = 0;
    std::uint64_t aliases = 0;
    std::uint64_t refused = 0;
    std::uint64_t failed = 0;
    // Ended early by `stop`: the files not yet visited were not read, or were dropped, and are
    // not counted.
    bool stopped = false;
    // Directory nodes that overlap nodes read before them, in the walk's order: damage of the
    // directory, whatever files are selected.
    std::vector<SharedNodeBytes> shared_nodes{};

    friend bool operator==(const PassTotals&, const PassTotals&) = default;
};

// Called once for each file of the pass, in ascending id order when one job runs it and in no
// order otherwise, from any of the pass's threads. It must not throw.
using PassVisitor = std::function<void(const PassFile&)>;

}  // namespace marrowvale_dat
