# SPDX-License-Identifier: MIT
"""Every error a damaged archive gives: its exception class, message, debug form and site."""

from __future__ import annotations

import errno
import os
import pickle
import re
import subprocess
import sys
from dataclasses import dataclass
from pathlib import Path
from typing import Callable, Optional, Tuple, Type

import pytest

import marrowvale
from fixture_ids import (CUT_TABLE_ID, CUT_VELOCITY_ID, LONG_RUN_ID, LOST_CHAIN_ID, PAST_THE_END,
                         TEXT_ID)

# Where a reader's field is declared, as a debug form shows it: the path depends on the build.
SITE = r"\(at [^)]*{}:\d+\)"
EOF_CAUSE = 'Error { kind: UnexpectedEof, message: "failed to fill whole buffer" }'


@dataclass
class Case:
    archive: str  # in the archives folder; "folder" is the folder itself
    action: Callable[[Path], object]
    raises: Tuple[Type[BaseException], ...]
    message: str
    debug: str  # a regular expression over the whole debug form
    offset: Optional[int]
    file_id: Optional[int]
    errno: Optional[int] = None


def open_only(path: Path) -> object:
    return marrowvale.open(path)


def reading(id_: int, how: str = "read") -> Callable[[Path], object]:
    def act(path: Path) -> object:
        with marrowvale.open(path) as archive:
            return getattr(archive, how)(id_)
    return act


CASES = {
    "missing path": Case(
        "no such archive.dat", open_only,
        (marrowvale.PathError, FileNotFoundError),
        "cannot open the archive: No such file or directory",
        r'PathError \{ path: ".*/no such archive\.dat", source: Os \{ code: 2, kind: NotFound, '
        r'message: "No such file or directory" \} \}',
        None, None, errno.ENOENT),
    "a folder": Case(
        "folder", open_only,
        (marrowvale.BinReadError, IsADirectoryError),
        "is a directory, not an archive",
        r'BinRead\(ReadError \{ cause: Os \{ code: 21, kind: IsADirectory, message: "Is a '
        r'directory" \}, context: \["While parsing field \'magic\' in DatHeader '
        + SITE.format("dat_database.hpp") + r'"\] \}\)',
        320, None, errno.EISDIR),
    "too short": Case(
        "short.dat", open_only, (marrowvale.BinReadError,),
        "too short to be an archive: it is 330 bytes long, and the archive header alone needs "
        "400 bytes (it ends at offset 0x190)",
        r"BinRead\(ReadError \{ cause: " + re.escape(EOF_CAUSE)
        + r", context: \[\"While parsing field 'file_size' in DatHeader "
        + SITE.format("dat_database.hpp") + r'"\] \}\)',
        320, None),
    "overfull node": Case(
        "overfull.dat", open_only, (marrowvale.BinReadError,),
        "damaged directory: the directory node at 0x00000400 lists more entries than the 61 a "
        "node holds",
        r"BinRead\(ReadError \{ cause: " + re.escape(EOF_CAUSE)
        + r", context: \[\"While parsing field 'bit_flags' in DatFileEntry "
        + SITE.format("file_index.hpp") + r'"\] \}\)',
        0x400, None),
    "node past the end": Case(
        "lost_node.dat", open_only, (marrowvale.IoError, OSError),
        "damaged directory: the block chain of the directory node at 0x7FFFFF00 runs past the "
        "end of the archive at 0x7FFFFF00 (4096 bytes)",
        re.escape(f"Io({EOF_CAUSE})"), PAST_THE_END, None),
    "chain past the end": Case(
        "damaged.dat", reading(LOST_CHAIN_ID), (marrowvale.IoError, OSError),
        "the block chain of file 0x02000001 runs past the end of the archive at 0x7FFFFF00 "
        "(67584 bytes)",
        re.escape(f"Io({EOF_CAUSE})"), PAST_THE_END, LOST_CHAIN_ID),
    "raw chain past the end": Case(
        "damaged.dat", lambda path: marrowvale.open(path).read(LOST_CHAIN_ID, raw=True),
        (marrowvale.IoError,),
        "the block chain of file 0x02000001 runs past the end of the archive at 0x7FFFFF00 "
        "(67584 bytes)",
        re.escape(f"Io({EOF_CAUSE})"), PAST_THE_END, LOST_CHAIN_ID),
    "missing id": Case(
        "sound.dat", reading(0x7E000001), (marrowvale.NotFound, KeyError),
        "file 0x7E000001 is not in the archive", re.escape("NotFound(2113929217)"),
        None, 0x7E000001),
    "missing entry": Case(
        "sound.dat", reading(0x7E000001, "entry"), (marrowvale.NotFound, KeyError),
        "file 0x7E000001 is not in the archive", re.escape("NotFound(2113929217)"),
        None, 0x7E000001),
    "table cut short": Case(
        "damaged.dat", reading(CUT_TABLE_ID, "motion_table"), (marrowvale.BinReadError,),
        "motion table 0x09000003 is cut short: a value at offset 0x8 runs past the end of its "
        "10 bytes",
        re.escape(f"BinRead(ReadError {{ cause: {EOF_CAUSE}, context: [] }})"), 8, CUT_TABLE_ID),
    "table cut in a vector": Case(
        "damaged.dat", reading(CUT_VELOCITY_ID, "motion_table"), (marrowvale.BinReadError,),
        "motion table 0x09000004 is cut short: a value at offset 0x2C runs past the end of its "
        "47 bytes while parsing field 'y' in Vector3",
        r"BinRead\(ReadError \{ cause: " + re.escape(EOF_CAUSE)
        + r", context: \[\"While parsing field 'y' in Vector3 " + SITE.format("math.hpp")
        + r'"\] \}\)',
        0x2C, CUT_VELOCITY_ID),
    "text as a table": Case(
        "sound.dat", reading(TEXT_ID, "motion_table"), (marrowvale.BinReadError,),
        "motion table 0x0A000001 is cut short: a value at offset 0xC runs past the end of its "
        "15 bytes (file 0x0A000001 has type 0x0A, not 0x09)",
        re.escape(f"BinRead(ReadError {{ cause: {EOF_CAUSE}, context: [] }})"), 12, TEXT_ID),
}


