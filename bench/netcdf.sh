#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Times `zqx export --netcdf` of the 2000 x 20 x 8760 synthetic file (1.4 GB)
# beside `cp` of the same file, in one run with the same warm cache, each to
# its own file and then flushed to disk; then a 5-variable x 50-segment subset,
# and the same export compressed.
set -euo pipefail
zqx="$BUILD/Utilities/zqx/zqx"
model="$SCRATCH/netcdf-1.4gb.zqx"
segments=2000 variables=20 steps=8760

now() { date +%s.%N; }
timed() {  # label, command...: prints seconds to written and to on disk
  local label=$1 out=$2
  shift 2
  local start written synced
  start=$(now)
  "$@"
  written=$(now)
  sync "$out"
  synced=$(now)
  awk -v l="$label" -v s="$start" -v w="$written" -v d="$synced" -v b="$(stat -c %s "$out")" \
    'BEGIN { printf "%-34s %7.2f s written, %7.2f s on disk, %6.0f MB\n", l, w - s, d - s, b / 1e6 }'
  echo "$start $written $synced" >>"$SCRATCH/netcdf-times"
}

"$zqx" synth -o "$model" --segments $segments --variables $variables --steps $steps
sync "$model"
cat "$model" >/dev/null  # the same warm cache for every reader below
: >"$SCRATCH/netcdf-times"

timed "cp" "$SCRATCH/copy.zqx" cp "$model" "$SCRATCH/copy.zqx"
# cp may copy inside the kernel (copy_file_range); a copy through user space for comparison.
timed "cat (through user space)" "$SCRATCH/cat.zqx" sh -c 'cat "$1" >"$2"' sh "$model" "$SCRATCH/cat.zqx"
rm -f "$SCRATCH/cat.zqx"
rm -f "$SCRATCH/copy.zqx"
timed "zqx export --netcdf" "$SCRATCH/all.nc" "$zqx" export "$model" --netcdf -o "$SCRATCH/all.nc"
rm -f "$SCRATCH/all.nc"
awk '{ t[NR] = $2 - $1; d[NR] = $3 - $1 } END {
  printf "export / cp: %.2f written, %.2f on disk (at most 2 wanted)\n", t[3] / t[1], d[3] / d[1] }' "$SCRATCH/netcdf-times"

timed "subset 5 variables x 50 segments" "$SCRATCH/subset.nc" \
  "$zqx" export "$model" --netcdf -o "$SCRATCH/subset.nc" --variables 1-5 --segments 1-50
timed "subset, --deflate 4" "$SCRATCH/subset4.nc" \
  "$zqx" export "$model" --netcdf -o "$SCRATCH/subset4.nc" --variables 1-5 --segments 1-50 --deflate 4
timed "zqx export --netcdf --classic" "$SCRATCH/classic.nc" "$zqx" export "$model" --netcdf --classic -o "$SCRATCH/classic.nc"
rm -f "$SCRATCH/classic.nc"
timed "zqx export --netcdf --deflate 1" "$SCRATCH/deflate.nc" "$zqx" export "$model" --netcdf --deflate 1 -o "$SCRATCH/deflate.nc"
rm -f "$SCRATCH/deflate.nc" "$SCRATCH"/subset*.nc "$model" "$SCRATCH/netcdf-times"
