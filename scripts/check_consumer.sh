#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds examples/, small programs that use the library as other projects would, three ways:
# against an install tree of BUILD (find_package), through add_subdirectory of this checkout (with
# BUILD's kind of library, static or shared), and with g++ and pkg-config alone; then runs each on
# archives made by BUILD's make_sample_archive (a sound one, one with a directory node lost, one
# cut short) and checks what they print, against the tool's own listing where BUILD has the tool.
# Everything is written to a temporary folder, removed at the end.
#
#   scripts/check_consumer.sh [BUILD]    (default build/default; scripts/test.sh passes its own)
set -euo pipefail
cd "$(dirname "$0")/.."
checkout=$PWD
build=${1:-build/default}

make_sample_archive="$build/libs/testkit/sample_archive/make_sample_archive"
if [ ! -x "$make_sample_archive" ]; then
  echo "check_consumer: $make_sample_archive is missing: build $build first" >&2
  exit 1
fi
shared=$(sed -n 's/^BUILD_SHARED_LIBS:[A-Z]*=//p' "$build/CMakeCache.txt")
case "$shared" in ON | on | TRUE | true | 1) shared=ON ;; *) shared=OFF ;; esac
examples=(list_archive read_into_buffer motion_table_json salvage_archive)
examples+=(select_files)

work=$(mktemp -d "${TMPDIR:-/tmp}/marrowvale-consumer.XXXXXX")
trap 'rm -rf "$work"' EXIT

step() { echo "== consumer ($build, shared libraries $shared): $*"; }
quietly() {
  "$@" >"$work/log" 2>&1 || { cat "$work/log" >&2; echo "check_consumer: failed: $*" >&2; exit 1; }
}
fail() { echo "check_consumer: $*" >&2; exit 1; }

step "sample archives"
quietly "$make_sample_archive" "$work/portal.dat" --files 200
# The root node's first branch word pointed far past the end: that child and all below it lost.
root=$(od -An -tu4 -j352 -N4 "$work/portal.dat" | tr -d ' ')
cp "$work/portal.dat" "$work/damaged.dat"
printf '\x00\xff\xff\x7f' | dd of="$work/damaged.dat" bs=1 seek=$((root + 4)) conv=notrunc 2>/dev/null
# The header whole, the directory cut off.
head -c 1000 "$work/portal.dat" >"$work/truncated.dat"

step "install tree"
quietly cmake --install "$build" --prefix "$work/prefix"
tool=""
if [ -d apps/marrowvale ] && [ -e "$build/apps/marrowvale/marrowvale" ]; then
  for installed in bin/marrowvale share/man/man1/marrowvale.1 \
    share/bash-completion/completions/marrowvale; do
    [ -e "$work/prefix/$installed" ] || fail "the install tree has no $installed"
  done
  tool="$work/prefix/bin/marrowvale"
fi
for header in marrowvale_formats/motion_table_json.hpp marrowvale_formats/export.hpp; do
  [ -e "$work/prefix/include/$header" ] || fail "the install tree has no include/$header"
done
if [ "$shared" = ON ]; then
  for library in libmarrowvale_dat.so.0 libmarrowvale_formats.so.0; do
    find "$work/prefix" -name "$library" | grep -q . \
      || fail "the shared install tree has no $library"
  done
fi

python=$(sed -n 's/^MARROWVALE_BUILD_PYTHON:[A-Z]*=//p' "$build/CMakeCache.txt")
if [ "$python" = ON ]; then
  step "the Python package in the install tree"
  site=$(find "$work/prefix" -path '*/dist-packages/marrowvale' -type d | head -n 1)
  [ -n "$site" ] || fail "the install tree has no Python package marrowvale"
  count=$(PYTHONPATH=$(dirname "$site") /usr/bin/python3 -c \
    'import marrowvale, sys; print(len(marrowvale.open(sys.argv[1])))' "$work/portal.dat") \
    || fail "the installed Python package cannot read $work/portal.dat"
  [ "$count" = 200 ] || fail "the installed Python package lists $count files, not 200"
fi

step "find_package against the install tree"
quietly cmake -S examples -B "$work/installed" -G Ninja -DCMAKE_PREFIX_PATH="$work/prefix"
quietly cmake --build "$work/installed"

