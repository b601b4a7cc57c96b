#!/usr/bin/env bash
# Flashes a generated sample image into the simulated PC's EC and shows the screen while it runs.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target morvi-sim make-sample-image

out=build/demo
mkdir -p "$out"
build/demo/make-sample-image "$out/SAMPLE.BIN"
# Block 2 reads back wrong once, so the demo shows a retry; block 1 is blank.
set +e
build/morvi-sim --live --ec-latency 4 --fault corrupt:2:1234:1 \
  --flash-out "$out/flash.bin" --trace "$out/trace.txt" --screen "$out/screen.txt" \
  -- "$out/SAMPLE.BIN"
status=$?
set -e
echo
echo "morvi exit status: $status"
echo "flashed contents of the simulated EC: $out/flash.bin (16 MiB)"
echo "port trace: $out/trace.txt   final screen: $out/screen.txt"
exit "$status"
