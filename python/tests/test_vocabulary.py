# SPDX-License-Identifier: MIT
"""The motion command vocabulary: names and classes."""

from __future__ import annotations

import pytest

import marrowvale


@pytest.mark.parametrize("id_, name, class_", [
    (0x41000003, "Ready", "Posture"),
    (0x8000003D, "NonCombat", "Stance"),
    (0x10000062, "AttackHigh1", "AttackHigh"),
    (0x1000005C, "SlashMed", "AttackMedium"),
    (0x4000002B, "MagicBlast", "MagicGesture"),
    (0x4000001E, "AimLevel", "Aim"),
    (0x45000005, "WalkForward", "Locomotion"),
    (0x2500003B, "Jump", "Jump"),
    (0x00000000, "Invalid", "Invalid"),
    (0x41000004, None, "Posture"),  # unnamed: classed by its class byte
    (0x90000001, None, "UiPanel"),
    (0xFFFFFFFF, None, "Misc"),
])
def test_names_and_classes(id_, name, class_):
    assert marrowvale.command_name(id_) == name
    assert marrowvale.classify(id_) == class_


def test_the_whole_vocabulary_by_ascending_id():
    names = marrowvale.command_names()
    assert len(names) == 409
    assert list(names) == sorted(names)
    assert all(marrowvale.command_name(id_) == name for id_, name in names.items())


@pytest.mark.parametrize("id_", [-1, 2**32, "0x41000003"])
def test_an_id_is_a_32_bit_int(id_):
    with pytest.raises(TypeError):
        marrowvale.command_name(id_)
    with pytest.raises(TypeError):
        marrowvale.classify(id_)
