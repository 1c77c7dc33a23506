# SPDX-License-Identifier: MIT
"""open(): from a path, from memory, or from where the tool looks; salvage; the archive object
as Python's own file objects behave."""

from __future__ import annotations

import mmap
import os
import re
from pathlib import Path

import pytest

import marrowvale
from fixture_ids import TEXT_ID


@pytest.fixture
def elsewhere(tmp_path, monkeypatch):
    """A working folder of its own, the variable unset."""
    monkeypatch.chdir(tmp_path)
    monkeypatch.delenv("MARROWVALE_PORTAL_DAT", raising=False)
    return tmp_path


def contents(archive):
    return [(entry, archive.read(entry)) for entry in archive]


@pytest.mark.parametrize("given", [str, Path, os.fsencode], ids=["str", "Path", "bytes"])
def test_a_path_in_any_form_and_the_archive_keeps_it(archives, given):
    path = given(archives / "sound.dat")
    with marrowvale.open(path) as archive:
        assert archive.path == os.fspath(path)
        assert len(archive) == 7
        assert repr(archive) == f"<marrowvale.Archive path={os.fspath(path)!r} files=7>"


def test_without_a_path_the_variable_names_the_archive(archives, elsewhere, monkeypatch):
    (elsewhere / "portal.dat").symlink_to(archives / "empty.dat")
    monkeypatch.setenv("MARROWVALE_PORTAL_DAT", str(archives / "sound.dat"))
    with marrowvale.open() as archive:
        assert archive.path == str(archives / "sound.dat") and len(archive) == 7


@pytest.mark.parametrize("variable", [None, ""], ids=["unset", "empty"])
def test_without_the_variable_the_archive_is_portal_dat_in_the_working_folder(
        archives, elsewhere, monkeypatch, variable):
    if variable is not None:
        monkeypatch.setenv("MARROWVALE_PORTAL_DAT", variable)
    (elsewhere / "portal.dat").symlink_to(archives / "sound.dat")
    with marrowvale.open() as archive:
        assert archive.path == "./portal.dat" and len(archive) == 7


def test_a_variable_naming_a_path_that_is_not_utf8_is_read_as_its_bytes(
        archives, elsewhere, monkeypatch):
    name = os.fsdecode(b"sound-\xff.dat")
    (elsewhere / name).symlink_to(archives / "sound.dat")
    monkeypatch.setenv("MARROWVALE_PORTAL_DAT", name)
    with marrowvale.open() as archive:
        assert archive.path == name and len(archive) == 7


def test_a_variable_naming_nothing_is_an_error_not_passed_over(archives, elsewhere, monkeypatch):
    (elsewhere / "portal.dat").symlink_to(archives / "sound.dat")
    monkeypatch.setenv("MARROWVALE_PORTAL_DAT", "gone.dat")
    with pytest.raises(FileNotFoundError) as raised:
        marrowvale.open()
    assert str(raised.value) == ("cannot open the archive: No such file or directory "
                                 "(named by MARROWVALE_PORTAL_DAT)")
    assert raised.value.filename == "gone.dat"


def test_when_nothing_is_found_the_error_says_where_it_looked(elsewhere):
    with pytest.raises(marrowvale.PathError) as raised:
        marrowvale.open()
    assert isinstance(raised.value, FileNotFoundError)
    assert str(raised.value) == (
        f"cannot open the archive: No such file or directory (./portal.dat in {elsewhere}: "
        f"no archive was named, and MARROWVALE_PORTAL_DAT is not set)")
    assert raised.value.filename == "./portal.dat"


@pytest.mark.parametrize("make", [
    bytes, bytearray, memoryview, lambda data: memoryview(bytearray(data)).toreadonly(),
], ids=["bytes", "bytearray", "memoryview", "read-only memoryview"])
def test_an_archive_in_memory_reads_as_the_file_does(archives, make):
    data = (archives / "sound.dat").read_bytes()
    with marrowvale.open(archives / "sound.dat") as from_file, \
            marrowvale.open(data=make(data)) as in_memory:
        assert contents(in_memory) == contents(from_file)
        assert in_memory.header == from_file.header
        assert in_memory.path is None
        assert repr(in_memory) == f"<marrowvale.Archive data=<{len(data)} bytes> files=7>"


