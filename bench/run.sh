#!/bin/sh
# Builds morvi-bench and MORVI.EXE into build-bench/ (or $MORVI_BENCH_BUILD) and rewrites
# docs/performance.md from a fresh measurement.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${MORVI_BENCH_BUILD:-$root/build-bench}
jobs=$(nproc 2>/dev/null || echo 4)

"$root/scripts/install-deps.sh"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target morvi-bench -j "$jobs" >/dev/null
# Section 8: MORVI.EFI network-booted under QEMU with the test suite's rig (QEMU, OVMF, nginx).
times="$build/network-times.txt"
rm -f "$times"
if cmake --build "$build" --target morvi_network_timing -j "$jobs" >/dev/null 2>&1; then
  "$build/morvi_network_timing" "$build/network-timing" "$times" ||
    echo "bench/run.sh: the network timing failed; section 8 says what it has" >&2
fi
revision=$(git -C "$root" describe --always --dirty 2>/dev/null || echo unknown)
"$build/morvi-bench" --revision "$revision" --network-times "$times" \
  --out "$root/docs/performance.md" "$@"
echo "wrote $root/docs/performance.md"