@pytest.fixture(scope="module")
def damaged(archives, tmp_path_factory) -> Path:
    folder = tmp_path_factory.mktemp("damaged")
    for name in os.listdir(archives):
        os.symlink(archives / name, folder / name)
    (folder / "short.dat").write_bytes(bytes(330))
    (folder / "folder").mkdir()
    return folder


@pytest.mark.parametrize("case", CASES.values(), ids=CASES.keys())
def test_each_error_has_its_class_message_debug_form_and_site(damaged, case):
    path = damaged / case.archive
    with pytest.raises(case.raises) as raised:
        case.action(path)
    error = raised.value
    assert isinstance(error, marrowvale.DatError)
    assert str(error) == error.message == case.message
    assert re.fullmatch(case.debug, error.debug), error.debug
    assert error.debug.startswith(error.variant)
    assert (error.offset, error.file_id) == (case.offset, case.file_id)
    # Named as the package's class for the variant, which it is.
    assert isinstance(error, getattr(marrowvale, type(error).__name__))
    if isinstance(error, OSError):
        assert error.errno == case.errno
        assert error.filename == str(path)


def test_a_missing_path_is_the_file_not_found_error_open_gives(damaged):
    path = damaged / "absent.dat"
    with pytest.raises(FileNotFoundError) as ours:
        marrowvale.open(path)
    with pytest.raises(FileNotFoundError) as builtins_open:
        open(path, "rb")
    assert ours.value.errno == builtins_open.value.errno
    assert ours.value.strerror == builtins_open.value.strerror
    assert ours.value.filename == builtins_open.value.filename


