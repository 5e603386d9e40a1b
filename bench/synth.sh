#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Times `zqx synth` of a file of about 2 GB (written, then flushed to disk), and
# reading a few segments of it through the reader library.
set -euo pipefail
zqx="$BUILD/Utilities/zqx/zqx"
file="$SCRATCH/synth-2gb.zqx"
segments=10000 variables=10 steps=5000  # 2 000 040 728 bytes

now() { date +%s.%N; }
start=$(now)
"$zqx" synth -o "$file" --segments $segments --variables $variables --steps $steps --seed 7
written=$(now)
sync "$file"
synced=$(now)
bytes=$(stat -c %s "$file")
awk -v b="$bytes" -v s="$start" -v w="$written" -v d="$synced" 'BEGIN {
  printf "zqx synth: %.0f MB (%d segments, %d variables, %d steps)\n", b / 1e6, '"$segments"', '"$variables"', '"$steps"'
  printf "  written in %.2f s: %.0f MB/s\n", w - s, b / 1e6 / (w - s)
  printf "  on disk after %.2f s: %.0f MB/s\n", d - s, b / 1e6 / (d - s)
}'
"$BUILD/bench/bench_model_read" "$file"
rm -f "$file"

# The disk's own pace for comparison: the same number of bytes of zeros, in 4 MiB writes.
start=$(now)
dd if=/dev/zero of="$SCRATCH/zeros.bin" bs=4M count=$(((bytes + 4194303) / 4194304)) status=none
sync "$SCRATCH/zeros.bin"
synced=$(now)
awk -v b="$bytes" -v s="$start" -v d="$synced" 'BEGIN { printf "dd of zeros, same size, on disk after %.2f s: %.0f MB/s\n", d - s, b / 1e6 / (d - s) }'
rm -f "$SCRATCH/zeros.bin"
