#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The whole-run benchmark scenarios, printed as one table:
#   typical   a year of hourly steps (8760) x 2000 segments x 20 variables;
#             5 variables at 50 segments, 5 zones of 20 segments, percentiles
#   wide      8760 steps x 200 segments x 31 variables; 30 variables at all
#             200 segments, 50 zones of 4 segments, percentiles
#   ten_year  87600 steps x 200 segments x 4 variables; 3 variables at 20
#             segments, 2 zones of 10 segments, percentiles
# Each makes its model file with `zqx synth` under the scratch directory,
# writes a control file, warms the page cache, and runs zqx2csv once, timing it
# and taking its peak memory; then the floor loop (bench_read_floor) reads the
# same selected values and formats the same count of numbers, and nothing
# else. A second table splits each run into its phases, by when each phase's
# console message appeared. bench/README.md holds the figures and reads them.
#
#   values      numbers written to the CSV files: N x V x (S + Z)
#   cpu s       processor time (user + system): on a busy machine the wall
#               time grows, this hardly does
#   floor s     the floor's own clock over its reading and formatting (its
#               cpu s also counts opening the file and starting the process)
#   CSV MB/s    bytes of every CSV file written (SummaryStats.csv included)
#               per second of the whole run; for the floor, 16 bytes (an F15.5
#               field and its comma) per formatted number
set -euo pipefail
: "${BUILD:?release build directory}" "${SCRATCH:?scratch directory}"
zqx=$BUILD/Utilities/zqx/zqx
program=$BUILD/Utilities/ZQX_CSV/zqx2csv
floor=$BUILD/bench/bench_read_floor

# Each scenario: the file's steps, segments and variables; the selected
# variables and segments; the zones (segment lists separated by '/'); the
# percentile answer; the seed of `zqx synth`.
scenario_typical() {
  steps=8760 fileSegments=2000 fileVariables=20
  variables=(2 3 4 5 6)
  segments=($(seq 40 40 2000))
  zones="$(seq -s, 1 20)/$(seq -s, 101 120)/$(seq -s, 501 520)/$(seq -s, 1001 1020)/$(seq -s, 1981 2000)"
  percentiles=Y seed=7
}
scenario_wide() {
  steps=8760 fileSegments=200 fileVariables=31
  variables=($(seq 2 31))
  segments=($(seq 1 200))
  zones=$(for ((z = 0; z < 50; z++)); do echo "$((4 * z + 1)),$((4 * z + 2)),$((4 * z + 3)),$((4 * z + 4))"; done | paste -sd/)
  percentiles=Y seed=7
}
scenario_ten_year() {
  steps=87600 fileSegments=200 fileVariables=4
  variables=(2 3 4)
  segments=($(seq 10 10 200))
  zones="$(seq -s, 1 10)/$(seq -s, 101 10 191)"
  percentiles=Y seed=11
}

write_control_file() {
  local zoneList members z
  IFS=/ read -r -a zoneList <<< "$zones"
  {
    printf '%s\r\n' "====== ZQXFILE Name to Process" "model.zqx"
    printf '%s\r\n' "====== Number of Variables to Extract from ZQXFILE" "${#variables[@]}"
    printf '%s\r\n' "====== Index Number of Variable Numbers" "${variables[@]}"
    printf '%s\r\n' "====== Index Number for Volume Variable" 1
    printf '%s\r\n' "====== Number of Segments to extract" "${#segments[@]}"
    printf '%s\r\n' "====== Segment Number to extract" "${segments[@]}"
    printf '%s\r\n' "====== Number of Zones to Define" "${#zoneList[@]}"
    for z in "${zoneList[@]}"; do
      IFS=, read -r -a members <<< "$z"
      printf '%s\r\n' "====== Number of Segments in Zone being defined" "${#members[@]}"
      printf '%s\r\n' "====== Segment numbers included in current zone" "${members[@]}"
    done
    printf '%s\r\n' "====== Enter 1 if CSV File Names are Provided Below" 1
    printf '%s\r\n' "====== CSV File Names for each of the variables being extracted (line 4))"
    for v in "${variables[@]}"; do printf 'var%s.csv\r\n' "$v"; done
    printf '%s\r\n' "===== Calculate Percentiles (Y or N)" "$percentiles"
  } > "$work/ZQX2CSV.CTL"
}

# Each console line with the time it appeared: console records go out one by
# one, so a phase's message shows when the phase begins.
stamp() { while IFS= read -r line; do printf '%s %s\n' "$EPOCHREALTIME" "$line"; done; }