# With default options the library must need nothing but {fmt}: the test and tool dependencies
# are made unfindable, and the baked-in source paths must be this checkout's, not the consumer's.
step "add_subdirectory of this checkout"
quietly cmake -S examples -B "$work/subdirectory" -G Ninja \
  -DMARROWVALE_CHECKOUT="$checkout" \
  -DBUILD_SHARED_LIBS="$shared" \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
  -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON \
  -DCMAKE_DISABLE_FIND_PACKAGE_CLI11=ON \
  -DCMAKE_DISABLE_FIND_PACKAGE_nlohmann_json=ON
quietly cmake --build "$work/subdirectory"
if ! grep -q -- "-ffile-prefix-map=$checkout/=" "$work/subdirectory/build.ninja"; then
  fail "the library is not built with -ffile-prefix-map=$checkout/="
fi

step "g++ with pkg-config"
pc_file=$(find "$work/prefix" -name marrowvale.pc)
pc_dir=$(dirname "$pc_file")
mkdir -p "$work/pkg-config"
for example in "${examples[@]}"; do
  # Word splitting of pkg-config's output is intended.
  # shellcheck disable=SC2046
  quietly g++ -Wall -Wextra -Werror "examples/$example.cpp" -o "$work/pkg-config/$example" \
    $(PKG_CONFIG_PATH="$pc_dir" pkg-config --cflags --libs marrowvale)
done
libdir=$(PKG_CONFIG_PATH="$pc_dir" pkg-config --variable=libdir marrowvale)

# The programs must not depend on the tests: configured without them, and without GoogleTest to be
# found, they are still there to build.
step "programs with the tests off"
quietly cmake -S . -B "$work/no-tests" -G Ninja -DMARROWVALE_BUILD_TESTS=OFF \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
cmake --build "$work/no-tests" --target help >"$work/no-tests.targets"
programs=(motion_table_inspect make_sample_archive)
[ -d apps/marrowvale ] && programs+=(marrowvale)
for program in "${programs[@]}"; do
  grep -q "^$program:" "$work/no-tests.targets" || fail "with the tests off there is no $program to build"
done

# What each way's examples print, one file per run; the pkg-config build finds a shared library
# through the library path, as programs built without CMake's run paths do.
run_examples() {
  local way=$1 out="$work/$1.out"
  local bin="$work/$way"
  {
    echo "-- list_archive portal.dat"
    LD_LIBRARY_PATH="$libdir" "$bin/list_archive" "$work/portal.dat"
    echo "-- list_archive portal.dat 09"
    LD_LIBRARY_PATH="$libdir" "$bin/list_archive" "$work/portal.dat" 09
    echo "-- read_into_buffer portal.dat 0x09000001"
    LD_LIBRARY_PATH="$libdir" "$bin/read_into_buffer" "$work/portal.dat" 0x09000001
    echo "-- motion_table_json portal.dat"
    LD_LIBRARY_PATH="$libdir" "$bin/motion_table_json" "$work/portal.dat"
    echo "-- salvage_archive damaged.dat"
    LD_LIBRARY_PATH="$libdir" "$bin/salvage_archive" "$work/damaged.dat"
    echo "-- salvage_archive truncated.dat"
    LD_LIBRARY_PATH="$libdir" "$bin/salvage_archive" "$work/truncated.dat"
    echo "-- select_files portal.dat"
    MARROWVALE_PORTAL_DAT="$work/portal.dat" LD_LIBRARY_PATH="$libdir" "$bin/select_files" \
      '05*' 0x0A000000-0x0AFFFFFF --except 0x05000002 0x0A000003 0x0B000001
  } >"$out" 2>&1 || { cat "$out" >&2; fail "$way: an example failed"; }
}
section() { sed -n "/^-- $2\$/,/^-- /p" "$1" | sed '1d;/^-- /d'; }

for way in installed subdirectory pkg-config; do
  run_examples "$way"
  if ! cmp -s "$work/installed.out" "$work/$way.out"; then
    diff "$work/installed.out" "$work/$way.out" >&2 || true
    fail "$way prints other text than the build against the install tree"
  fi
done

