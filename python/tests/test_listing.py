# SPDX-License-Identifier: MIT
"""The index as Python sees it: entries by ascending id, as the tool lists them."""

from __future__ import annotations

import pickle

import pytest

import marrowvale
from conftest import tool_json
from fixture_ids import (ALIAS_ID, COMPRESSED_ID, EMPTY_ID, HUMAN_TABLE_ID, ODD_FLOATS_TABLE_ID,
                         STORED_ID, TEXT_ID)

ARCHIVES = ["sound.dat", "sharing.dat", "damaged.dat", "empty.dat", "shadowed.dat"]


def archive_path(request, archives, name):
    return request.getfixturevalue("sample") if name == "sample" else archives / name


@pytest.mark.parametrize("name", ARCHIVES + ["sample"])
def test_entries_are_the_tools_listing_by_ascending_id(request, archives, name):
    path = archive_path(request, archives, name)
    listed = tool_json(path, "ls", "--json")
    with marrowvale.open(path) as archive:
        entries = list(archive)
        assert len(archive) == len(listed)
        assert archive.entries() == entries
    assert [
        {"id": f"0x{e.id:08X}", "bit_flags": e.bit_flags, "offset": e.offset, "size": e.size,
         "timestamp": e.timestamp, "version": e.version}
        for e in entries
    ] == listed
    assert [e.id for e in entries] == sorted(e.id for e in entries)


@pytest.mark.parametrize("type_, ids", [
    (0x09, [HUMAN_TABLE_ID, ODD_FLOATS_TABLE_ID]),
    (0x01, [STORED_ID, COMPRESSED_ID]),
    (0x0D, [EMPTY_ID]),
    (0x00, []),
    (0xFF, []),
])
def test_entries_of_a_type_are_the_ids_whose_high_byte_it_is(archives, type_, ids):
    with marrowvale.open(archives / "sound.dat") as archive:
        assert [e.id for e in archive.entries(type=type_)] == ids


def test_a_type_is_one_byte(archives):
    with marrowvale.open(archives / "sound.dat") as archive, pytest.raises(ValueError):
        archive.entries(type=0x100)


def test_the_sample_archive_by_type_is_its_whole_listing_in_pieces(sample):
    with marrowvale.open(sample) as archive:
        by_type = [e for t in range(256) for e in archive.entries(type=t)]
        assert by_type == list(archive)
        assert all(e.type == 0x09 for e in archive.entries(type=0x09))


@pytest.mark.parametrize("key, present", [
    (TEXT_ID, True),
    (ALIAS_ID, False),
    (0, False),
    (-1, False),
    (2**32 + TEXT_ID, False),
    ("0x0A000001", False),
    (None, False),
    (marrowvale.Entry(TEXT_ID, 0), True),  # an Entry stands for its id
    (marrowvale.Entry(ALIAS_ID, 0), False),
])
def test_membership_is_by_id(archives, key, present):
    with marrowvale.open(archives / "sound.dat") as archive:
        assert (key in archive) is present


def test_an_entry_has_the_fields_of_its_directory_entry(archives):
    with marrowvale.open(archives / "sound.dat") as archive:
        text = archive.entry(TEXT_ID)
        compressed = archive.entry(COMPRESSED_ID)
    assert (text.id, text.type, text.size, text.compressed, text.bit_flags) == \
        (TEXT_ID, 0x0A, 15, False, 0)
    assert (text.timestamp, text.version) == (0xFFFFFFFF, 0xFFFFFFFF)
    assert compressed.compressed and compressed.bit_flags & 1
    assert repr(text) == (f"marrowvale.Entry(id=0x0A000001, size=15, compressed=False, "
                          f"bit_flags=0x0, offset=0x{text.offset:08X}, timestamp=4294967295, "
                          f"version=4294967295)")
    with pytest.raises(AttributeError):
        text.id = 1  # type: ignore[misc]


def test_entries_compare_and_hash_by_value_and_survive_pickling(archives):
    with marrowvale.open(archives / "sound.dat") as first, \
            marrowvale.open(archives / "sound.dat") as second:
        a, b = first.entry(TEXT_ID), second.entry(TEXT_ID)
        assert a == b and a is not b and hash(a) == hash(b)
        assert a != first.entry(STORED_ID)
        assert len({a, b, first.entry(STORED_ID)}) == 2
        assert pickle.loads(pickle.dumps(a)) == a
        assert marrowvale.Entry(a.id, a.size, a.bit_flags, a.offset, a.timestamp,
                                a.version) == a


def test_shadowed_entries_are_the_earlier_entries_of_an_id(archives, tool):
    with marrowvale.open(archives / "shadowed.dat") as archive:
        assert [e.id for e in archive] == [STORED_ID, TEXT_ID]
        assert archive.read(TEXT_ID) == b"second"
        (shadowed,) = archive.shadowed
        assert (shadowed.id, shadowed.size) == (TEXT_ID, len(b"first"))
        assert archive.entry(TEXT_ID) != shadowed
    with marrowvale.open(archives / "sound.dat") as archive:
        assert archive.shadowed == []


def test_the_header_is_the_tools(archives):
    path = archives / "sound.dat"
    told = tool_json(path, "info", "--json")["header"]
    with marrowvale.open(path) as archive:
        header = archive.header
    assert isinstance(header, marrowvale.Header)
    fields = header._asdict()
    assert fields.pop("version_string") == bytes.fromhex(told.pop("version_string"))
    told.pop("version_string_text")
    assert fields == told


def test_iterating_goes_on_from_where_it_stands_and_hints_its_length(archives):
    with marrowvale.open(archives / "sound.dat") as archive:
        iterator = iter(archive)
        assert iterator.__length_hint__() == 7
        first = next(iterator)
        assert first.id == STORED_ID
        assert iterator.__length_hint__() == 6
        assert [e.id for e in iterator] == [e.id for e in archive.entries()[1:]]
        assert list(iterator) == []
