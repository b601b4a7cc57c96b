#!/usr/bin/env bash
# The stick image for machines that boot only UEFI: a 64 MiB disk with an MBR and one FAT32
# partition holding EFI\BOOT\BOOTX64.EFI (MORVI.EFI), MORVI.TXT, LICENSE.TXT and MORVI.JOB.
# No root and no loop device: sfdisk writes the partition table into the file and mtools the
# volume at the partition's offset.
#
#   make-stick.sh IMAGE MORVI.EFI MORVI.TXT LICENSE.TXT MORVI.JOB
#
# The tools are SFDISK, MFORMAT, MMD and MCOPY if set (sfdisk lives in /usr/sbin, outside a
# user's PATH), else from PATH.
#
# The same inputs give the same bytes, so the sum published beside the zip stays put: the disk
# identifier, volume serial and label are fixed, and every time on the volume and the image
# file's own time are STICK_TIME, whatever the caller's clock, time zone or SOURCE_DATE_EPOCH.
set -euo pipefail

if [ $# -ne 5 ]; then
  echo "usage: $0 IMAGE MORVI.EFI MORVI.TXT LICENSE.TXT MORVI.JOB" >&2
  exit 1
fi
image=$1 efi=$2 manual=$3 licence=$4 job=$5
sfdisk=${SFDISK:-sfdisk} mformat=${MFORMAT:-mformat} mmd=${MMD:-mmd} mcopy=${MCOPY:-mcopy}

readonly SECTOR_BYTES=512
readonly DISK_SECTORS=131072     # 64 MiB
readonly PARTITION_START=2048    # 1 MiB, the alignment every partitioning tool uses
readonly PARTITION_SECTORS=$((DISK_SECTORS - PARTITION_START))
readonly PARTITION_TYPE=c        # FAT32 with LBA addressing
readonly DISK_ID=0x4d4f5256
readonly VOLUME_SERIAL=4D4F5256
readonly VOLUME_LABEL=MORVI
# Microsoft's FAT32 table gives one sector per cluster below 260 MB.
readonly SECTORS_PER_CLUSTER=1
# The geometry sfdisk assumes for a disk file, so the boot sector agrees with the MBR.
readonly HEADS=255
readonly SECTORS_PER_TRACK=63
readonly STICK_TIME=1767225600   # 2026-01-01 00:00:00 UTC

# mtools takes "now" from SOURCE_DATE_EPOCH and turns it into local time for FAT.
export SOURCE_DATE_EPOCH=$STICK_TIME TZ=UTC

work="$image.part"
trap 'rm -f "$work"' EXIT
rm -f "$work"
truncate -s $((DISK_SECTORS * SECTOR_BYTES)) "$work"
chmod 644 "$work" # the zip keeps the mode

"$sfdisk" --quiet --no-reread --no-tell-kernel "$work" <<EOF
label: dos
label-id: $DISK_ID
unit: sectors
start=$PARTITION_START, size=$PARTITION_SECTORS, type=$PARTITION_TYPE
EOF

volume="$work@@$((PARTITION_START * SECTOR_BYTES))"
"$mformat" -i "$volume" -F -T $PARTITION_SECTORS -H $PARTITION_START -h $HEADS \
  -s $SECTORS_PER_TRACK -c $SECTORS_PER_CLUSTER -N $VOLUME_SERIAL -v $VOLUME_LABEL ::
"$mmd" -i "$volume" ::/EFI ::/EFI/BOOT
"$mcopy" -i "$volume" "$efi" ::/EFI/BOOT/BOOTX64.EFI
"$mcopy" -i "$volume" "$manual" ::/MORVI.TXT
"$mcopy" -i "$volume" "$licence" ::/LICENSE.TXT
"$mcopy" -i "$volume" "$job" ::/MORVI.JOB

# The zip keeps the image's file time too.
touch -d "@$STICK_TIME" "$work"
mv -f "$work" "$image"