def test_a_writable_buffer_changed_after_open_changes_nothing_read(archives):
    data = bytearray((archives / "sound.dat").read_bytes())
    with marrowvale.open(data=data) as archive:
        data[:] = bytes(len(data))
        assert archive.read(TEXT_ID) == b"hello, archive\n"


def test_a_read_only_mapping_is_read_in_place_and_held_until_the_archive_closes(archives):
    with open(archives / "sound.dat", "rb") as file, \
            mmap.mmap(file.fileno(), 0, access=mmap.ACCESS_READ) as mapped:
        archive = marrowvale.open(data=mapped)
        assert archive.read(TEXT_ID) == b"hello, archive\n"
        with pytest.raises(BufferError):
            mapped.close()  # the archive reads it where it lies
        archive.close()


def test_damaged_memory_fails_as_a_damaged_file_does(archives):
    with pytest.raises(marrowvale.IoError, match="^damaged directory: "):
        marrowvale.open(data=(archives / "lost_node.dat").read_bytes())
    with pytest.raises(marrowvale.BinReadError, match="^too short to be an archive"):
        marrowvale.open(data=b"")


@pytest.mark.parametrize("arguments, error", [
    ({"path": "x.dat", "data": b""}, TypeError),
    ({"data": b"", "mapped": True}, TypeError),
    ({"data": "text"}, TypeError),
    ({"path": 1.5}, TypeError),
])
def test_arguments_that_make_no_sense_together(arguments, error):
    with pytest.raises(error):
        marrowvale.open(**arguments)


def test_a_mapped_archive_reads_as_one_read_by_system_calls(archives):
    with marrowvale.open(archives / "sound.dat") as plain, \
            marrowvale.open(archives / "sound.dat", mapped=True) as mapped:
        assert contents(mapped) == contents(plain)


@pytest.mark.parametrize("name, kept, losses", [
    ("lost_node.dat", [TEXT_ID], [("damaged", 0x7FFFFF00, 0x400, marrowvale.IoError)]),
    ("overfull.dat", [0, TEXT_ID], [("overfull", 0x400, None, marrowvale.BinReadError)]),
    ("sound.dat", None, []),
])
def test_salvage_keeps_what_the_readable_nodes_hold_and_says_what_was_lost(
        archives, name, kept, losses):
    with marrowvale.open(archives / name, salvage=True) as archive:
        if kept is not None:
            assert [entry.id for entry in archive] == kept
        found = [(loss.kind, loss.node, loss.parent, type(loss.error)) for loss in archive.losses]
        assert [(kind, node, parent) for kind, node, parent, _ in found] == \
            [(kind, node, parent) for kind, node, parent, _ in losses]
        for loss, (*_, error_class) in zip(archive.losses, losses):
            assert isinstance(loss.error, error_class)
            # The error an open without salvage raises there.
            with pytest.raises(error_class) as raised:
                marrowvale.open(archives / name)
            assert (str(raised.value), raised.value.debug) == (str(loss.error), loss.error.debug)
            assert re.match(r"^(lost|the root directory node)", loss.message)
    with marrowvale.open(archives / "sound.dat") as archive:
        assert archive.losses == []


def test_salvage_applies_to_memory_too(archives):
    with marrowvale.open(data=(archives / "lost_node.dat").read_bytes(), salvage=True) as archive:
        assert [entry.id for entry in archive] == [TEXT_ID]
        assert len(archive.losses) == 1


def test_the_archive_is_closed_when_the_with_block_ends_even_by_an_error(archives):
    with pytest.raises(KeyError):
        with marrowvale.open(archives / "sound.dat") as archive:
            assert not archive.closed
            archive.read(0x7E000001)
    assert archive.closed
