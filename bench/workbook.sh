#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# zqx workbook of the "wide" run: 30 variables at 200 segments and 50 zones of
# 4 segments over 8760 hourly steps (the model: 200 segments x 31 variables,
# made with `zqx synth`), beside zqx2csv's own run that wrote its CSV files, on
# the same processors. Three runs of each with the files in the page cache;
# prints each run's wall time, processor time (user + system), peak memory
# and, for the workbook, its size.
set -euo pipefail
: "${BUILD:?release build directory}" "${SCRATCH:?scratch directory}"
zqx=$BUILD/Utilities/zqx/zqx
program=$BUILD/Utilities/ZQX_CSV/zqx2csv
work=$SCRATCH/workbook
mkdir -p "$work"
cd "$work"
"$zqx" synth -o model.zqx --segments 200 --variables 31 --steps 8760 --seed 7 >/dev/null
zones=$(for z in $(seq 0 49); do printf '%d-%d/' $((4 * z + 1)) $((4 * z + 4)); done)
rm -f ZQX2CSV.CTL
"$zqx" ctl -m model.zqx -v 2-31 -s 1-200 -z "${zones%/}" --volume 1 --percentiles yes >/dev/null

echo "| program | run | wall s | cpu s | peak MiB | output MB |"
echo "|---|---|---|---|---|---|"
cat model.zqx >/dev/null
for run in 1 2 3; do
  /usr/bin/time -f "%e %U %S %M" -o "$work/time" "$program" </dev/null >/dev/null
  read -r wall user system peak <"$work/time"
  printf '| zqx2csv | %d | %.2f | %.2f | %.0f | %.0f |\n' "$run" "$wall" "$(echo "$user + $system" | bc)" \
    "$((peak / 1024))" "$(du -cb ./*.csv | tail -1 | awk '{print $1 / 1000000}')"
done
for run in 1 2 3; do
  /usr/bin/time -f "%e %U %S %M" -o "$work/time" "$zqx" workbook -o run.xlsx
  read -r wall user system peak <"$work/time"
  printf '| zqx workbook | %d | %.2f | %.2f | %.0f | %.0f |\n' "$run" "$wall" "$(echo "$user + $system" | bc)" \
    "$((peak / 1024))" "$(echo "$(stat -c %s run.xlsx) / 1000000" | bc)"
done
