#!/usr/bin/env bash
# Extraction benchmark: a year of hourly steps (8760) x 2000 segments x 20
# variables, 5 variables taken at 50 segments (no zones, no percentiles).
# Prints zqx2csv's wall time, values per second and peak memory, beside the
# floor: reading the same values through the C interface and rendering them.
set -euo pipefail
: "${BUILD:?release build directory}" "${SCRATCH:?scratch directory}"
zqx=$BUILD/Utilities/zqx/zqx
program=$BUILD/Utilities/ZQX_CSV/zqx2csv
floor=$BUILD/bench/bench_read_floor
work=$SCRATCH/extraction
mkdir -p "$work"
steps=8760 segments=2000 fileVariables=20

"$zqx" synth -o "$work/model.zqx" --segments $segments --variables $fileVariables --steps $steps --seed 7
variables=(2 3 4 5 6)
selected=()
for ((s = 40; s <= segments; s += 40)); do selected+=("$s"); done
values=$((steps * ${#variables[@]} * ${#selected[@]}))

{
  printf '%s\r\n' "====== ZQXFILE Name to Process" "model.zqx"
  printf '%s\r\n' "====== Number of Variables to Extract from ZQXFILE" "${#variables[@]}"
  printf '%s\r\n' "====== Index Number of Variable Numbers" "${variables[@]}"
  printf '%s\r\n' "====== Index Number for Volume Variable" 1
  printf '%s\r\n' "====== Number of Segments to extract" "${#selected[@]}"
  printf '%s\r\n' "====== Segment Number to extract" "${selected[@]}"
  printf '%s\r\n' "====== Number of Zones to Define" 0
  printf '%s\r\n' "====== Enter 1 if CSV File Names are Provided Below" 1
  printf '%s\r\n' "====== CSV File Names for each of the variables being extracted (line 4))"
  for v in "${variables[@]}"; do printf 'var%s.csv\r\n' "$v"; done
  printf '%s\r\n' "===== Calculate Percentiles (Y or N)" N
} > "$work/ZQX2CSV.CTL"

figures() {  # label, /usr/bin/time -v output file
  local wall rss seconds cpu
  cpu=$(awk -F': ' '/User time|System time/ { s += $2 } END { print s }' "$2")
  wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$2")
  rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$2")
  seconds=$(awk -v t="$wall" 'BEGIN { n = split(t, p, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + p[i]; print s }')
  awk -v label="$1" -v s="$seconds" -v c="$cpu" -v v="$values" -v rss="$rss" 'BEGIN {
    printf "%-9s wall %7.3f s (processor %6.3f s)   %6.2f million values/s   peak memory %7.1f MB\n",
      label, s, c, (s > 0 ? v / s / 1e6 : 0), rss / 1024 }'
}

# Warm the page cache so both runs read from memory.
cat "$work/model.zqx" > /dev/null
(cd "$work" && /usr/bin/time -v "$program" > console.txt 2> time-run.txt) || { cat "$work/time-run.txt"; exit 1; }
csvBytes=$(cat "$work"/var*.csv | wc -c)
(IFS=,; /usr/bin/time -v "$floor" "$work/model.zqx" "${variables[*]}" "${selected[*]}" > "$work/floor.txt" 2> "$work/time-floor.txt")

echo "model file: $steps steps x $segments segments x $fileVariables variables ($(du -h "$work/model.zqx" | cut -f1))"
echo "selection:  ${#variables[@]} variables x ${#selected[@]} segments = $values values, $((csvBytes / 1048576)) MB of CSV"
echo "tables the run keeps: $(awk -v v=$values -v n=$steps 'BEGIN { printf "%.1f", (4 * v + 8 * n) / 1048576 }') MB; peak memory adds the reader's block cache and the record buffers"
figures zqx2csv "$work/time-run.txt"
figures floor "$work/time-floor.txt"
sed 's/^/          /' "$work/floor.txt"
rm -f "$work/model.zqx" "$work"/var*.csv
