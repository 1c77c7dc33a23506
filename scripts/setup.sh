#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what building and testing need, when it is missing (Debian; run as root or with sudo).
#
#   scripts/setup.sh [--python] [PACKAGE...]
#
# --python adds what the Python package needs to build, install and test: Debian's interpreter
# with its headers and venv, pybind11, setuptools, pip, pytest and mypy. Other arguments are more
# Debian packages.
set -euo pipefail

packages=(cmake ninja-build g++ libfmt-dev libgtest-dev libgmock-dev libcli11-dev nlohmann-json3-dev
  graphviz)
for argument in "$@"; do
  if [ "$argument" = --python ]; then
    packages+=(python3 python3-dev python3-venv python3-pip python3-setuptools pybind11-dev
      python3-pybind11 python3-pytest python3-mypy)
  else
    packages+=("$argument")
  fi
done
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" \
    || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
