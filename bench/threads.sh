#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# zqx2csv on one thread and on every processor, in one run: the peer
# comparison's three scenarios for both builds, the full extraction (all 20
# variables at all 2000 segments of a 2000 x 20 x 8760 file, 20 zones of 100
# segments, percentiles), and the machine's limit for "wide" and the full
# extraction (bench_write_read_limit: the same CSV bytes written from two
# threads, the needed bytes read with pread).
#
#   bench/threads.sh VS-PEER BUILD-ALL-PROCESSORS BUILD-ONE-THREAD [ZQX]
#   (the builds are Release build folders; BUILD-ONE-THREAD configured with
#   -DZQX_THREADS=1; VS-PEER the peer comparison script; ZQX the zqx tool that
#   makes the full extraction's model file, by default the first build's)
set -euo pipefail
peer=$1 all=$(realpath "$2") one=$(realpath "$3") zqx=${4:-$2/Utilities/zqx/zqx}
root=${ZQX_BENCH_DIR:-/tmp/zqxbench}
work=$root/full
limit=$all/bench/bench_write_read_limit
mkdir -p "$work" "$root/data"
echo "load: $(uptime)"

for build in "$one" "$all"; do
  echo "== $build/Utilities/ZQX_CSV/zqx2csv"
  "$peer" "$build/Utilities/ZQX_CSV/zqx2csv" typical wide long
done

# The limit for "wide": its CSV files as a run leaves them, its needed bytes.
(cd "$root/wide" && "$all/Utilities/ZQX_CSV/zqx2csv" >/dev/null)
wideSegments=$(awk '/Segment Number to extract/{f=1;next} /======/{f=0} f' "$root/wide/ZQX2CSV.CTL" | tr -d '\r' | paste -sd,)
wideZones=$(awk '/Segment numbers included/{f=1;next} /======/{f=0} f' "$root/wide/ZQX2CSV.CTL" | tr -d '\r' | paste -sd,)
wideVariables=$(awk '/Index Number of Variable Numbers/{f=1;next} /======/{f=0} f' "$root/wide/ZQX2CSV.CTL" | tr -d '\r' | paste -sd,)
# Each timed run below starts with no dirty pages (sync first): the limit is
# writing into the page cache, and a run that began while the page cache was
# still writing back an earlier run's gigabyte would be timed against the disk.
echo "== wide, each run after sync, the builds in turn (wall s, user s, system s, max RSS KB)"
for run in 1 2 3; do
  for build in "$one" "$all"; do
    sync
    (cd "$root/wide" && /usr/bin/time -f "$build: %e %U %S %M" "$build/Utilities/ZQX_CSV/zqx2csv" >/dev/null)
  done
done
echo "== limit, wide (after sync)"
sync
"$limit" "$root/data/wide.zqx" "1,$wideVariables" "$wideSegments,$wideZones" "$root/limit" "$root"/wide/*.csv

# The full extraction.
if [ ! -f "$root/data/full.zqx" ]; then
  "$zqx" synth -o "$root/data/full.zqx" --segments 2000 --variables 20 --steps 8760 --seed 7 >/dev/null
fi
{
  printf '%s\r\n' "====== ZQXFILE Name to Process" "$root/data/full.zqx"
  printf '%s\r\n' "====== Number of Variables to Extract from ZQXFILE" 20
  printf '%s\r\n' "====== Index Number of Variable Numbers" $(seq 1 20)
  printf '%s\r\n' "====== Index Number for Volume Variable" 1
  printf '%s\r\n' "====== Number of Segments to extract" 2000
  printf '%s\r\n' "====== Segment Number to extract" $(seq 1 2000)
  printf '%s\r\n' "====== Number of Zones to Define" 20
  for z in $(seq 0 19); do
    printf '%s\r\n' "====== Number of Segments in Zone being defined" 100
    printf '%s\r\n' "====== Segment numbers included in current zone" $(seq $((z * 100 + 1)) $((z * 100 + 100)))
  done
  printf '%s\r\n' "====== Enter 1 if CSV File Names are Provided Below" 1
  printf '%s\r\n' "====== CSV File Names for each of the variables being extracted (line 4))"
  for v in $(seq 1 20); do printf 'var%s.csv\r\n' "$v"; done
  printf '%s\r\n' "===== Calculate Percentiles (Y or N)" Y
} > "$work/ZQX2CSV.CTL"
cat "$root/data/full.zqx" > /dev/null
echo "== full extraction (wall s, user s, system s, max RSS KB)"
for build in "$one" "$all"; do
  rm -f "$work"/*.csv
  sync
  (cd "$work" && /usr/bin/time -f "$build: %e %U %S %M" "$build/Utilities/ZQX_CSV/zqx2csv" >/dev/null)
done
echo "== limit, full extraction (after sync)"
sync
"$limit" "$root/data/full.zqx" "$(seq -s, 1 20)" "$(seq -s, 1 2000)" "$root/limit" "$work"/*.csv
rm -f "$work"/*.csv
echo "load: $(uptime)"
