#!/usr/bin/env bash
# Runs every libFuzzer target for longer than the test suite does: SECONDS each (default 300),
# one after the other, from the seed corpus in fuzz/corpus and what earlier runs of this script
# found (build-fuzz/long/TARGET/corpus). libFuzzer runs in a child process and goes on after a
# crash, a broken rule or a timeout, so one run collects every finding: each input lands in
# build-fuzz/long/TARGET/artifacts. Ends with status 1 when any target found something.
#   scripts/fuzz.sh [SECONDS] [TARGET...]   targets: tool_command_line sim_options sim_run smbios
#                                           job_file job_run
set -uo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-300}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(tool_command_line sim_options sim_run smbios job_file job_run)

cmake -S fuzz -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null || exit 1
cmake --build build-fuzz -j 4 || exit 1

found=0
for target in "${targets[@]}"; do
  work=build-fuzz/long/$target
  mkdir -p "$work/corpus" "$work/artifacts"
  echo "== $target: $seconds s"
  build-fuzz/${target}_fuzzer -fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
      -max_total_time="$seconds" -timeout=60 -rss_limit_mb=4096 \
      -artifact_prefix="$work/artifacts/" "$work/corpus" "fuzz/corpus/$target" >"$work/log.txt" 2>&1
  grep -E "^#[0-9]+: cov:" "$work/log.txt" | tail -1 | sed 's/^/   /'
  if ls "$work/artifacts/"* >/dev/null 2>&1; then
    found=1
    echo "   found something (log: $work/log.txt):"
    for input in "$work/artifacts/"*; do
      echo "   $input"
      MORVI_FUZZ_SHOW=1 "build-fuzz/${target}_fuzzer" "$input" 2>&1 |
        grep -E "^fuzz: |^SUMMARY|^terminate|what\(\)" | sort -u | sed 's/^/     /'
    done
  fi
done
exit $found
