#!/usr/bin/env bash
# Runs every libFuzzer target for longer than the test suite does: SECONDS each (default 300),
# one after the other, from the seed corpus in fuzz/corpus and what earlier runs of this script
# found (build-fuzz/long/TARGET/corpus). A crash or broken rule leaves its input in
# build-fuzz/long/TARGET/artifacts and the script goes on with the next target; it ends with
# status 1 when any target found something.
#   scripts/fuzz.sh [SECONDS] [TARGET...]   targets: tool_command_line sim_options sim_run
set -uo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-300}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(tool_command_line sim_options sim_run)

cmake -S fuzz -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null || exit 1
cmake --build build-fuzz -j 4 || exit 1

found=0
for target in "${targets[@]}"; do
  work=build-fuzz/long/$target
  mkdir -p "$work/corpus" "$work/artifacts"
  echo "== $target: $seconds s"
  if ! build-fuzz/${target}_fuzzer -max_total_time="$seconds" -timeout=60 -rss_limit_mb=4096 \
         -print_final_stats=1 -artifact_prefix="$work/artifacts/" \
         "$work/corpus" "fuzz/corpus/$target" >"$work/log.txt" 2>&1; then
    found=1
    echo "   found something: $work/log.txt, input in $work/artifacts/"
    grep -E "^fuzz: |^SUMMARY" "$work/log.txt" | sed 's/^/   /'
  fi
  grep -E "^stat::number_of_executed_units|^stat::new_units_added" "$work/log.txt" | sed 's/^/   /'
done
exit $found
