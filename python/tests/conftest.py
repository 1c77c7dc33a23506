# SPDX-License-Identifier: MIT
"""Fixtures of the package's tests: archives our own writers make, and the marrowvale tool whose
outputs the package must agree with.

The programs come from a CMake build tree of this checkout: MARROWVALE_BUILD_DIR, else
build/default. scripts/test_python.sh builds them and sets it.
"""

from __future__ import annotations

import json
import os
import subprocess
from pathlib import Path
from typing import Any, Callable, List

import pytest

REPOSITORY = Path(__file__).resolve().parents[2]
BUILD = Path(os.environ.get("MARROWVALE_BUILD_DIR", REPOSITORY / "build" / "default"))
TOOL = BUILD / "apps" / "marrowvale" / "marrowvale"
MAKE_SAMPLE_ARCHIVE = BUILD / "libs" / "testkit" / "sample_archive" / "make_sample_archive"
WRITE_TEST_ARCHIVES = BUILD / "python" / "tests" / "write_test_archives"



def _program(path: Path) -> Path:
    if not path.exists():
        pytest.exit(f"{path} is missing: build it (scripts/test_python.sh does), or set "
                    f"MARROWVALE_BUILD_DIR to a build tree that has it", returncode=2)
    return path


@pytest.fixture(scope="session")
def archives(tmp_path_factory: pytest.TempPathFactory) -> Path:
    """The folder of write_test_archives' archives: sound.dat, damaged.dat, ..."""
    folder = tmp_path_factory.mktemp("archives")
    subprocess.run([str(_program(WRITE_TEST_ARCHIVES)), str(folder)], check=True)
    return folder


@pytest.fixture(scope="session")
def sample(tmp_path_factory: pytest.TempPathFactory) -> Path:
    """The synthetic sample archive of 2,000 files: many types, compressed and not, 255 motion
    tables at most, a directory several levels deep."""
    path = tmp_path_factory.mktemp("sample") / "portal.dat"
    subprocess.run([str(_program(MAKE_SAMPLE_ARCHIVE)), str(path), "--files", "2000"],
                   check=True, stdout=subprocess.DEVNULL)
    return path


def run_tool(archive: Path, *arguments: str, statuses: tuple = (0,)) -> bytes:
    """The tool's standard output for `marrowvale -a ARCHIVE ARGUMENTS...`, which must end with
    one of `statuses`."""
    done = subprocess.run([str(_program(TOOL)), "-a", str(archive), *arguments],
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    assert done.returncode in statuses, done.stderr.decode(errors="replace")
    return done.stdout


def tool_json(archive: Path, *arguments: str, statuses: tuple = (0,)) -> Any:
    return json.loads(run_tool(archive, *arguments, statuses=statuses))


@pytest.fixture(scope="session")
def tool() -> Callable[..., bytes]:
    return run_tool


def tool_ids(archive: Path) -> List[int]:
    return [int(entry["id"], 16) for entry in tool_json(archive, "ls", "--json")]
