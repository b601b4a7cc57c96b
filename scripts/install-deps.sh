#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks for building and testing morvi.
set -euo pipefail

packages=(cmake make g++ clang lld llvm libclang-rt-14-dev pkg-config googletest libgtest-dev
          libbenchmark-dev libcli11-dev libunicorn-dev dosbox gnu-efi qemu-system-x86 ovmf mtools
          fdisk zip dosfstools nginx socat)

missing=()
for package in "${packages[@]}"; do
  dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
done

if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
