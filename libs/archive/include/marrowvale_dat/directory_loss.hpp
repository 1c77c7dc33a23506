// SPDX-License-Identifier: MIT
#pragma once

#include <marrowvale_dat/error.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace marrowvale_dat {

// A part of the directory that an open in salvage mode ({.salvage = true}) passed over instead of
// failing on, and why. Every loss carries the error the open without salvage gives at that node.
struct DirectoryLoss {
    enum class Kind : std::uint8_t {
        // The node's bytes could not be read: its own entries and its whole subtree are lost.
        Damaged,
        // The node was walked already, through a loop or a subtree two nodes share: skipped.
        // Told once for each node, with the first branch that came back to it.
        ReachedTwice,
        // The node announces more than the 61 entries it has room for: those 61 are kept, and
        // its children walked as a full node's. The count it announces is in the error's site.
        Overfull,
        // The walk had read as many blocks or nodes as the archive can hold: neither this node
        // nor the `unread` nodes still waiting were read.
        WalkStopped,
    };

    Kind kind = Kind::Damaged;
    std::uint32_t node = 0;    // the node's offset
    std::uint32_t parent = 0;  // the node whose branch word led here; 0 for the root
    DatError error;            // what the open without salvage fails with here
    std::uint64_t unread = 0;  // WalkStopped: the other nodes waiting, not read
};

// "damaged", "reached twice", "overfull" or "walk stopped".
MARROWVALE_DAT_EXPORT std::string_view loss_kind_name(DirectoryLoss::Kind kind);

namespace error {

// The loss in one line of words, offsets in hexadecimal: "lost the directory node at 0x00000C00
// (a branch of the node at 0x00000400) and all below it: the block chain of the directory node
// at 0x00000C00 runs past the end of the archive at 0x00000C00 (3072 bytes)".
MARROWVALE_DAT_EXPORT std::string loss_message(const DirectoryLoss& loss);

// What any loss means for the entries kept, to be said once when there was one: of two entries
// with one id the later in the walk wins, and the later one may have been lost.
MARROWVALE_DAT_EXPORT std::string_view older_entries_caveat();

}  // namespace error

}  // namespace marrowvale_dat
