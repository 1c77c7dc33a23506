#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the shared libraries and the programs for /usr (the package preset), makes the Debian
# packages (libmarrowvale0, libmarrowvale-dev, marrowvale) and checks them: what each holds, the
# examples built against this build's install tree (scripts/check_consumer.sh), and the packages
# installed together. With CI=true, or --install, they are installed on this machine with apt-get,
# the tool run on a sample archive and the examples built against /usr, then purged again;
# otherwise they are unpacked into a temporary root and the tool run from there.
#
#   scripts/check_packages.sh [--install]
set -euo pipefail
cd "$(dirname "$0")/.."

install=false
[ "${CI:-}" = "true" ] && install=true
[ "${1:-}" = "--install" ] && install=true

scripts/setup.sh pkg-config dpkg-dev file
cmake --preset package >/dev/null
cmake --build --preset package
rm -rf build/package/packages
cpack --preset package >/dev/null
packages=build/package/packages
runtime=$(ls "$packages"/libmarrowvale0_*.deb)
development=$(ls "$packages"/libmarrowvale-dev_*.deb)
tool=$(ls "$packages"/marrowvale_*.deb)

fail() { echo "check_packages: $*" >&2; exit 1; }
step() { echo "== packages: $*"; }

step "what each package holds"
holds() { dpkg-deb -c "$1" | awk '{print $6}' | grep -v '/$' | sed 's|^\./||'; }
holds "$runtime" | grep -v '^usr/share/doc/' | grep -vq '^usr/lib/[^/]*/libmarrowvale_[a-z]*\.so\.0' \
  && fail "$runtime holds more than the shared libraries"
holds "$runtime" | grep -q 'libmarrowvale_dat\.so\.0\.' || fail "$runtime has no libmarrowvale_dat"
holds "$runtime" | grep -q 'libmarrowvale_selections\.so\.0\.' \
  || fail "$runtime has no libmarrowvale_selections"
holds "$runtime" | grep -q 'libmarrowvale_formats\.so\.0\.' \
  || fail "$runtime has no libmarrowvale_formats"
holds "$development" | grep -q '^usr/include/marrowvale_dat/dat_database.hpp$' \
  || fail "$development has no headers"
holds "$development" | grep -q '^usr/include/marrowvale_dat/export.hpp$' \
  || fail "$development has no export header"
holds "$development" | grep -q '^usr/include/marrowvale_selections/entry_selection.hpp$' \
  || fail "$development has no selections headers"
for header in motion_table_json.hpp export.hpp; do
  holds "$development" | grep -q "^usr/include/marrowvale_formats/$header\$" \
    || fail "$development has no marrowvale_formats/$header"
done
holds "$development" | grep -q '/cmake/marrowvale/marrowvaleConfig.cmake$' \
  || fail "$development has no CMake package"
holds "$development" | grep -q '/pkgconfig/marrowvale.pc$' || fail "$development has no marrowvale.pc"
holds "$development" | grep -q '\.so\.0' && fail "$development holds a shared library itself"
holds "$tool" | grep -q '^usr/bin/marrowvale$' || fail "$tool has no program"
holds "$tool" | grep -q '^usr/share/man/man1/marrowvale.1$' || fail "$tool has no manual page"
dpkg-deb -f "$tool" Depends | grep -q 'libmarrowvale0 (= ' || fail "$tool does not depend on libmarrowvale0"
dpkg-deb -f "$development" Depends | grep -q 'libmarrowvale0 (= ' \
  || fail "$development does not depend on libmarrowvale0"

scripts/check_consumer.sh build/package

work=$(mktemp -d "${TMPDIR:-/tmp}/marrowvale-packages.XXXXXX")
installed_here=false
cleanup() {
  if [ "$installed_here" = true ]; then
    DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq marrowvale libmarrowvale-dev \
      libmarrowvale0 >/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
build/package/libs/testkit/sample_archive/make_sample_archive "$work/portal.dat" --files 300 >/dev/null

if [ "$install" = true ]; then
  step "installed with apt-get"
  if dpkg-query -W -f='${Status}' libmarrowvale0 2>/dev/null | grep -q "install ok installed"; then
    fail "libmarrowvale0 is installed on this machine already: not touching it"
  fi
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  installed_here=true
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "./$runtime" "./$development" \
    "./$tool" >/dev/null
  [ "$(command -v marrowvale)" = /usr/bin/marrowvale ] || fail "marrowvale is not /usr/bin/marrowvale"
  ldd /usr/bin/marrowvale | grep -q '/lib/.*/libmarrowvale_dat\.so\.0 ' \
    || fail "/usr/bin/marrowvale does not run on the installed library"
  marrowvale -a "$work/portal.dat" info | grep -q '^files: *300 ' || fail "marrowvale info on the sample"
  step "the examples against /usr"
  cmake -S examples -B "$work/examples" -G Ninja >/dev/null
  cmake --build "$work/examples" >/dev/null
  [ "$("$work/examples/list_archive" "$work/portal.dat" | tail -n 1)" = "300 files" ] \
    || fail "list_archive built against /usr"
  # shellcheck disable=SC2046
  g++ examples/salvage_archive.cpp -o "$work/salvage_archive" $(pkg-config --cflags --libs marrowvale)
  [ "$("$work/salvage_archive" "$work/portal.dat")" = "sound: 300 files" ] \
    || fail "salvage_archive built with pkg-config against /usr"
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq marrowvale libmarrowvale-dev \
    libmarrowvale0 >/dev/null
  installed_here=false
  [ ! -e /usr/bin/marrowvale ] || fail "purging left /usr/bin/marrowvale"
else
  step "unpacked into a temporary root"
  for package in "$runtime" "$development" "$tool"; do dpkg -x "$package" "$work/root"; done
  LD_LIBRARY_PATH=$(dirname "$(find "$work/root" -name 'libmarrowvale_dat.so.0')") \
    "$work/root/usr/bin/marrowvale" -a "$work/portal.dat" info | grep -q '^files: *300 ' \
    || fail "the unpacked marrowvale on the sample"
fi
step "$(basename "$runtime") $(basename "$development") $(basename "$tool"): sound"