step "what the examples print"
out="$work/installed.out"
listing=$(section "$out" "list_archive portal.dat")
[ "$(tail -n 1 <<<"$listing")" = "200 files" ] || fail "list_archive does not count 200 files"
head -n -1 <<<"$listing" | cut -d' ' -f1 | sort -c || fail "list_archive is not in ascending id order"
motion_tables=$(section "$out" "list_archive portal.dat 09")
grep -q "^0x09000001 " <<<"$motion_tables" || fail "list_archive 09 has no 0x09000001"
grep -vq "^0x09\|files$" <<<"$motion_tables" && fail "list_archive 09 lists another type"
read_line=$(section "$out" "read_into_buffer portal.dat 0x09000001")
grep -q "^0x09000001: [0-9]* bytes, fingerprint [0-9A-F]*, the same from memory$" <<<"$read_line" \
  || fail "read_into_buffer: $read_line"
grep -q "^half the buffer: file 0x09000001 needs a buffer of " <<<"$read_line" \
  || fail "read_into_buffer does not refuse a short buffer: $read_line"
damaged=$(section "$out" "salvage_archive damaged.dat")
grep -q "^open: .*0x7FFFFF00" <<<"$damaged" || fail "the damaged archive opened whole: $damaged"
grep -q "^lost: lost the directory node at 0x7FFFFF00 " <<<"$damaged" \
  || fail "salvage_archive tells no loss: $damaged"
kept=$(sed -n 's/^salvaged: \([0-9]*\) files$/\1/p' <<<"$damaged")
{ [ -n "$kept" ] && [ "$kept" -gt 0 ] && [ "$kept" -lt 200 ]; } \
  || fail "salvage_archive kept ${kept:-no} files of 200"
truncated=$(section "$out" "salvage_archive truncated.dat")
grep -q "^open: .*runs past the end of the archive at .*(1000 bytes)" <<<"$truncated" \
  || fail "the truncated archive's message: $truncated"
if [ -x /usr/bin/python3 ]; then
  section "$out" "motion_table_json portal.dat" | /usr/bin/python3 -c \
    'import json, sys; t = json.load(sys.stdin); assert t["id"] == "0x09000001" and t["cycles"]' \
    || fail "motion_table_json does not write the table as JSON"
fi
selected=$(section "$out" "select_files portal.dat")
grep -q "^0x05000001$" <<<"$selected" || fail "select_files has no 0x05000001: $selected"
grep -q "^0x05000002$\|^0x0A000003$" <<<"$selected" && fail "select_files did not except: $selected"
grep -vq "^0x0[5A]" <<<"$selected" && fail "select_files selects other files: $selected"
if [ -n "$tool" ]; then
  # The tool of the install tree agrees with the examples built against it.
  LD_LIBRARY_PATH="$libdir" "$tool" -a "$work/portal.dat" ls -1 '05*' --type 0A \
    | grep -v "^0x05000002$\|^0x0A000003$" | diff - <(echo "$selected") >&2 \
    || fail "select_files and marrowvale ls -1 select other files"
  LD_LIBRARY_PATH="$libdir" "$tool" -a "$work/portal.dat" ls -1 >"$work/tool_ids"
  diff <(head -n -1 <<<"$listing" | cut -d' ' -f1) "$work/tool_ids" >&2 \
    || fail "list_archive and marrowvale ls -1 list other ids"
  bytes=$(LD_LIBRARY_PATH="$libdir" "$tool" -a "$work/portal.dat" cat 0x09000001 | wc -c)
  grep -q "^0x09000001: $bytes bytes" <<<"$read_line" \
    || fail "read_into_buffer reads other than the $bytes bytes marrowvale cat gives"
  # The formats library writes what the tool writes.
  LD_LIBRARY_PATH="$libdir" "$tool" -a "$work/portal.dat" motion-table 0x09000001 --format json \
    >"$work/tool_table.json"
  diff <(section "$out" "motion_table_json portal.dat") "$work/tool_table.json" >&2 \
    || fail "motion_table_json and marrowvale motion-table --format json write other text"
fi
echo "$listing" | tail -n 1
echo "$read_line"
echo "$damaged" | tail -n 1
echo "$truncated" | head -n 1
