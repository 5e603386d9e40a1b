#!/usr/bin/env bash
# Ten years of hourly steps (87600) x 200 segments x 4 variables: 3 variables
# taken at 20 segments, 2 zones of 10 segments, percentiles wanted. Prints the
# wall and processor time of the whole run, the wall time of each phase (timed
# by when its console message appears), and the time of reading and rendering
# the extracted values alone (bench_read_floor) for comparison.
set -euo pipefail
: "${BUILD:?release build directory}" "${SCRATCH:?scratch directory}"
zqx=$BUILD/Utilities/zqx/zqx
program=$BUILD/Utilities/ZQX_CSV/zqx2csv
floor=$BUILD/bench/bench_read_floor
work=$SCRATCH/ten-year
mkdir -p "$work"
steps=87600 segments=200 fileVariables=4

"$zqx" synth -o "$work/model.zqx" --segments $segments --variables $fileVariables --steps $steps --seed 11
variables=(2 3 4)
selected=()
for ((s = 10; s <= segments; s += 10)); do selected+=("$s"); done
zoneA=(1 2 3 4 5 6 7 8 9 10)
zoneB=(101 111 121 131 141 151 161 171 181 191)

{
  printf '%s\r\n' "====== ZQXFILE Name to Process" "model.zqx"
  printf '%s\r\n' "====== Number of Variables to Extract from ZQXFILE" "${#variables[@]}"
  printf '%s\r\n' "====== Index Number of Variable Numbers" "${variables[@]}"
  printf '%s\r\n' "====== Index Number for Volume Variable" 1
  printf '%s\r\n' "====== Number of Segments to extract" "${#selected[@]}"
  printf '%s\r\n' "====== Segment Number to extract" "${selected[@]}"
  printf '%s\r\n' "====== Number of Zones to Define" 2
  for zone in "${zoneA[*]}" "${zoneB[*]}"; do
    read -r -a members <<< "$zone"
    printf '%s\r\n' "====== Number of Segments in Zone being defined" "${#members[@]}"
    printf '%s\r\n' "====== Segment numbers included in current zone" "${members[@]}"
  done
  printf '%s\r\n' "====== Enter 1 if CSV File Names are Provided Below" 1
  printf '%s\r\n' "====== CSV File Names for each of the variables being extracted (line 4))"
  for v in "${variables[@]}"; do printf 'var%s.csv\r\n' "$v"; done
  printf '%s\r\n' "===== Calculate Percentiles (Y or N)" Y
} > "$work/ZQX2CSV.CTL"

# Warm the page cache so every run reads from memory.
cat "$work/model.zqx" > /dev/null

# Each console line with the time it appeared (console output is written record
# by record, so a message shows when its phase begins).
stamp() { while IFS= read -r line; do printf '%s %s\n' "$EPOCHREALTIME" "$line"; done; }
start=$EPOCHREALTIME
(cd "$work" && /usr/bin/time -f '%U %S' -o time-run.txt "$program" | stamp > console.txt)
end=$EPOCHREALTIME
read -r runUser runSystem < "$work/time-run.txt"

at() { grep -m1 -F "$1" "$work/console.txt" | cut -d' ' -f1; }
listed=$(grep -v -F -e 'Sorting Data' -e 'Calculating' "$work/console.txt" | tail -1 | cut -d' ' -f1)
sorting=$(at 'Sorting Data') percentiles=$(at 'Calculating Percentiles') summary=$(at 'Calculating Summary')

(IFS=,; /usr/bin/time -f '%e %U %S' -o "$work/time-floor.txt" "$floor" "$work/model.zqx" \
  "${variables[*]}" "${selected[*]}" > "$work/floor.txt")
read -r floorWall floorUser floorSystem < "$work/time-floor.txt"

echo "model file: $steps steps x $segments segments x $fileVariables variables ($(du -h "$work/model.zqx" | cut -f1))"
echo "selection:  ${#variables[@]} variables x ${#selected[@]} segments, 2 zones of 10 segments, percentiles"
awk -v s="$start" -v l="$listed" -v so="$sorting" -v p="$percentiles" -v su="$summary" -v e="$end" \
    -v ru="$runUser" -v rs="$runSystem" -v fw="$floorWall" -v fu="$floorUser" -v fs="$floorSystem" 'BEGIN {
  printf "  whole run                      %8.3f s wall  %8.3f s processor\n", e - s, ru + rs
  printf "    start to end of listing      %8.3f s wall\n", l - s
  printf "    extraction and zone phase    %8.3f s wall\n", so - l
  printf "    sort phase                   %8.3f s wall\n", p - so
  printf "    percentile phase             %8.3f s wall\n", su - p
  printf "    summary phase and stop       %8.3f s wall\n", e - su
  printf "  reading + rendering the values %8.3f s wall  %8.3f s processor (bench_read_floor)\n", fw, fu + fs
  printf "  sort + percentiles: %.1f %% of the extraction and zone phase (wall)\n", 100 * (su - so) / (so - l)
}'
[ -n "${KEEP:-}" ] || rm -f "$work/model.zqx" "$work"/*.csv
