#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Python package marrowvale in a CMake build tree, installs it with pip into a fresh
# virtual environment there, and runs its pytest suite (python/tests) with that environment's
# interpreter. Debian's /usr/bin/python3 throughout: its site packages hold pybind11 and pytest.
#
#   scripts/test_python.sh [BUILD]    (default build/default; scripts/test.sh passes its own)
#
# The pip install builds the module in BUILD (MARROWVALE_CMAKE_BUILD_DIR), so the libraries built
# there already are reused; `pip install .` alone builds everything in a folder of its own.
# Extra arguments after BUILD go to pytest, e.g. scripts/test_python.sh build/default -k threads.
set -euo pipefail
cd "$(dirname "$0")/.."
checkout=$PWD
build=${1:-build/default}
shift || true
python=/usr/bin/python3

scripts/setup.sh --python

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake --preset default -DMARROWVALE_BUILD_PYTHON=ON >/dev/null
else
  cmake -S . -B "$build" -DMARROWVALE_BUILD_PYTHON=ON >/dev/null
fi
# The package, and the programs the tests compare it with or make their archives with.
cmake --build "$build" --target marrowvale_python write_test_archives marrowvale \
  make_sample_archive

venv="$checkout/$build/python/venv"
rm -rf "$venv"
"$python" -m venv --system-site-packages "$venv"
echo "== python: pip install into $venv"
MARROWVALE_CMAKE_BUILD_DIR="$checkout/$build" "$venv/bin/python" -m pip install \
  --no-build-isolation --no-deps --no-index --quiet --disable-pip-version-check .

# From outside the checkout, so that `import marrowvale` can only find the installed package.
cd "$venv"
echo "== python: pytest with $("$venv/bin/python" -c 'import marrowvale; print(marrowvale.__file__)')"
MARROWVALE_BUILD_DIR="$checkout/$build" "$venv/bin/python" -m pytest -p no:cacheprovider \
  --rootdir "$checkout/python/tests" "$checkout/python/tests" "$@"
