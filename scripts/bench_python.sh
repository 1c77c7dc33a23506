#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Python package's figures beside its goals (python/bench/python_goals.py), in CPU time, on
# the 100,000-file sample archive: reading every file in a Python loop against the same loop in
# C++, with two threads against one, list(archive) against the tool's ls, and import plus open.
# Runnable alone; scripts/bench.sh calls it. The archive is made once, in build/bench.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh --python
cmake --preset bench -DMARROWVALE_BUILD_PYTHON=ON >/dev/null
cmake --build --preset bench --target marrowvale_python read_every_file make_sample_archive \
  marrowvale

build=build/bench
archive="$PWD/$build/sample_100000.dat"
if [ ! -e "$archive" ]; then
  "$build/libs/testkit/sample_archive/make_sample_archive" "$archive" --files 100000 --seed 1
fi
cat "$archive" >/dev/null  # in the page cache, as the other benchmarks read it

PYTHONPATH="$PWD/$build/python" /usr/bin/python3 python/bench/python_goals.py \
  --archive "$archive" \
  --read-every-file "$build/python/bench/read_every_file" \
  --tool "$build/apps/marrowvale/marrowvale" "$@"
