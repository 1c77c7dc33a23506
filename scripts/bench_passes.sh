#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Times the tool's whole-archive passes (verify, extract) against cat and tar, and on archives
# whose entries share bytes, each figure beside its goal. Runnable alone; scripts/bench.sh calls
# it. The archives are made once, in build/bench; a run takes about a minute with today's tool.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh hyperfine tar time
[ -x /usr/bin/python3 ] || scripts/setup.sh python3
cmake --preset bench >/dev/null
cmake --build --preset bench --target make_sample_archive marrowvale

build=build/bench
make_archive="$build/libs/testkit/sample_archive/make_sample_archive"
tool="$PWD/$build/apps/marrowvale/marrowvale"

# About 305 MB of files, stored: the same files with forward chains and with shuffled blocks.
forward="$PWD/$build/passes_stored_forward.dat"
shuffled="$PWD/$build/passes_stored_shuffled.dat"
[ -e "$forward" ] || "$make_archive" "$forward" --files 90000 --stored --chains forward
[ -e "$shuffled" ] || "$make_archive" "$shuffled" --files 90000 --stored --chains shuffled
# Entries leading to one 30 MiB rest, and entries equal but for their ids.
rest_8000="$PWD/$build/passes_shared_rest_8000.dat"
rest_1000="$PWD/$build/passes_shared_rest_1000.dat"
aliases="$PWD/$build/passes_aliases_2000.dat"
[ -e "$rest_8000" ] || "$make_archive" "$rest_8000" --shared-rest 8000
[ -e "$rest_1000" ] || "$make_archive" "$rest_1000" --shared-rest 1000
[ -e "$aliases" ] || "$make_archive" "$aliases" --aliases 2000

# Extractions go to a tmpfs of 2 GiB where root can mount one: extract and tar alike write to
# memory, unlinking 90,000 files takes no minutes, and extracting the shared archives, which copies
# each entry's bytes (up to 240 GB), stops at the bound. Elsewhere they go to the disk, and the
# shared archives are not extracted.
scratch="$PWD/$build/passes_scratch"
bounded=()
mkdir -p "$scratch"
if mountpoint -q "$scratch" || mount -t tmpfs -o size=2g tmpfs "$scratch" 2>/dev/null; then
  trap 'umount "$scratch" 2>/dev/null || true' EXIT
  bounded=(--bounded)
fi

# The tar of the same files, in the folders extract makes, from a first extraction.
tar_file="$PWD/$build/passes_stored.tar"
if [ ! -e "$tar_file" ]; then
  echo "Writing the tar of the same files..." >&2
  files="$scratch/first"
  rm -rf "$files"
  "$tool" -a "$forward" extract --to "$files" >/dev/null
  tar -cf "$tar_file.tmp" -C "$files" .
  mv "$tar_file.tmp" "$tar_file"
  rm -rf "$files"
fi

/usr/bin/python3 apps/marrowvale/bench/whole_passes.py --tool "$tool" \
  --forward "$forward" --shuffled "$shuffled" --tar "$tar_file" \
  --scratch "$scratch" "${bounded[@]}" \
  --sharing "overlap, 8000 entries=$rest_8000" \
  --sharing "overlap, 1000 entries=$rest_1000" \
  --sharing "alias, 2000 entries=$aliases" \
  --rounds 5
