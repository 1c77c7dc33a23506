#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks the tree's habits: every tracked C++ source formatted as .clang-format says (with
# clang-format-14: other versions format differently), and clang-tidy-16 with .clang-tidy over
# the sources of every target in BUILD_DIR's compile_commands.json. Exits non-zero on any finding.
#
#   scripts/lint.sh [--no-format] [--jobs N] BUILD_DIR
#
# --no-format skips the formatting check; --jobs sets how many clang-tidy processes run at once
# (the number of processors by default).
set -euo pipefail
cd "$(dirname "$0")/.."

check_format=true
jobs="$(nproc)"
build=""
while [ $# -gt 0 ]; do
  case "$1" in
    --no-format) check_format=false ;;
    --jobs) jobs="$2"; shift ;;
    -*) echo "lint.sh: unknown option $1" >&2; exit 2 ;;
    *) build="$1" ;;
  esac
  shift
done
if [ -z "$build" ] || [ ! -f "$build/compile_commands.json" ]; then
  echo "usage: scripts/lint.sh [--no-format] [--jobs N] BUILD_DIR (a configured build, with its" \
       "compile_commands.json)" >&2
  exit 2
fi

status=0

if [ "$check_format" = true ]; then
  echo "Formatting (clang-format-14)"
  if ! git ls-files -z -- '*.cpp' '*.hpp' '*.h' '*.cc' \
      | xargs -0 clang-format-14 --dry-run --Werror; then
    echo "lint.sh: sources not formatted as .clang-format says (clang-format-14 -i FILE fixes them)" >&2
    status=1
  fi
fi

# libstdc++ 12's <expected> needs C++23 mode and the concepts level g++ 12 reports; clang 16 names
# the mode c++2b and predefines a lower __cpp_concepts.
echo "clang-tidy-16 over $build/compile_commands.json"
sources="$(mktemp)"
trap 'rm -f "$sources"' EXIT
python3 - "$build/compile_commands.json" "$PWD" > "$sources" <<'PYTHON'
import json, os, sys
root = os.path.realpath(sys.argv[2]) + os.sep
files = {os.path.realpath(os.path.join(entry["directory"], entry["file"]))
         for entry in json.load(open(sys.argv[1]))}
for path in sorted(files):
    if path.startswith(root) and "/build/" not in path[len(root) - 1:]:
        print(path)
PYTHON
# The redefinition of __cpp_concepts is reported as a warning however it is silenced; it is the
# one warning not made an error.
if ! xargs -P "$jobs" -n 4 clang-tidy-16 -p "$build" --quiet \
    --warnings-as-errors='*,-clang-diagnostic-macro-redefined' \
    --extra-arg=-std=c++2b --extra-arg=-D__cpp_concepts=202002L \
    --extra-arg=-Wno-macro-redefined < "$sources"; then
  echo "lint.sh: clang-tidy found problems (above)" >&2
  status=1
fi
exit "$status"
