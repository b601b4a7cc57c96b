#!/usr/bin/env bash
# Builds everything (host programs, MORVI.EXE and MORVI.EFI) and runs every test, then the host
# tests again under ASan and UBSan, then the libFuzzer targets for a bounded number of inputs
# each. A Release build and a clang++ host build are compiled too (not run), so that neither
# breaks unseen. Every build treats warnings as errors here.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
jobs=$(nproc)

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVI_WERROR=ON
cmake --build build -j "$jobs"
ctest --test-dir build -j "$jobs" --output-on-failure --timeout 600

# vpc's CPU emulator and the DOS tests stay out of the sanitizer build.
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DMORVI_SANITIZE=ON -DMORVI_WERROR=ON \
      -DMORVI_BUILD_DOS=OFF -DMORVI_BUILD_VPC=OFF -DMORVI_BUILD_UEFI=OFF
cmake --build build-sanitize -j "$jobs"
ctest --test-dir build-sanitize -j "$jobs" --output-on-failure --timeout 600

# The fuzz targets on their seed corpus, a few seconds each (scripts/fuzz.sh runs them longer).
cmake -S fuzz -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DMORVI_WERROR=ON
cmake --build build-fuzz -j "$jobs"
ctest --test-dir build-fuzz -j "$jobs" --output-on-failure --timeout 600

# Compiled only: the host code as a user's Release build (GCC at -O3) and with clang++. The
# target programs have their own compilers and are built above.
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DMORVI_WERROR=ON \
      -DMORVI_BUILD_DOS=OFF -DMORVI_BUILD_UEFI=OFF
cmake --build build-release -j "$jobs"
cmake -S . -B build-clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug -DMORVI_WERROR=ON \
      -DMORVI_BUILD_DOS=OFF -DMORVI_BUILD_UEFI=OFF
cmake --build build-clang -j "$jobs"
