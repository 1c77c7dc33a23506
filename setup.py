# SPDX-License-Identifier: MIT
"""Builds the native module marrowvale._marrowvale with CMake for pip (see pyproject.toml).

The module is CMake's target _marrowvale (python/CMakeLists.txt). By default it is configured
and built in a folder of its own under setuptools' build_temp, in Release, with nothing but the
libraries the module needs. MARROWVALE_CMAKE_BUILD_DIR names an existing build tree to build it
in instead (scripts/test_python.sh does so to reuse the libraries it has built); that tree is
configured with MARROWVALE_BUILD_PYTHON=ON and keeps its other settings.
"""

import os
import re
import shutil
import subprocess
import sys
import sysconfig
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = Path(__file__).resolve().parent


def project_version() -> str:
    text = (ROOT / "CMakeLists.txt").read_text(encoding="utf-8")
    match = re.search(r"project\(\s*marrowvale\s+VERSION\s+([0-9.]+)", text)
    if match is None:
        raise RuntimeError("CMakeLists.txt names no project version")
    return match.group(1)


class CMakeExtension(Extension):
    def __init__(self, name: str) -> None:
        super().__init__(name, sources=[])


class CMakeBuild(build_ext):
    def build_extension(self, ext: Extension) -> None:
        given = os.environ.get("MARROWVALE_CMAKE_BUILD_DIR")
        build_dir = Path(given).resolve() if given else Path(self.build_temp).resolve() / "cmake"
        configure = ["cmake", "-S", str(ROOT), "-B", str(build_dir),
                     "-DMARROWVALE_BUILD_PYTHON=ON"]
        if not given:
            configure += [
                "-DCMAKE_BUILD_TYPE=Release",
                "-DMARROWVALE_BUILD_PROGRAMS=OFF",
                "-DMARROWVALE_BUILD_TESTS=OFF",
                "-DMARROWVALE_INSTALL=OFF",
                f"-DPython3_EXECUTABLE={sys.executable}",
            ]
            if shutil.which("ninja"):
                configure += ["-G", "Ninja"]
            if shutil.which("ccache"):
                configure += ["-DCMAKE_CXX_COMPILER_LAUNCHER=ccache"]
        subprocess.run(configure, check=True)
        jobs = self.parallel or os.cpu_count() or 1
        subprocess.run(["cmake", "--build", str(build_dir), "--target", "_marrowvale",
                        "--parallel", str(jobs)], check=True)

        suffix = sysconfig.get_config_var("EXT_SUFFIX")
        built = build_dir / "python" / "marrowvale" / f"_marrowvale{suffix}"
        if not built.exists():
            raise RuntimeError(f"{built} was not built: is {build_dir} configured for "
                               f"{sys.executable}?")
        target = Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built, target)


setup(
    version=project_version(),
    ext_modules=[CMakeExtension("marrowvale._marrowvale")],
    cmdclass={"build_ext": CMakeBuild},
)
