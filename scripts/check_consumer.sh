#!/usr/bin/env bash
# Builds tests/consumer, a project that uses the library as others would, three ways: against an
# install tree of BUILD (find_package), through add_subdirectory of this checkout, and with g++ and
# pkg-config alone; then runs each on a sample archive made by BUILD's make_sample_archive and
# checks what it prints. Everything is written to a temporary folder, removed at the end.
#
#   scripts/check_consumer.sh [BUILD]    (default build/default; scripts/test.sh passes its own)
set -euo pipefail
cd "$(dirname "$0")/.."
checkout=$PWD
build=${1:-build/default}

make_sample_archive="$build/libs/archive/tools/make_sample_archive"
if [ ! -x "$make_sample_archive" ]; then
  echo "check_consumer: $make_sample_archive is missing: build $build first" >&2
  exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/marrowvale-consumer.XXXXXX")
trap 'rm -rf "$work"' EXIT

step() { echo "== consumer: $*"; }
quietly() {
  "$@" >"$work/log" 2>&1 || { cat "$work/log" >&2; echo "check_consumer: failed: $*" >&2; exit 1; }
}

step "sample archive"
quietly "$make_sample_archive" "$work/portal.dat" --files 200

step "install tree"
quietly cmake --install "$build" --prefix "$work/prefix"
if [ -d apps/marrowvale ]; then
  for installed in bin/marrowvale share/man/man1/marrowvale.1 \
    share/bash-completion/completions/marrowvale; do
    if [ ! -e "$work/prefix/$installed" ]; then
      echo "check_consumer: the install tree has no $installed" >&2
      exit 1
    fi
  done
fi

step "find_package against the install tree"
quietly cmake -S tests/consumer -B "$work/installed" -G Ninja -DCMAKE_PREFIX_PATH="$work/prefix"
quietly cmake --build "$work/installed"

# With default options the library must need nothing but {fmt}: the test and tool dependencies
# are made unfindable, and the baked-in source paths must be this checkout's, not the consumer's.
step "add_subdirectory of this checkout"
quietly cmake -S tests/consumer -B "$work/subdirectory" -G Ninja \
  -DMARROWVALE_CHECKOUT="$checkout" \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
  -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON \
  -DCMAKE_DISABLE_FIND_PACKAGE_CLI11=ON \
  -DCMAKE_DISABLE_FIND_PACKAGE_nlohmann_json=ON
quietly cmake --build "$work/subdirectory"
if ! grep -q -- "-ffile-prefix-map=$checkout/=" "$work/subdirectory/build.ninja"; then
  echo "check_consumer: the library is not built with -ffile-prefix-map=$checkout/=" >&2
  exit 1
fi

step "g++ with pkg-config"
pc_file=$(find "$work/prefix" -name marrowvale.pc)
mkdir -p "$work/pkg-config"
# Word splitting of pkg-config's output is intended.
# shellcheck disable=SC2046
quietly g++ tests/consumer/consumer.cpp -o "$work/pkg-config/consumer" \
  $(PKG_CONFIG_PATH="$(dirname "$pc_file")" pkg-config --cflags --libs marrowvale)

# The programs must not depend on the tests: configured without them, and without GoogleTest to be
# found, they are still there to build.
step "programs with the tests off"
quietly cmake -S . -B "$work/no-tests" -G Ninja -DMARROWVALE_BUILD_TESTS=OFF \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
cmake --build "$work/no-tests" --target help >"$work/no-tests.targets"
programs=(motion_table_inspect make_sample_archive)
[ -d apps/marrowvale ] && programs+=(marrowvale)
for program in "${programs[@]}"; do
  if ! grep -q "^$program:" "$work/no-tests.targets"; then
    echo "check_consumer: with the tests off there is no $program to build" >&2
    exit 1
  fi
done

expected_first_line="files 200"
for way in installed subdirectory pkg-config; do
  "$work/$way/consumer" "$work/portal.dat" >"$work/$way.out"
  first_line=$(head -n 1 "$work/$way.out")
  if [ "$first_line" != "$expected_first_line" ]; then
    echo "check_consumer: $way: '$first_line', expected '$expected_first_line'" >&2
    exit 1
  fi
  if ! grep -q "^motion table 0x09000001: " "$work/$way.out"; then
    echo "check_consumer: $way: no motion table line in:" >&2
    cat "$work/$way.out" >&2
    exit 1
  fi
  if ! cmp -s "$work/installed.out" "$work/$way.out"; then
    echo "check_consumer: $way prints other text than the installed build:" >&2
    diff "$work/installed.out" "$work/$way.out" >&2 || true
    exit 1
  fi
done
step "all three builds agree:"
cat "$work/installed.out"
