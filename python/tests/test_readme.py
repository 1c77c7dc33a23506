# SPDX-License-Identifier: MIT
"""The README's Python example runs as it stands, on a sample archive as ./portal.dat."""

from __future__ import annotations

import re

from conftest import REPOSITORY


def python_blocks(text: str) -> list:
    return re.findall(r"^```python\n(.*?)^```$", text, flags=re.MULTILINE | re.DOTALL)


def test_the_readme_example_runs(sample, tmp_path, monkeypatch, capsys):
    (example,) = python_blocks((REPOSITORY / "README.md").read_text(encoding="utf-8"))
    (tmp_path / "portal.dat").symlink_to(sample)
    monkeypatch.chdir(tmp_path)
    exec(compile(example, "README.md", "exec"), {"__name__": "__readme__"})
    lines = capsys.readouterr().out.splitlines()
    assert lines[0].endswith("files in blocks of 1024 bytes")
    assert "file 0x7E000000 is not in the archive / NotFound(2113929216)" in lines
    assert lines[-1] == "Ready Posture"
