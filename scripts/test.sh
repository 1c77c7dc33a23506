#!/usr/bin/env bash
# Sets up, builds and runs every test. In CI (CI=true) warnings are errors, and the sanitizer
# stages follow (scripts/sanitize.sh: ASan+UBSan, ThreadSanitizer, fuzz corpus replay).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
preset=default
[ "${CI:-}" = "true" ] && preset=ci

cmake --preset "$preset"
cmake --build --preset "$preset"
ctest --preset "$preset" -j "$(nproc)"

if [ "${CI:-}" = "true" ]; then
  scripts/sanitize.sh
fi
