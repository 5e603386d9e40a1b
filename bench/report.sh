#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# zqx report of the "wide" selection: 30 variables at 200 segments and 50
# zones of 4 segments over 8760 hourly steps (the model: 200 segments x 31
# variables, made with `zqx synth`). Runs the report three times with the
# model in the page cache and prints each run's wall time, processor time
# (user + system), peak memory and the page's size. With ZQX_BENCH_DIR (or
# /tmp/zqxbench) holding the peer comparison's wide scenario, that control
# file (its 2.8 GB model, 2000 segments x 40 variables) is timed the same way.
set -euo pipefail
: "${BUILD:?release build directory}" "${SCRATCH:?scratch directory}"
zqx=$BUILD/Utilities/zqx/zqx
work=$SCRATCH/report
mkdir -p "$work"
cd "$work"
"$zqx" synth -o wide.zqx --segments 200 --variables 31 --steps 8760 >/dev/null
zones=$(for z in $(seq 0 49); do printf '%d-%d/' $((4 * z + 1)) $((4 * z + 4)); done)
rm -f wide.ctl
"$zqx" ctl -m wide.zqx -v 2-31 -s 1-200 -z "${zones%/}" --volume 1 --percentiles yes -o wide.ctl

time_report() {  # label control-file model-file
  cat "$3" >/dev/null
  for run in 1 2 3; do
    /usr/bin/time -f "%e %U %S %M" -o "$work/time" "$zqx" report "$2" -o "$work/page.html"
    read -r wall user system peak <"$work/time"
    printf '| %s | %d | %.2f | %.2f | %.0f | %.2f |\n' "$1" "$run" "$wall" "$(echo "$user + $system" | bc)" \
      "$((peak / 1024))" "$(echo "scale=2; $(stat -c %s "$work/page.html") / 1000000" | bc)"
  done
}

echo "| model | run | wall s | cpu s | peak MiB | page MB |"
echo "|---|---|---|---|---|---|"
time_report "synth 200 x 31" wide.ctl wide.zqx
peer=${ZQX_BENCH_DIR:-/tmp/zqxbench}
if [ -f "$peer/wide/ZQX2CSV.CTL" ] && [ -f "$peer/data/wide.zqx" ]; then
  time_report "peer wide 2000 x 40" "$peer/wide/ZQX2CSV.CTL" "$peer/data/wide.zqx"
fi
