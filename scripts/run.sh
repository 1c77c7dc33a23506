#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Sets up, builds the marrowvale program and the inspection, and runs the inspection of the human
# motion table (file 0x09000001); then says where the programs are, with a command to try.
# Uses MARROWVALE_PORTAL_DAT or dats/portal.dat when present; otherwise a synthetic sample archive
# made by our own generator in the build tree. The archive is passed on in MARROWVALE_PORTAL_DAT.
# (The marrowvale tool looks at -a PATH or its first operand, then MARROWVALE_PORTAL_DAT, then
# ./portal.dat, never at dats/ of this checkout: give it `-a dats/portal.dat`.)
set -euo pipefail
cd "$(dirname "$0")/.."

# A named archive that is not there is a mistake to say, not a reason to inspect something else.
if [ -n "${MARROWVALE_PORTAL_DAT:-}" ] && [ ! -e "$MARROWVALE_PORTAL_DAT" ]; then
  echo "run.sh: MARROWVALE_PORTAL_DAT names $MARROWVALE_PORTAL_DAT, and nothing is there;" \
    "unset it to inspect dats/portal.dat or the synthetic sample" >&2
  exit 1
fi

scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default --target marrowvale motion_table_inspect make_sample_archive

build=build/default
if [ -z "${MARROWVALE_PORTAL_DAT:-}" ] && [ ! -e dats/portal.dat ]; then
  sample="$build/sample/portal.dat"
  if [ ! -e "$sample" ]; then
    mkdir -p "$(dirname "$sample")"
    "$build/libs/testkit/sample_archive/make_sample_archive" "$sample"
  fi
  echo "No archive of yours found: inspecting the synthetic sample $sample" >&2
  export MARROWVALE_PORTAL_DAT="$PWD/$sample"
fi

inspect="$build/libs/archive/tests/motion_table_inspect/motion_table_inspect"
"$inspect" inspect_human_motion_table_0x09000001 --exact --nocapture

archive=${MARROWVALE_PORTAL_DAT:-dats/portal.dat}
cat <<EOF_PROGRAMS

The programs:
  $build/apps/marrowvale/marrowvale   (the tool: info, ls, cat, extract, verify, motion-table)
  $inspect
Try:
  $build/apps/marrowvale/marrowvale -a $archive ls --long --type 0x09
EOF_PROGRAMS
