# SPDX-License-Identifier: MIT
"""Reading files: the bytes the tool's cat gives, decompressed or raw, into new bytes or into a
buffer of the caller's."""

from __future__ import annotations

import array
import mmap

import pytest

import marrowvale
from conftest import tool_ids
from fixture_ids import (COMPRESSED_ID, EMPTY_ID, SHORT_STREAM_ID, STORED_ID, TEXT_ID)


@pytest.mark.parametrize("name", ["sound.dat", "sharing.dat", "sample"])
@pytest.mark.parametrize("raw", [False, True])
def test_every_file_reads_as_the_tools_cat(request, archives, tool, name, raw):
    path = request.getfixturevalue("sample") if name == "sample" else archives / name
    ids = tool_ids(path)
    told = tool(path, "cat", *(["--raw"] if raw else []), *(f"0x{i:08X}" for i in ids))
    with marrowvale.open(path) as archive:
        read = [archive.read(i, raw=raw) for i in ids]
        # What a file's entry or its stream's prefix declares; a damaged stream may yield less.
        lengths = {i: archive.length(i, raw=raw) for i in ids}
    assert b"".join(read) == told
    assert {i: len(b) for i, b in zip(ids, read) if i != SHORT_STREAM_ID} == \
        {i: n for i, n in lengths.items() if i != SHORT_STREAM_ID}
    if raw:
        assert [len(b) for b in read] == [e.size for e in marrowvale.open(path)]


@pytest.mark.parametrize("id_, raw, expected", [
    (TEXT_ID, False, b"hello, archive\n"),
    (EMPTY_ID, False, b""),
    # A stream that ends long before the 1,000 bytes it declares is what it decodes to.
    (SHORT_STREAM_ID, False, b"abcabc"),
    (STORED_ID, False, bytes((i * 7 + i // 256) & 0xFF for i in range(3000))),
])
def test_files_hold_what_was_written(archives, id_, raw, expected):
    with marrowvale.open(archives / "sound.dat") as archive:
        assert archive.read(id_, raw=raw) == expected
        assert archive.read(archive.entry(id_), raw=raw) == expected


def test_a_stream_that_ends_early_needs_the_room_it_declares_and_yields_less(archives):
    with marrowvale.open(archives / "sound.dat") as archive:
        length = archive.length(SHORT_STREAM_ID)
        buffer = bytearray(length)
        assert 6 < length <= 1000
        assert archive.read_into(SHORT_STREAM_ID, buffer) == 6
        assert buffer[:6] == b"abcabc"
        with pytest.raises(ValueError, match=f"needs a buffer of {length} bytes"):
            archive.read_into(SHORT_STREAM_ID, bytearray(6))


def test_a_compressed_file_raw_is_its_stored_stream(archives):
    with marrowvale.open(archives / "sound.dat") as archive:
        entry = archive.entry(COMPRESSED_ID)
        stored = archive.read(COMPRESSED_ID, raw=True)
        text = archive.read(COMPRESSED_ID)
    assert len(stored) == entry.size < len(text)
    assert int.from_bytes(stored[:4], "little") == len(text)


@pytest.mark.parametrize("make_buffer", [
    lambda n: bytearray(n),
    lambda n: memoryview(bytearray(n + 10))[5:],
    lambda n: array.array("B", bytes(n)),
    lambda n: mmap.mmap(-1, max(n, 1)),
], ids=["bytearray", "memoryview slice", "array", "anonymous mmap"])
@pytest.mark.parametrize("raw", [False, True])
def test_read_into_fills_the_start_of_any_writable_buffer(archives, make_buffer, raw):
    with marrowvale.open(archives / "sound.dat") as archive:
        for entry in archive:
            expected = archive.read(entry, raw=raw)
            room = archive.length(entry, raw=raw) + 3
            buffer = make_buffer(room)
            assert archive.read_into(entry.id, buffer, raw=raw) == len(expected)
            assert bytes(memoryview(buffer)[:len(expected)]) == expected
            assert bytes(memoryview(buffer)[len(expected):room]) == bytes(room - len(expected))


@pytest.mark.parametrize("id_, raw", [(TEXT_ID, False), (TEXT_ID, True), (COMPRESSED_ID, False),
                                      (COMPRESSED_ID, True)])
def test_read_into_a_buffer_too_small_names_the_length_needed(archives, id_, raw):
    buffer = bytearray(b"untouched")
    with marrowvale.open(archives / "sound.dat") as archive:
        needed = archive.length(id_, raw=raw)
        with pytest.raises(ValueError) as raised:
            archive.read_into(id_, buffer, raw=raw)
    assert str(raised.value) == (f"file 0x{id_:08X} needs a buffer of {needed} bytes, and the "
                                 f"buffer given holds 9")
    assert buffer == b"untouched"


@pytest.mark.parametrize("buffer", [b"read-only bytes", memoryview(b"x" * 20), "text"])
def test_read_into_needs_a_writable_buffer(archives, buffer):
    with marrowvale.open(archives / "sound.dat") as archive, pytest.raises(TypeError):
        archive.read_into(TEXT_ID, buffer)


@pytest.mark.parametrize("id_, error", [
    ("0x0A000001", TypeError),
    (1.0, TypeError),
    (None, TypeError),
    (-1, OverflowError),
    (2**32, OverflowError),
    (0x7E000000, marrowvale.NotFound),
])
def test_an_id_is_a_32_bit_int_or_an_entry(archives, id_, error):
    with marrowvale.open(archives / "sound.dat") as archive:
        for read in (archive.read, archive.length, archive.entry, archive.motion_table,
                     lambda i: archive.read_into(i, bytearray(100))):
            with pytest.raises(error):
                read(id_)
