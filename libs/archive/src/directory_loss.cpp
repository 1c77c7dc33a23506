// SPDX-License-Identifier: MIT
// One line of words for each part of the directory a salvage open passed over.

#include <marrowvale_dat/directory_loss.hpp>

#include "read_failure_words.hpp"

#include <fmt/format.h>

namespace marrowvale_dat {

std::string_view loss_kind_name(DirectoryLoss::Kind kind) {
    switch (kind) {
        case DirectoryLoss::Kind::Damaged:
            return "damaged";
        case DirectoryLoss::Kind::ReachedTwice:
            return "reached twice";
        case DirectoryLoss::Kind::Overfull:
            return "overfull";
        case DirectoryLoss::Kind::WalkStopped:
            return "walk stopped";
    }
    return "damaged";
}

}  // namespace marrowvale_dat

namespace marrowvale_dat::error {

namespace {

using Kind = DirectoryLoss::Kind;

// "the root directory node at 0x00000400", "the directory node at 0x00000C00 (a branch of the
// node at 0x00000400)".
std::string node_words(const DirectoryLoss& loss) {
    if (loss.parent == 0) return fmt::format("the root directory node at 0x{:08X}", loss.node);
    return fmt::format("the directory node at 0x{:08X} (a branch of the node at 0x{:08X})",
                       loss.node, loss.parent);
}

// The error's own words without the opening that says the directory is damaged: a loss says
// what became of the node in its own way.
std::string reason_words(const DatError& failure) {
    constexpr std::string_view opening = "damaged directory: ";
    std::string words = message(failure);
    if (words.starts_with(opening)) words.erase(0, opening.size());
    return words;
}

}  // namespace

std::string loss_message(const DirectoryLoss& loss) {
    switch (loss.kind) {
        case Kind::Damaged:
            return fmt::format("lost {} and all below it: {}", node_words(loss),
                               reason_words(loss.error));
        case Kind::ReachedTwice:
            return fmt::format(
                "skipped {}: it was reached before, through a loop or a subtree two nodes share",
                node_words(loss));
        case Kind::Overfull:
            return fmt::format(
                "{} lists {} entries, more than the 61 a node holds: kept the 61 it has room for, "
                "lost the rest",
                node_words(loss), loss.error.site().entry_count.value_or(0));
        case Kind::WalkStopped:
            return fmt::format(
                "the directory walk stopped at {}, having read all the blocks or nodes an archive "
                "of {} can hold: {} not read",
                node_words(loss), bytes_words(loss.error.site().archive_length),
                loss.unread == 0 ? std::string("that node was")
                                 : fmt::format("that node and {} more waiting were", loss.unread));
    }
    return reason_words(loss.error);
}

std::string_view older_entries_caveat() {
    return "part of the directory was lost: for an id listed more than once, the entry kept may "
           "be older than one that was lost";
}

}  // namespace marrowvale_dat::error
