# SPDX-License-Identifier: MIT
"""Read portal.dat archives: their files, and the motion tables among them.

    import marrowvale

    with marrowvale.open("portal.dat") as archive:
        for entry in archive:                      # Entry objects, by ascending id
            data = archive.read(entry.id)          # bytes, decompressed
        table = archive.motion_table(0x09000001)   # dicts and lists

Every failure of the archive library is a DatError, of the subclass its variant names
(NotFound, IoError, BinReadError, PathError, ...); see help(marrowvale.DatError).
"""

from __future__ import annotations

import os
TYPE_CHECKING = False  # as typing.TYPE_CHECKING, without importing typing at run time

from . import _marrowvale
from ._errors import (
    BinReadError,
    Corruption,
    DatError,
    DecompressionFailed,
    DuplicateId,
    DuplicateNamespacedId,
    InvalidMagic,
    InvalidNamespace,
    IoError,
    NotFound,
    OtherError,
    PathError,
    UnsupportedVersion,
)
from ._marrowvale import Archive, Entry, classify, command_name, command_names

if TYPE_CHECKING:
    from ._records import Finding, Header, Loss

__all__ = [
    "open",
    "Archive",
    "Entry",
    "Header",
    "Finding",
    "Loss",
    "command_name",
    "command_names",
    "classify",
    "ARCHIVE_VARIABLE",
    "DatError",
    "IoError",
    "BinReadError",
    "NotFound",
    "DuplicateId",
    "DuplicateNamespacedId",
    "InvalidMagic",
    "UnsupportedVersion",
    "InvalidNamespace",
    "Corruption",
    "DecompressionFailed",
    "PathError",
    "OtherError",
]

__version__: str = _marrowvale.__version__

#: The environment variable open() reads when it is given no archive.
ARCHIVE_VARIABLE: str = _marrowvale._ARCHIVE_VARIABLE



def __getattr__(name: str) -> object:
    # The records come with `typing`, which costs more to import than the rest of the package:
    # loaded when first asked for.
    if name in ("Header", "Finding", "Loss"):
        from . import _records

        return getattr(_records, name)
    raise AttributeError(f"module 'marrowvale' has no attribute {name!r}")


def open(
    path: str | bytes | os.PathLike[str] | os.PathLike[bytes] | None = None,
    *,
    data: object = None,
    salvage: bool = False,
    mapped: bool = False,
) -> Archive:
    """Open an archive read-only: read its header and its whole directory.

    path: the archive file. Without it (and without data) the archive is where the
        marrowvale tool looks: the path MARROWVALE_PORTAL_DAT names when it is set and not
        empty (it must exist then), else ./portal.dat in the working folder.
    data: instead of a path, the archive's bytes: any bytes-like object. A read-only one
        (bytes, a read-only memoryview or mmap) is used in place and must stay unchanged
        while the archive is open; a writable one is copied first.
    salvage: open a damaged archive anyway: directory nodes that cannot be read are left
        out, and the archive's losses attribute says what was lost.
    mapped: read the file through a memory mapping, which is faster; only for a file that
        no other program changes while it is open (one that shrinks kills the process).

    Returns an Archive; use it in a with statement, or call its close(). Raises PathError
    (also an OSError: FileNotFoundError for a missing path) when the file cannot be opened,
    and another DatError when it is not an archive that can be read.
    """
    if data is not None:
        if path is not None:
            raise TypeError("open() takes a path or data, not both")
        if mapped:
            raise TypeError("open(data=...) reads memory: mapped does not apply")
        return _marrowvale._open_data(data, salvage)
    # Where the archive is, by the rule the tool follows too; the note says why it is there.
    given = None if path is None else os.fspath(path)
    encoded, source = _marrowvale._locate_archive(None if given is None else os.fsencode(given))
    if given is not None:
        path, note = given, ""
    elif source == "variable":
        path, note = os.fsdecode(encoded), f" (named by {ARCHIVE_VARIABLE})"
    else:
        path = os.fsdecode(encoded)
        note = (f" ({path} in {_working_folder()}: no archive was named, "
                f"and {ARCHIVE_VARIABLE} is not set)")
    return _marrowvale._open_path(path, encoded, salvage, mapped, note)


def _working_folder() -> str:
    try:
        return os.getcwd()
    except OSError:
        return "the working folder"
