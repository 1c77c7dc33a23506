#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Fuzzing with libFuzzer (clang 16, libc++, AddressSanitizer and UBSan; the fuzz preset).
#   scripts/fuzz.sh build                      builds the fuzz targets
#   scripts/fuzz.sh run TARGET [SECONDS] [ARG...]  fuzzes one target (default 60 s); extra
#                                              arguments go to libFuzzer
#   scripts/fuzz.sh merge TARGET               adds what the runs found that covers something new
#                                              to the committed corpus
#   scripts/fuzz.sh seeds                      rewrites the committed seed-* inputs
# Targets: fuzz_decompress_lrs, fuzz_motion_table, fuzz_archive. A run reads the committed corpus
# (libs/archive/fuzz/corpus/TARGET) and regressions, writes new inputs to build/fuzz/corpus/TARGET
# and a failing input to build/fuzz/artifacts/TARGET/: copy it into
# libs/archive/fuzz/regressions/TARGET/ so that the replay tests keep checking it.
set -euo pipefail
cd "$(dirname "$0")/.."

fuzz_dir=libs/archive/fuzz
build=build/fuzz
targets=(fuzz_decompress_lrs fuzz_motion_table fuzz_archive)

usage() {
  sed -n '2,12s/^# \{0,1\}//p' "$0" >&2
  exit 2
}

check_target() {
  local target
  for target in "${targets[@]}"; do [ "$target" = "$1" ] && return 0; done
  echo "unknown target '$1'; one of: ${targets[*]}" >&2
  exit 2
}

build_fuzzers() {
  scripts/setup.sh clang-16 libclang-rt-16-dev libc++-16-dev libc++abi-16-dev
  cmake --preset fuzz >/dev/null
  cmake --build --preset fuzz
}

# Largest input each target is given: room for its biggest seeds, small enough to stay fast.
max_len() {
  case "$1" in
    fuzz_decompress_lrs) echo 8192 ;;
    fuzz_motion_table) echo 16384 ;;
    fuzz_archive) echo 16384 ;;
  esac
}

[ $# -ge 1 ] || usage
command=$1
shift
case "$command" in
  build)
    build_fuzzers
    ;;
  run)
    [ $# -ge 1 ] || usage
    target=$1
    seconds=${2:-60}
    shift $(($# < 2 ? $# : 2))
    check_target "$target"
    build_fuzzers >/dev/null
    mkdir -p "$build/corpus/$target" "$build/artifacts/$target"
    "$build/$fuzz_dir/$target" \
      -max_total_time="$seconds" -rss_limit_mb=512 -timeout=2 -max_len="$(max_len "$target")" \
      -print_final_stats=1 -artifact_prefix="$build/artifacts/$target/" "$@" \
      "$build/corpus/$target" "$fuzz_dir/corpus/$target" "$fuzz_dir/regressions/$target"
    ;;
  merge)
    [ $# -eq 1 ] || usage
    target=$1
    check_target "$target"
    build_fuzzers >/dev/null
    mkdir -p "$build/corpus/$target"
    "$build/$fuzz_dir/$target" -merge=1 -rss_limit_mb=512 -timeout=2 \
      -max_len="$(max_len "$target")" "$fuzz_dir/corpus/$target" "$build/corpus/$target"
    du -sh "$fuzz_dir/corpus"
    ;;
  seeds)
    scripts/setup.sh
    cmake --preset asan >/dev/null
    cmake --build --preset asan --target make_fuzz_seeds
    build/asan/$fuzz_dir/make_fuzz_seeds "$fuzz_dir/corpus"
    ;;
  *)
    usage
    ;;
esac
