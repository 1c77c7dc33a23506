# SPDX-License-Identifier: MIT
"""A motion table's JSON text, as the tool writes it, made into Python values."""

from __future__ import annotations

import json
from typing import Any, Dict

# Fields whose JSON value is an id written in hexadecimal ("0x8000003D", or "0x0003" for a
# substate the vocabulary does not resolve): ints here.
_ID_FIELDS = ("id", "default_style", "style", "key", "stance", "substate", "anim_id")
# Fields whose value is a float: JSON has no NaN or infinities, which the tool writes as the
# strings "NaN", "inf" and "-inf"; float() reads those and the numbers alike.
_FLOAT_FIELDS = ("fps", "x", "y", "z")


def _convert(fields: Dict[str, Any]) -> Dict[str, Any]:
    for name in _ID_FIELDS:
        value = fields.get(name)
        if isinstance(value, str):
            fields[name] = int(value, 16)
    for name in _FLOAT_FIELDS:
        value = fields.get(name)
        if isinstance(value, str):
            fields[name] = float(value)
    return fields


def from_json(text: str) -> Dict[str, Any]:
    """The table as dicts and lists: ids as ints, names kept, floats as floats."""
    table: Dict[str, Any] = json.loads(text, object_hook=_convert)
    return table
