# SPDX-License-Identifier: MIT
"""verify(): the tool's verify as records."""

from __future__ import annotations

import pytest

import marrowvale
from conftest import tool_json
from fixture_ids import (ALIAS_ID, CUT_TABLE_ID, CUT_VELOCITY_ID, LOST_CHAIN_ID, OVERLAP_ID,
                         PAST_THE_END, STORED_ID, TEXT_ID)


@pytest.mark.parametrize("name", ["sound.dat", "damaged.dat", "sharing.dat", "shadowed.dat",
                                  "shared_node.dat", "empty.dat", "sample"])
@pytest.mark.parametrize("jobs", [1, 3])
def test_findings_are_the_tools(request, archives, name, jobs):
    path = request.getfixturevalue("sample") if name == "sample" else archives / name
    report = tool_json(path, "verify", "--json", statuses=(0, 1))
    with marrowvale.open(path) as archive:
        findings = archive.verify(jobs=jobs)
    ours = [{"node" if f.kind == "directory node" else "id": f"0x{f.id:08X}", "kind": f.kind,
             "message": f.message} for f in findings]
    # The tool's nodes come first, as the findings of id 0.
    assert ours == sorted(report["damaged"] + report["warnings"], key=lambda f: f.get("id", ""))
    assert [f.severity for f in findings] == \
        ["damage" if f in report["damaged"] else "warning" for f in ours]


@pytest.mark.parametrize("name, expected", [
    ("damaged.dat", [
        ("failed", "damage", LOST_CHAIN_ID, (LOST_CHAIN_ID,), PAST_THE_END),
        ("motion table", "damage", CUT_TABLE_ID, (CUT_TABLE_ID,), 8),
        ("motion table", "damage", CUT_VELOCITY_ID, (CUT_VELOCITY_ID,), 0x2C),
    ]),
    ("sharing.dat", [
        ("alias", "warning", ALIAS_ID, (ALIAS_ID, STORED_ID), "stored"),
        ("refused", "damage", OVERLAP_ID, (OVERLAP_ID, STORED_ID), "second block"),
    ]),
    ("shadowed.dat", [("shadowed", "warning", TEXT_ID, (TEXT_ID,), "shadowed")]),
])
def test_each_finding_names_the_files_and_the_offset_it_concerns(archives, name, expected):
    with marrowvale.open(archives / name) as archive:
        findings = archive.verify()
        stored = archive.entry(STORED_ID) if STORED_ID in archive else None
        places = {
            "stored": stored and stored.offset,
            "shadowed": archive.shadowed[0].offset if archive.shadowed else None,
        }
    for finding, (kind, severity, id_, ids, offset) in zip(findings, expected, strict=True):
        assert (finding.kind, finding.severity, finding.id, finding.ids) == \
            (kind, severity, id_, ids)
        if offset == "second block":
            # The overlap starts inside the stored file's chain, in its second block.
            assert f"0x{finding.offset:08X}" in finding.message
        else:
            assert finding.offset == places.get(offset, offset)


def test_a_salvaged_archive_is_verified_as_far_as_its_directory_reaches(archives):
    with marrowvale.open(archives / "lost_node.dat", salvage=True) as archive:
        assert archive.verify() == []
        assert [loss.kind for loss in archive.losses] == ["damaged"]


def test_a_directory_node_that_overlaps_another_is_damage_named_by_its_offset(archives):
    with marrowvale.open(archives / "shared_node.dat") as archive:
        findings = archive.verify()
    assert [(f.kind, f.severity, f.ids) for f in findings] == [("directory node", "damage", ())]
    node = findings[0]
    assert node.message.startswith(f"the directory node at 0x{node.id:08X} shares bytes ")
    assert f"0x{node.offset:08X}" in node.message
