#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Sets up, builds and runs every test, the Python package's among them (scripts/test_python.sh:
# installed with pip into a fresh virtual environment, tested with pytest). Then builds the
# examples against the install tree, through add_subdirectory and with pkg-config
# (scripts/check_consumer.sh), and the same over shared libraries with the Debian packages made
# from them (scripts/check_packages.sh: installed with apt-get in CI, unpacked elsewhere). In CI
# (CI=true) warnings are errors, the tree's habits are checked after the build (scripts/lint.sh:
# formatting and clang-tidy), and the sanitizer stages follow (scripts/sanitize.sh: ASan+UBSan,
# ThreadSanitizer, fuzz corpus replay).
set -euo pipefail
cd "$(dirname "$0")/.."

preset=default
[ "${CI:-}" = "true" ] && preset=ci
# The ci preset also builds the benchmarks, so that warnings are errors in every target.
if [ "$preset" = ci ]; then
  scripts/setup.sh --python pkg-config libbenchmark-dev liblz4-dev liburing-dev clang-format-14 \
    clang-tidy-16
else
  scripts/setup.sh --python pkg-config
fi

cmake --preset "$preset" -DMARROWVALE_BUILD_PYTHON=ON
cmake --build --preset "$preset"
if [ "${CI:-}" = "true" ]; then
  scripts/lint.sh "build/$preset"
fi
ctest --preset "$preset" -j "$(nproc)"
scripts/test_python.sh "build/$preset"
scripts/check_consumer.sh "build/$preset"
scripts/check_packages.sh

if [ "${CI:-}" = "true" ]; then
  scripts/sanitize.sh
fi
