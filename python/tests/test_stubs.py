# SPDX-License-Identifier: MIT
"""The type stubs describe the module as it is: every public name, and no name it lacks."""

from __future__ import annotations

import ast
import inspect
import sys
from pathlib import Path

import pytest

import marrowvale
from marrowvale import _marrowvale

STUB = Path(_marrowvale.__file__).with_name("_marrowvale.pyi")


def declared(body: list) -> set:
    names = set()
    for node in body:
        if isinstance(node, (ast.FunctionDef, ast.ClassDef)):
            names.add(node.name)
        elif isinstance(node, ast.AnnAssign) and isinstance(node.target, ast.Name):
            names.add(node.target.id)
    return names


def stub_names() -> dict:
    """The stub's module-level names under "", and each class's own names under its name."""
    tree = ast.parse(STUB.read_text(encoding="utf-8"))
    names = {"": declared(tree.body)}
    for node in tree.body:
        if isinstance(node, ast.ClassDef):
            names[node.name] = declared(node.body)
    return names


def public(names) -> set:
    return {name for name in names if not name.startswith("_")}


def test_the_stub_declares_what_the_module_has():
    stub = stub_names()
    assert public(stub[""]) == public(dir(_marrowvale))
    for cls in ("Archive", "Entry", "EntryIterator"):
        assert public(stub[cls]) == public(vars(getattr(_marrowvale, cls))), cls


@pytest.mark.parametrize("name", marrowvale.__all__)
def test_every_exported_name_is_there_and_documented(name):
    value = getattr(marrowvale, name)
    if callable(value):
        assert inspect.getdoc(value), name


USE = '''
import marrowvale

with marrowvale.open("portal.dat", salvage=True) as archive:
    count: int = len(archive)
    entry = archive.entry(0x09000001)
    data: bytes = archive.read(entry, raw=True) + archive.read(entry.id)
    length: int = archive.read_into(entry.id, bytearray(archive.length(entry)))
    block: int = archive.header.block_size
    kinds: list[str] = [finding.kind for finding in archive.verify(jobs=2)]
    parents = [loss.parent for loss in archive.losses]
    table = archive.motion_table(0x09000001)
    try:
        archive.read(0x7E000000)
    except marrowvale.NotFound as error:
        debug: str = error.debug
    name: str | None = marrowvale.command_name(0x41000003)
archive.read("0x09000001")
'''


def test_a_type_checker_finds_the_package_typed_and_checks_calls(tmp_path, monkeypatch):
    api = pytest.importorskip("mypy.api")
    script = tmp_path / "use.py"
    script.write_text(USE, encoding="utf-8")
    folder = Path(marrowvale.__file__).parents[1]
    if folder.name not in ("site-packages", "dist-packages"):
        # A build tree's package, found as PYTHONPATH finds it; an installed one mypy finds
        # through the interpreter (py.typed).
        monkeypatch.setenv("MYPYPATH", str(folder))
    options = ["--strict", "--no-error-summary", "--cache-dir", str(tmp_path / "cache"),
               "--python-executable", sys.executable]
    assert api.run(options + ["-p", "marrowvale"])[:2] == ("", "")
    out, errors, _ = api.run(options + [str(script)])
    assert errors == ""
    assert out.splitlines() == [
        f'{script}:18: error: Argument 1 to "read" of "Archive" has incompatible type "str"; '
        f'expected "Union[int, Entry]"  [arg-type]']
