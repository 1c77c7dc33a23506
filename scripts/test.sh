#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Sets up, builds and runs every test, then builds the examples against the install tree, through
# add_subdirectory and with pkg-config (scripts/check_consumer.sh), and the same over shared
# libraries with the Debian packages made from them (scripts/check_packages.sh: installed with
# apt-get in CI, unpacked elsewhere). In CI (CI=true) warnings are errors, and the sanitizer stages
# follow (scripts/sanitize.sh: ASan+UBSan, ThreadSanitizer, fuzz corpus replay).
set -euo pipefail
cd "$(dirname "$0")/.."

preset=default
[ "${CI:-}" = "true" ] && preset=ci
# The ci preset also builds the benchmarks, so that warnings are errors in every target.
if [ "$preset" = ci ]; then
  scripts/setup.sh pkg-config libbenchmark-dev liblz4-dev liburing-dev
else
  scripts/setup.sh pkg-config
fi

cmake --preset "$preset"
cmake --build --preset "$preset"
ctest --preset "$preset" -j "$(nproc)"
scripts/check_consumer.sh "build/$preset"
scripts/check_packages.sh

if [ "${CI:-}" = "true" ]; then
  scripts/sanitize.sh
fi
