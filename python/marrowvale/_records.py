# SPDX-License-Identifier: MIT
"""The plain records an Archive gives: its header and what verify() finds."""

from __future__ import annotations

from typing import TYPE_CHECKING, NamedTuple, Optional, Tuple

if TYPE_CHECKING:
    from ._errors import DatError

__all__ = ["Header", "Finding", "Loss"]


class Header(NamedTuple):
    """The archive's fixed header, 80 bytes at offset 320, as read: nothing in it is checked.

    Only block_size (of one block of a chain, its 4-byte next-block word included) and
    root_offset (of the root directory node; 0 for an empty directory) steer the reader.
    Every field is an int but version_string, 16 bytes as stored."""

    magic: int
    block_size: int
    file_size: int
    dataset: int
    subset: int
    free_head: int
    free_tail: int
    free_count: int
    root_offset: int
    new_lru: int
    old_lru: int
    use_lru: int
    master_map_id: int
    engine_version: int
    game_version: int
    version_string: bytes
    version_minor: int


Header.__module__ = "marrowvale"


class Finding(NamedTuple):
    """One thing Archive.verify() found in one file or directory node.

    - kind: 'failed' (its chain could not be read), 'refused' (its bytes overlap those of a
      lower id or of a directory node), 'motion table' (a table that cannot be parsed),
      'directory node' (a node whose bytes a node read before it holds already: damage
      whatever files there are), 'alias' (the same offset, size and flags as a lower id) or
      'shadowed' (an entry that a later one with the same id hides);
    - severity: 'damage' for the first four, 'warning' for the last two;
    - id: the file's id, or the node's offset for a directory node; ids: the id, then the
      other file it concerns, if any (the lower id an alias repeats, the id that holds the
      bytes a refused file shares); empty for a directory node;
    - offset: the offset the message names (in the archive; for a motion table, in the
      table's bytes), or None;
    - message: the finding in words, as the tool's verify prints it."""

    kind: str
    severity: str
    id: int
    ids: Tuple[int, ...]
    offset: Optional[int]
    message: str


Finding.__module__ = "marrowvale"


class Loss(NamedTuple):
    """A part of a damaged directory that open(..., salvage=True) passed over.

    - kind: 'damaged' (the node could not be read: its entries and everything below it are
      lost), 'reached twice' (a node walked already, through a loop or a shared subtree:
      skipped), 'overfull' (a node announcing more than the 61 entries it holds: those 61 are
      kept) or 'walk stopped' (the walk read as many nodes as the archive can hold);
    - node: the node's offset; parent: the offset of the node that led to it, None for the root;
    - message: the loss in words, as the tool's --salvage warns of it;
    - error: the DatError an open without salvage raises there (not raised here).

    Of two entries with one id the later in the walk wins, and after a loss the later one may
    be what was lost: an entry kept may be an older one."""

    kind: str
    node: int
    parent: Optional[int]
    message: str
    error: "DatError"


Loss.__module__ = "marrowvale"
