# SPDX-License-Identifier: MIT
"""The exceptions of the package: one class per variant of the library's error type."""

from __future__ import annotations

TYPE_CHECKING = False  # as typing.TYPE_CHECKING, without importing typing at run time

if TYPE_CHECKING:
    from typing import Any, ClassVar, Optional

__all__ = [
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


class DatError(Exception):
    """An error of the archive library.

    ``str(error)`` is the library's message, one line of words with ids and offsets in
    hexadecimal: "file 0x09000001 is not in the archive". The attributes say more:

    - ``debug``: the error's debug form, as the library renders it: "NotFound(150994945)";
    - ``variant``: the name of the library's error variant: "NotFound";
    - ``offset``: where in the archive the failed read began, when known, else None;
    - ``file_id``: the file the error concerns, when known, else None.
    """

    __module__ = "marrowvale"
    variant: ClassVar[str] = ""

    def __init__(
        self,
        message: str = "",
        *,
        debug: str = "",
        offset: Optional[int] = None,
        file_id: Optional[int] = None,
    ) -> None:
        super().__init__(message)
        self.message = message
        self.debug = debug
        self.offset = offset
        self.file_id = file_id

    def __str__(self) -> str:
        return self.message

    def __reduce__(self) -> Any:
        return (
            _from_library,
            (
                self.variant,
                self.message,
                self.debug,
                self.offset,
                self.file_id,
                getattr(self, "errno", None),
                getattr(self, "strerror", None),
                getattr(self, "filename", None),
                isinstance(self, MemoryError),
            ),
        )


class IoError(DatError, OSError):
    """Reading the archive failed, or it ended inside what was read (variant Io).

    Also an OSError: ``errno`` is the operating system's error number when it raised the
    error, None when the archive simply ended ("failed to fill whole buffer"); ``filename``
    is the archive's path (None for an archive in memory). When a file's bytes could not be
    held ("cannot hold its 157286400 decompressed bytes: out of memory"), also a MemoryError."""

    __module__ = "marrowvale"
    variant = "Io"


class BinReadError(DatError):
    """A record could not be read: the archive header, a directory entry or a motion table
    (variant BinRead). When the operating system refused the read (a directory given as the
    archive), also the OSError its error number calls for, with errno and filename."""

    __module__ = "marrowvale"
    variant = "BinRead"


class NotFound(DatError, KeyError):
    """The id is not in the archive (variant NotFound). Also a KeyError."""

    __module__ = "marrowvale"
    variant = "NotFound"


class DuplicateId(DatError):
    """Variant DuplicateId (no operation of the library raises it today)."""

    __module__ = "marrowvale"
    variant = "DuplicateId"


class DuplicateNamespacedId(DatError):
    """Variant DuplicateNamespacedId (no operation of the library raises it today)."""

    __module__ = "marrowvale"
    variant = "DuplicateNamespacedId"


class InvalidMagic(DatError):
    """Variant InvalidMagic (no operation of the library raises it today)."""

    __module__ = "marrowvale"
    variant = "InvalidMagic"


class UnsupportedVersion(DatError):
    """Variant UnsupportedVersion (no operation of the library raises it today)."""

    __module__ = "marrowvale"
    variant = "UnsupportedVersion"


class InvalidNamespace(DatError):
    """Variant InvalidNamespace (no operation of the library raises it today)."""

    __module__ = "marrowvale"
    variant = "InvalidNamespace"


class Corruption(DatError):
    """The archive is damaged in a way the reader refuses: a directory or a chain that loops
    or reads more blocks than the archive holds (variant Corruption)."""

    __module__ = "marrowvale"
    variant = "Corruption"


class DecompressionFailed(DatError):
    """Variant DecompressionFailed (decompression never fails today: a damaged stream yields
    what it can)."""

    __module__ = "marrowvale"
    variant = "DecompressionFailed"


class PathError(DatError, OSError):
    """The archive file could not be opened (variant PathError).

    Also an OSError with ``errno`` and ``filename``, and the OSError subclass the error number
    calls for: a missing path raises an exception that is a FileNotFoundError too."""

    __module__ = "marrowvale"
    variant = "PathError"


class OtherError(DatError):
    """Any other failure, in words (variant Other): an archive that changed while a whole
    pass read it, a buffer too small to read a file into."""

    __module__ = "marrowvale"
    variant = "Other"


_BY_VARIANT = {cls.variant: cls for cls in DatError.__subclasses__()}

# (exception class, built-in exception class) -> a class that is both, made when first needed.
_COMBINED: "dict[tuple[type[DatError], type[Exception]], type[DatError]]" = {}


def _combined(base: "type[DatError]", also: "type[Exception]") -> "type[DatError]":
    """`base`, made also an `also` under the same name."""
    if issubclass(base, also):
        return base
    combined = _COMBINED.get((base, also))
    if combined is None:
        combined = type(
            base.__name__,
            (base, also),
            {"__module__": base.__module__, "__qualname__": base.__qualname__,
             "__doc__": base.__doc__},
        )
        _COMBINED[(base, also)] = combined
    return combined


def _class_for(
    base: "type[DatError]", errno: Optional[int], out_of_memory: bool = False
) -> "type[DatError]":
    """`base`, made also the OSError subclass that `errno` calls for (FileNotFoundError for
    ENOENT), as OSError(errno, ...) itself picks it: any error the operating system raised is
    an OSError, a BinReadError for a directory given as the archive too. Memory that could not
    be had is a MemoryError as well."""
    if out_of_memory:
        return _combined(base, MemoryError)
    if errno is None:
        return base
    return _combined(base, type(OSError(errno, "")))


def _from_library(
    variant: str,
    message: str,
    debug: str,
    offset: Optional[int],
    file_id: Optional[int],
    errno: Optional[int] = None,
    strerror: Optional[str] = None,
    filename: Any = None,
    out_of_memory: bool = False,
) -> DatError:
    """The exception for one error of the library, built by the native module."""
    cls = _class_for(_BY_VARIANT.get(variant, OtherError), errno, out_of_memory)
    error: DatError = cls(message, debug=debug, offset=offset, file_id=file_id)
    if isinstance(error, OSError):
        # OSError's own fields, which its constructor would fill from (errno, strerror, ...);
        # errno is None for an I/O error of the reader's own (the archive simply ended).
        error.errno = errno  # type: ignore[assignment]
        error.strerror = strerror  # type: ignore[assignment]
        error.filename = filename
    return error
