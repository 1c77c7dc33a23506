// SPDX-License-Identifier: MIT
#pragma once

// Verification: every selected file read in one pass over the archive, every compressed file
// decompressed, every file of the motion-table type parsed. What it finds is damage (a file that
// fails, is refused or holds a table that cannot be parsed; a directory node that overlaps
// another) or a warning (an alias; an entry a later one of the same id shadows, which is not
// read). Every front end that verifies calls this, and words the findings as it gives them.

#include <marrowvale_dat/dat_database.hpp>  // with whole_pass.hpp and export.hpp

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace marrowvale_dat {

enum class FindingKind : std::uint8_t {
    DirectoryNode,  // a node whose bytes another node, read before it, holds already
    Failed,         // the file's chain could not be read
    Refused,        // the file's bytes overlap those of a lower id or of a directory node
    MotionTable,    // a motion table that cannot be parsed
    Alias,          // the same offset, size and flags as a lower id
    Shadowed,       // an entry that a later one with the same id hides
};

// "directory node", "failed", "refused", "motion table", "alias", "shadowed".
MARROWVALE_DAT_EXPORT std::string_view finding_kind_name(FindingKind kind);

// Damage for nodes, failures, refusals and motion tables; a warning for aliases and shadows.
MARROWVALE_DAT_EXPORT bool is_damage(FindingKind kind);

struct ByteRun {
    std::uint64_t first = 0;
    std::uint64_t last = 0;  // inclusive

    friend bool operator==(const ByteRun&, const ByteRun&) = default;
};

struct Finding {
    FindingKind kind = FindingKind::Failed;
    // The file's id; 0 for a directory node.
    std::uint32_t id = 0;
    // The node's offset, for a directory node.
    std::optional<std::uint32_t> node{};
    // The other file it concerns: the lower id an alias repeats, the id that holds the bytes a
    // refused file shares.
    std::optional<std::uint32_t> partner{};
    // The bytes a refused file or an overlapping node shares with what held them before it.
    std::optional<ByteRun> shared{};
    // The offset the message names: in the archive, or in the table's bytes for a motion table.
    std::optional<std::uint64_t> offset{};
    std::string message;

    bool damage() const { return is_damage(kind); }

    friend bool operator==(const Finding&, const Finding&) = default;
};

struct VerifyTotals {
    std::uint64_t files = 0;  // selected
    std::uint64_t checked = 0;
    std::uint64_t decompressed = 0;
    std::uint64_t motion_tables = 0;  // parsed, sound or not
    std::uint64_t damaged = 0;        // findings that are damage
    std::uint64_t warnings = 0;
    // Ended early: by `stop`, or because the archive shrank while it was read.
    bool stopped = false;

    friend bool operator==(const VerifyTotals&, const VerifyTotals&) = default;
};

struct VerifyReport {
    // By ascending id, those of one id in the order found; overlapping directory nodes (damage
    // whatever is selected) count as id 0, in the walk's order, after the findings of a file 0.
    std::vector<Finding> findings;
    VerifyTotals totals;
    // The pass itself failed (the archive changed or shrank while it was read): what it found
    // before then is above.
    std::optional<DatError> failure{};

    bool damage_found() const { return totals.damaged > 0; }
};

struct VerifyOptions {
    unsigned jobs = 1;                        // as the pass's
    const std::atomic<bool>* stop = nullptr;  // as the pass's
    // Called once for each file visited, from any of the pass's threads. It must not throw.
    std::function<void(const DatFileEntry&)> progress{};
    std::function<void(const ThreadShortfall&)> short_of_threads{};  // as the pass's
};

// Verifies `ascending` (entries of `database`, in ascending id, no id twice). The warnings for
// shadowed entries are those of the selected ids.
MARROWVALE_DAT_EXPORT VerifyReport verify(const DatDatabase& database,
                                          std::span<const DatFileEntry> ascending,
                                          const VerifyOptions& options = {});

}  // namespace marrowvale_dat
