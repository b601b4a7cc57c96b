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
revision=$(git -C "$root" describe --always --dirty 2>/dev/null || echo unknown)
"$build/morvi-bench" --revision "$revision" --out "$root/docs/performance.md" "$@"
echo "wrote $root/docs/performance.md"
