#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Sets up, builds and runs the benchmarks, then prints each figure beside its baseline and goal.
# Takes about two minutes once built, the whole passes (scripts/bench_passes.sh) about one more
# and the Python package's figures (scripts/bench_python.sh) a minute. Results (JSON, logs) go to
# build/bench/results/.
# Extra arguments go to the benchmark program, e.g. --benchmark_filter=decompress.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh libbenchmark-dev liblz4-dev liburing-dev hyperfine heaptrack zip unzip
[ -x /usr/bin/python3 ] || scripts/setup.sh python3
cmake --preset bench >/dev/null
cmake --build --preset bench --target marrowvale_bench minimal_inspect motion_table_inspect \
  make_sample_archive marrowvale

build=build/bench
results="$build/results"
mkdir -p "$results"
bench="$build/libs/archive/bench/marrowvale_bench"
minimal="$build/libs/archive/bench/minimal_inspect"
inspect="$build/libs/archive/tests/motion_table_inspect/motion_table_inspect"
tool="$build/apps/marrowvale/marrowvale"

# The large archives: 100,000 files, scattered blocks, about 320 MB each, made once; the second
# with nodes a third full, three times as many of them.
archive="$PWD/$build/sample_100000.dat"
if [ ! -e "$archive" ]; then
  "$build/libs/testkit/sample_archive/make_sample_archive" "$archive" --files 100000 --seed 1
fi
scattered="$PWD/$build/sample_100000_scattered.dat"
if [ ! -e "$scattered" ]; then
  "$build/libs/testkit/sample_archive/make_sample_archive" "$scattered" --files 100000 --seed 1 --scattered
fi

# The machine drops file pages left unused for about a minute: read the archives through first.
warm() { cat "$archive" "$scattered" >/dev/null; }

warm
echo "Running the benchmarks (9 interleaved repetitions of each; the medians are used)..." >&2
MARROWVALE_BENCH_ARCHIVE="$archive" MARROWVALE_BENCH_SCATTERED_ARCHIVE="$scattered" "$bench" \
  --benchmark_repetitions=9 \
  --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=true \
  --benchmark_min_time=0.2 \
  --benchmark_out="$results/benchmarks.json" \
  --benchmark_out_format=json \
  "$@" >"$results/benchmarks.txt"

echo "Timing whole processes..." >&2
inspect_name="motion_table_inspect"
for layout in compact scattered; do
  if [ "$layout" = compact ]; then input="$archive"; else input="$scattered"; fi
  warm
  MARROWVALE_PORTAL_DAT="$input" hyperfine --shell=none --warmup 3 --runs 20 --style none \
    --export-json "$results/processes_$layout.json" \
    --command-name "$inspect_name" \
    "$inspect inspect_human_motion_table_0x09000001 --exact --nocapture" \
    --command-name "marrowvale info" "$tool -a $input info" \
    --command-name "minimal_inspect pread2" "$minimal $input pread2" \
    --command-name "minimal_inspect preadv" "$minimal $input preadv" \
    --command-name "minimal_inspect mmap" "$minimal $input mmap" \
    >"$results/processes_$layout.txt" 2>&1
done

echo "Measuring the inspection's peak heap..." >&2
rm -f "$results"/heaptrack_inspect.*
warm
record_only=()
heaptrack --help 2>&1 | grep -q -- '--record-only' && record_only=(--record-only)
MARROWVALE_PORTAL_DAT="$archive" heaptrack "${record_only[@]}" -o "$results/heaptrack_inspect" \
  "$inspect" inspect_human_motion_table_0x09000001 --exact --nocapture \
  >"$results/heaptrack.txt" 2>/dev/null
peak=$(heaptrack_print "$results"/heaptrack_inspect.*zst 2>/dev/null \
  | sed -n 's/^peak heap memory consumption: //p')

echo
echo "$(date -u '+%Y-%m-%d %H:%M UTC'); $(nproc) cores, $(lscpu | sed -n 's/^Model name: *//p'),"\
  "kernel $(uname -r)"
/usr/bin/python3 libs/archive/bench/bench_table.py \
  --benchmarks "$results/benchmarks.json" \
  --processes "$results/processes_compact.json" \
  --scattered-processes "$results/processes_scattered.json" \
  --inspect-command "$inspect_name" \
  --peak-heap "${peak:-?}"

# The tool against unzip, on a zip of the same files stored without compression, made once.
zip_archive="$PWD/$build/sample_100000.zip"
if [ ! -e "$zip_archive" ]; then
  echo "Writing the zip of the same files..." >&2
  files="$build/sample_100000_files"
  rm -rf "$files"
  "$tool" -a "$archive" extract --to "$files"
  (cd "$files" && zip -0 -r -q "$zip_archive.tmp" .)
  mv "$zip_archive.tmp" "$zip_archive"
  rm -rf "$files"
fi
echo
/usr/bin/python3 apps/marrowvale/bench/compare_with_unzip.py --tool "$tool" --archive "$archive" \
  --zip "$zip_archive" --scratch "$build/extract_scratch" --rounds 5

# Whole-archive passes: verify and extract against cat and tar, and on archives sharing bytes.
echo
scripts/bench_passes.sh

# The Python package against the same work in C++ and the tool.
echo
scripts/bench_python.sh
