#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what building and testing need, when it is missing (Debian; run as root or with sudo).
set -euo pipefail

packages=(cmake ninja-build g++ libfmt-dev libgtest-dev libgmock-dev libcli11-dev nlohmann-json3-dev
  graphviz "$@")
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
