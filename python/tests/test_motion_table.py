# SPDX-License-Identifier: MIT
"""Motion tables as the tool's JSON gives them: equal to json.loads of the tool's output, fields in
the same order, but for ids (ints here, strings there) and NaN and infinities (floats here,
strings there). The package makes its dicts from the parsed table, never from that text."""

from __future__ import annotations

import json
import math
from typing import Any

import pytest

import marrowvale
from conftest import tool_ids
from fixture_ids import HUMAN_TABLE_ID, ODD_FLOATS_TABLE_ID, STORED_ID


def as_python(value: Any) -> Any:
    """The tool's JSON value as the package gives it, told apart from the package's own
    conversion: every "0x..." string an int, the strings the tool writes for floats JSON
    cannot hold floats."""
    if isinstance(value, dict):
        return {key: as_python(item) for key, item in value.items()}
    if isinstance(value, list):
        return [as_python(item) for item in value]
    if isinstance(value, str) and value.startswith("0x"):
        return int(value, 16)
    if value in ("NaN", "inf", "-inf"):
        return float(value)
    return value


def comparable(value: Any) -> Any:
    """NaN, which equals nothing, as a marker that equals itself; each dict's keys, in order, beside
    it, so that the fields are compared in the order the tool writes them too."""
    if isinstance(value, dict):
        return (list(value), {key: comparable(item) for key, item in value.items()})
    if isinstance(value, list):
        return [comparable(item) for item in value]
    if isinstance(value, float) and math.isnan(value):
        return "<NaN>"
    return value


def told(tool, path, id_):
    return json.loads(tool(path, "motion-table", f"0x{id_:08X}", "--format", "json"))


@pytest.mark.parametrize("id_", [HUMAN_TABLE_ID, ODD_FLOATS_TABLE_ID])
def test_a_table_is_the_tools_json(archives, tool, id_):
    path = archives / "sound.dat"
    with marrowvale.open(path) as archive:
        table = archive.motion_table(id_)
    assert comparable(table) == comparable(as_python(told(tool, path, id_)))
    assert table["id"] == id_


def test_every_table_of_the_sample_archive_is_the_tools_json(sample, tool):
    ids = [i for i in tool_ids(sample) if i >> 24 == 0x09]
    assert ids
    with marrowvale.open(sample) as archive:
        for id_ in ids:
            assert comparable(archive.motion_table(id_)) == \
                comparable(as_python(told(tool, sample, id_)))


def test_ids_are_ints_names_str_and_floats_float(archives):
    with marrowvale.open(archives / "sound.dat") as archive:
        table = archive.motion_table(ODD_FLOATS_TABLE_ID)
    known, unknown = table["style_defaults"]
    assert known == {"style": 0x8000003C, "style_name": "HandCombat",
                     "substate": 0x41000003, "substate_name": "Ready"}
    # A substate the vocabulary does not resolve is the key's low half alone, unnamed.
    assert unknown == {"style": 0x80000999, "style_name": None, "substate": 0x0007,
                       "substate_name": None}
    (modifier,) = table["modifiers"]
    motion = modifier["motion"]
    assert (motion["bitfield"], motion["flags"]) == (0xFF, 3)
    first, second = motion["anims"]
    assert (first["anim_id"], first["start_frame"], first["end_frame"]) == (0x03000011, -5, 7)
    assert math.isnan(first["fps"]) and second["fps"] == 0.1
    assert motion["velocity"] == {"x": math.inf, "y": -0.0, "z": 1e-05}
    assert math.copysign(1.0, motion["velocity"]["y"]) == -1.0
    assert motion["omega"]["x"] == -math.inf and math.isnan(motion["omega"]["y"])
    assert table["cycles"][0]["motion"]["velocity"] is None
    empty_group = table["links"][-1]
    assert (empty_group["key"], empty_group["motions"]) == (0x003D0001, [])


def test_a_file_of_another_type_is_no_table(archives):
    with marrowvale.open(archives / "sound.dat") as archive:
        with pytest.raises(marrowvale.BinReadError, match=r"has type 0x01, not 0x09\)$"):
            archive.motion_table(STORED_ID)
