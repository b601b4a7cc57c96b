#!/usr/bin/env bash
# Renders the final screens of a few morvi-sim runs as the SVG pictures in docs/.
#   release/pictures/pictures.sh MORVI_SIM SCREEN_SVG OUT_FOLDER
# `cmake --build build --target pictures` runs it with the build's programs and docs/.
set -euo pipefail

sim=$(realpath "$1")
svg=$(realpath "$2")
out=$(realpath "$3")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

BLOCK=65536

# An image of BLOCKS blocks of 0x55, so that no block is blank.
make_image() {
  head -c $(($2 * BLOCK)) /dev/zero | tr '\0' '\125' >"$1"
}

# picture FILE STATUS TITLE SIM_OPTIONS... -- IMAGE: the run must end with STATUS.
picture() {
  local file=$1 expected=$2 title=$3
  shift 3
  local status=0
  "$sim" --screen screen.txt "$@" || status=$?
  if [ "$status" -ne "$expected" ]; then
    echo "pictures.sh: $file: morvi-sim ended with $status, not $expected" >&2
    exit 1
  fi
  "$svg" --title "$title" screen.txt "$out/$file"
}

make_image EC.BIN 8
make_image BIG.BIN 80
make_image PART.BIN 3
head -c $((8 * BLOCK)) /dev/zero | tr '\0' '\252' >OLD.ROM

picture screen-flash-ok.svg 0 "MORVI.EXE: an image of 8 blocks flashed" -- EC.BIN
picture screen-flash-retry.svg 0 "MORVI.EXE: block 1 read back wrong once and was written again" \
  --fault corrupt:1:100:1 -- EC.BIN
picture screen-flash-failed.svg 3 "MORVI.EXE: block 1 read back wrong 10 times" \
  --fault corrupt:1:100:10 -- EC.BIN
picture screen-flash-wide.svg 0 "MORVI.EXE: an image of 80 blocks; blocks 70 to 79 share the last column" \
  --ec-latency 0 --erase-latency 0 -- BIG.BIN
picture screen-flash-restored.svg 5 "MORVI.EXE /B:OLD.BIN: block 1 failed, blocks 0 and 1 written back" \
  --flash-in OLD.ROM --fault corrupt:1:100:10 -- EC.BIN /B:OLD.BIN
picture screen-verify-differs.svg 4 "MORVI.EXE /V: blocks 3 to 7 differ from the image" \
  --flash-in PART.BIN -- EC.BIN /V