def test_errors_survive_pickling_with_what_they_say(damaged):
    for case in CASES.values():
        with pytest.raises(marrowvale.DatError) as raised:
            case.action(damaged / case.archive)
        copy = pickle.loads(pickle.dumps(raised.value))
        assert type(copy).__mro__ == type(raised.value).__mro__
        assert (str(copy), copy.debug, copy.offset, copy.file_id) == \
            (str(raised.value), raised.value.debug, raised.value.offset, raised.value.file_id)


def test_not_found_reads_as_a_key_error_and_the_archive_stays_usable(damaged):
    with marrowvale.open(damaged / "sound.dat") as archive:
        try:
            archive.read(0x7E000001)
        except KeyError as error:
            assert str(error) == "file 0x7E000001 is not in the archive"
            assert error.args == ("file 0x7E000001 is not in the archive",)
        assert archive.read(TEXT_ID) == b"hello, archive\n"


# Run in a child whose address space is capped just above what it holds once the archive is open:
# room for the long run's 8 MB as stored, not for its 64 MiB decompressed.
LOW_MEMORY_CHILD = """
import resource, sys
import marrowvale
with marrowvale.open(sys.argv[1]) as archive:
    with open("/proc/self/status") as status:
        held = next(int(line.split()[1]) << 10 for line in status if line.startswith("VmSize:"))
    resource.setrlimit(resource.RLIMIT_AS, (held + (32 << 20),) * 2)
    try:
        archive.read(int(sys.argv[2]))
    except MemoryError as error:
        print(type(error).__name__, isinstance(error, marrowvale.DatError), error.file_id, error)
    for finding in archive.verify(jobs=2):
        print(finding.kind, finding.message)
    print(archive.read(int(sys.argv[3])))
"""


def test_a_file_too_large_to_hold_is_a_memory_error_and_the_archive_stays_usable(archives):
    child = subprocess.run(
        [sys.executable, "-c", LOW_MEMORY_CHILD, str(archives / "long_run.dat"),
         str(LONG_RUN_ID), str(TEXT_ID)],
        capture_output=True, text=True, timeout=120, check=False)
    message = "file 0x0A000002: cannot hold its 67108864 decompressed bytes: out of memory"
    assert (child.returncode, child.stderr) == (0, "")
    assert child.stdout.splitlines() == [
        f"IoError True {LONG_RUN_ID} {message}",
        f"failed {message}",
        "b'kept'",
    ]


CLOSED_USES = {
    "len": len,
    "iter": iter,
    "in": lambda archive: TEXT_ID in archive,
    "read": lambda archive: archive.read(TEXT_ID),
    "read_into": lambda archive: archive.read_into(TEXT_ID, bytearray(100)),
    "length": lambda archive: archive.length(TEXT_ID),
    "entry": lambda archive: archive.entry(TEXT_ID),
    "entries": lambda archive: archive.entries(),
    "header": lambda archive: archive.header,
    "shadowed": lambda archive: archive.shadowed,
    "losses": lambda archive: archive.losses,
    "motion_table": lambda archive: archive.motion_table(0x09000001),
    "verify": lambda archive: archive.verify(),
}


@pytest.mark.parametrize("use", CLOSED_USES.values(), ids=CLOSED_USES.keys())
def test_a_closed_archive_refuses_everything_as_a_closed_file_does(damaged, use):
    archive = marrowvale.open(damaged / "sound.dat")
    archive.close()
    with pytest.raises(ValueError, match="^I/O operation on closed archive$"):
        use(archive)


def test_closing_twice_does_nothing_and_an_iterator_stops_at_close(damaged):
    with marrowvale.open(damaged / "sound.dat") as archive:
        iterator = iter(archive)
        next(iterator)
    assert archive.closed
    archive.close()
    with pytest.raises(ValueError, match="closed archive"):
        next(iterator)
    assert repr(archive) == "<marrowvale.Archive [closed]>"
