#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the tests under sanitizers, each stage timed:
#   asan:   every test, built with g++ under AddressSanitizer and UBSan (the asan preset);
#   tsan:   the concurrency tests under ThreadSanitizer (the tsan preset): the archive fetched from
#           several threads on both read paths; the harness running cases on several threads (its
#           run tests start harness_demo, built with TSan too, as a child process); and the
#           end-to-end tests, which run motion_table_inspect's cases on worker threads the same way;
#           and the marrowvale program's passes over every file on worker threads (its tests start
#           the program, built with TSan too);
#   replay: every committed fuzz corpus and regression input through the fuzz targets, under ASan
#           and UBSan (libs/archive/fuzz).
# scripts/sanitize.sh [STAGE...] runs the stages named (default: all three, in this order).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh

# Any report ends the program with a failure; leaks are errors too.
export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1

jobs=$(nproc)
timings=()

run_stage() {
  local name=$1
  shift
  local start=$SECONDS
  echo "==> sanitize: $name"
  "$@"
  timings+=("$name: $((SECONDS - start)) s")
  echo "==> sanitize: $name took $((SECONDS - start)) s"
}

asan_build() {
  cmake --preset asan >/dev/null
  cmake --build --preset asan
}

asan() {
  asan_build
  ctest --preset asan -j "$jobs" -LE fuzz_replay
}

tsan() {
  cmake --preset tsan >/dev/null
  cmake --build --preset tsan
  local dat_test=build/tsan/libs/archive/tests/unit/marrowvale_dat_test
  "$dat_test" --gtest_filter='*SeveralThreads*:WholePass.*'
  MARROWVALE_TEST_READ_PATH=positional "$dat_test" --gtest_filter='*SeveralThreads*:WholePass.*'
  build/tsan/libs/harness/tests/harness_tests --gtest_filter='Run.*:Run/*'
  build/tsan/libs/archive/tests/e2e/motion_table_inspect_e2e
  build/tsan/apps/marrowvale/tests/marrowvale_tool_test \
    --gtest_filter='Verify.*:Extract.*:Terminal.*:OutputFailure.*:*FolderWriter*'
}

replay() {
  asan_build
  ctest --preset asan -j "$jobs" -L fuzz_replay
}

stages=("$@")
[ ${#stages[@]} -eq 0 ] && stages=(asan tsan replay)
for stage in "${stages[@]}"; do
  case "$stage" in
    asan | tsan | replay) run_stage "$stage" "$stage" ;;
    *)
      echo "unknown stage '$stage'; stages: asan tsan replay" >&2
      exit 2
      ;;
  esac
done

echo "==> sanitize: timings"
printf '    %s\n' "${timings[@]}"
