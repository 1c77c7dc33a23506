# SPDX-License-Identifier: MIT
"""The native module of the package marrowvale: use the package, which re-exports what is
public here."""

from typing import Any, Iterator, List, Optional, Union

from ._records import Finding, Header, Loss

__version__: str

_FileId = Union[int, "Entry"]

class Entry:
    """One file's directory entry: immutable, hashable, compared by value."""

    def __init__(
        self,
        id: int,
        size: int,
        bit_flags: int = 0,
        offset: int = 0,
        timestamp: int = 0,
        version: int = 0,
    ) -> None: ...
    @property
    def id(self) -> int:
        """The file id: the key of the archive's index."""
    @property
    def type(self) -> int:
        """The file's type: the high byte of its id (0x09 for motion tables)."""
    @property
    def size(self) -> int:
        """Bytes stored in the file's chain (compressed length with its 4-byte prefix)."""
    @property
    def compressed(self) -> bool:
        """Whether the file is stored compressed (bit 0 of bit_flags)."""
    @property
    def bit_flags(self) -> int:
        """The entry's flags as stored."""
    @property
    def offset(self) -> int:
        """Where the file's chain of blocks starts in the archive."""
    @property
    def timestamp(self) -> int: ...
    @property
    def version(self) -> int: ...
    def __eq__(self, other: object) -> bool: ...
    def __hash__(self) -> int: ...

class EntryIterator(Iterator[Entry]):
    def __next__(self) -> Entry: ...
    def __length_hint__(self) -> int: ...

class Archive:
    """An open archive: made by marrowvale.open()."""

    def __enter__(self) -> "Archive": ...
    def __exit__(self, *args: object) -> bool: ...
    def close(self) -> None:
        """Closes the archive; reads in flight on other threads finish first."""
    @property
    def closed(self) -> bool: ...
    @property
    def path(self) -> Union[str, bytes, None]:
        """The path the archive was opened from, as given; None for one opened from memory."""
    @property
    def header(self) -> Header: ...
    @property
    def shadowed(self) -> List[Entry]:
        """Entries that a later entry with the same id hides, in directory order."""
    @property
    def losses(self) -> List[Loss]:
        """What an open with salvage=True passed over in a damaged directory."""
    def __len__(self) -> int: ...
    def __contains__(self, id: object) -> bool: ...
    def __iter__(self) -> EntryIterator: ...
    def entry(self, id: _FileId) -> Entry:
        """The entry of file `id`; NotFound (a KeyError) when no file has it."""
    def entries(self, *, type: Optional[int] = None) -> List[Entry]:
        """The entries by ascending id; with `type`, only the files of that type."""
    def read(self, id: _FileId, *, raw: bool = False) -> bytes:
        """The bytes of file `id`, decompressed unless raw=True."""
    def read_into(self, id: _FileId, buffer: Any, *, raw: bool = False) -> int:
        """Reads file `id` into the start of a writable buffer; returns its length."""
    def length(self, id: _FileId, *, raw: bool = False) -> int:
        """The room read_into(id, buffer, raw=raw) needs."""
    def motion_table(self, id: _FileId) -> dict[str, Any]:
        """Motion table `id` as the tool's JSON gives it, ids as ints."""
    def verify(self, *, jobs: int = 1) -> List[Finding]:
        """Reads, decompresses and parses every file; what it found, by ascending id."""

def command_name(id: int) -> Optional[str]:
    """The vocabulary's name of motion command `id`, or None."""

def classify(id: int) -> str:
    """The class of motion command `id`: 'Stance', 'Locomotion', 'AttackHigh', ..."""

def command_names() -> dict[int, str]:
    """Every command id of the vocabulary with its name."""

def _open_path(
    given: Union[str, bytes], encoded: bytes, salvage: bool, mapped: bool, note: str
) -> Archive: ...
def _open_data(data: Any, salvage: bool) -> Archive: ...
def _locate_archive(given: Optional[bytes]) -> tuple[bytes, str]: ...

_ARCHIVE_VARIABLE: str