rows=() phases=()
for name in typical wide ten_year; do
  "scenario_$name"
  # A quick look at the figures' shape (not figures to quote): BENCH_QUICK=1.
  [ "${BENCH_QUICK:-0}" = 1 ] && steps=$((steps / 20))
  work=$SCRATCH/$name
  mkdir -p "$work"
  "$zqx" synth -o "$work/model.zqx" --segments $fileSegments --variables $fileVariables --steps $steps --seed $seed >/dev/null
  write_control_file
  IFS=/ read -r -a zoneList <<< "$zones"
  values=$((steps * ${#variables[@]} * (${#segments[@]} + ${#zoneList[@]})))
  cat "$work/model.zqx" > /dev/null

  start=$EPOCHREALTIME
  (cd "$work" && /usr/bin/time -f '%M %U %S' -o time-run.txt "$program" | stamp > console.txt)
  end=$EPOCHREALTIME
  read -r runKb runUser runSystem < <(tail -1 "$work/time-run.txt")
  csvBytes=$(cat "$work"/*.csv | wc -c)

  (IFS=,; /usr/bin/time -f '%M %U %S' -o "$work/time-floor.txt" "$floor" "$work/model.zqx" "${variables[*]}" \
     "${segments[*]}" 1 "$zones" > "$work/floor.txt")
  read -r floorKb floorUser floorSystem < <(tail -1 "$work/time-floor.txt")
  read -r floorNumbers floorRead floorFormat < <(sed -n 's/.* \([0-9]*\) numbers formatted, read \([0-9.]*\) s, format \([0-9.]*\) s.*/\1 \2 \3/p' "$work/floor.txt")

  at() { { grep -m1 -F "$1" "$work/console.txt" || true; } | cut -d' ' -f1; }
  listed=$(grep -v -F -e 'Sorting Data' -e 'Calculating' "$work/console.txt" | tail -1 | cut -d' ' -f1)
  sorting=$(at 'Sorting Data') percent=$(at 'Calculating Percentiles') summary=$(at 'Calculating Summary')
  label="$name: ${steps}x${fileSegments}x${fileVariables} file, V=${#variables[@]} S=${#segments[@]} Z=${#zoneList[@]}"
  rows+=("$(awk -v l="$label" -v s="$start" -v e="$end" -v v="$values" -v b="$csvBytes" -v kb="$runKb" \
      -v cpu="$(awk -v u="$runUser" -v y="$runSystem" 'BEGIN { print u + y }')" \
      -v fcpu="$(awk -v u="$floorUser" -v y="$floorSystem" 'BEGIN { print u + y }')" \
      -v fr="$floorRead" -v ff="$floorFormat" -v fn="$floorNumbers" -v fkb="$floorKb" 'BEGIN {
      w = e - s; f = fr + ff
      printf "%-46s %7.2f %6.2f %7.2f %8.1f %7.1f | %7.2f %6.2f %7.2f %8.1f %7.1f", l, w, cpu, v / w / 1e6,
             b / w / 1048576, kb / 1024, f, fcpu, fn / f / 1e6, fn * 16 / f / 1048576, fkb / 1024 }')")
  # Phases without their console message (no percentiles wanted) show "-".
  phases+=("$(awk -v l="$name" -v s="$start" -v li="$listed" -v so="$sorting" -v p="$percent" -v su="$summary" \
      -v e="$end" -v fr="$floorRead" -v ff="$floorFormat" '
      function span(a, b) { return (a == "" || b == "") ? sprintf("%8s", "-") : sprintf("%8.3f", b - a) }
      BEGIN {
        stats = (so == "") ? e : so
        printf "%-10s %8.3f %10.3f %s %s %s | %8.3f %8.3f", l, li - s, stats - li, span(so, p), span(p, su),
               span(su, e), fr, ff }')")
  rm -f "$work/model.zqx" "$work"/*.csv
done

printf '%-46s %7s %6s %7s %8s %7s | %7s %6s %7s %8s %7s\n' "scenario" "wall s" "cpu s" "Mval/s" "CSV MB/s" \
  "peak MB" "floor s" "cpu s" "Mval/s" "CSV MB/s" "peak MB"
printf '%s\n' "${rows[@]}"
echo
printf '%-10s %8s %10s %8s %8s %8s | %8s %8s\n' "phases, s" "listing" "extract+zn" "sort" "pctiles" "summary" \
  "floor rd" "floor fmt"
printf '%s\n' "${phases[@]}"
