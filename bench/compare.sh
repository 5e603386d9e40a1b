#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# zqx compare on the "typical" scenario: a year of hourly steps (8760) x 2000
# segments x 20 variables, 5 variables at 50 segments and 5 zones of 20
# segments selected. 5,000 synthetic measurements: 20 at random times (to
# the minute) for each of the 5 variables at 50 stations, 40 of them selected
# segments and 10 not, each the model's value at the nearest step with noise
# added (numpy on a memory map of the model file). Runs zqx2csv once, then
# zqx compare (--window 1 --criterion DO>=5) three times, both on the
# processors in TASKSET (default 0,1), with the model in the page cache, and
# prints each run's wall time, processor time (user + system) and peak memory.
set -euo pipefail
: "${BUILD:?release build directory}" "${SCRATCH:?scratch directory}"
zqx=$BUILD/Utilities/zqx/zqx
program=$BUILD/Utilities/ZQX_CSV/zqx2csv
cpus=${TASKSET:-0,1}
work=$SCRATCH/compare
mkdir -p "$work"
cd "$work"
[ -f typical.zqx ] || "$zqx" synth -o typical.zqx --segments 2000 --variables 20 --steps 8760 --seed 7 >/dev/null
zones="$(seq -s, 1 20)/$(seq -s, 101 120)/$(seq -s, 501 520)/$(seq -s, 1001 1020)/$(seq -s, 1981 2000)"
rm -f ZQX2CSV.CTL
"$zqx" ctl -m typical.zqx -v 2-6 -s "$(seq -s, 40 40 2000)" -z "$zones" --volume 1 --percentiles yes -o ZQX2CSV.CTL
# The first python3 with numpy.
python=$(for p in $(which -a python3); do "$p" -c 'import numpy' 2>/dev/null && { echo "$p"; break; }; done)
"${python:?no python3 with numpy}" - <<'PY'
import datetime
import numpy as np
segments, variables, steps = 2000, 20, 8760
record = 8 + variables * segments * 4
start = 128 + variables * 60
data = np.memmap("typical.zqx", dtype=np.uint8, mode="r", offset=start, shape=(steps, record))
rng = np.random.default_rng(29)
stations = list(range(40, 1601, 40)) + [37 * k for k in range(1, 11)]
lines = ["date,segment,variable,value"]
for station in stations:
    for variable in range(2, 7):
        for minute in np.sort(rng.integers(0, steps * 60, 20)):
            step = min(int(round(minute / 60)), steps - 1)
            at = 8 + ((variable - 1) * segments + station - 1) * 4
            value = float(data[step, at:at + 4].view("<f4")[0])
            value = value * (1 + rng.normal(0, 0.03)) + rng.normal(0, 0.05 * (abs(value) + 1))
            moment = datetime.datetime(2000, 1, 1) + datetime.timedelta(minutes=int(minute))
            lines.append(f"{moment:%Y-%m-%d %H:%M},{station},{variable},{value:.4f}")
open("measured.csv", "w").write("\n".join(lines) + "\n")
PY
cat typical.zqx >/dev/null

measure() {  # label command...
  local label=$1 run
  shift
  for run in 1 2 3; do
    /usr/bin/time -f "%e %U %S %M" -o "$work/time" taskset -c "$cpus" "$@" >/dev/null 2>"$work/stderr"
    read -r wall user system peak <"$work/time"
    printf '| %s | %d | %.2f | %.2f | %.0f |\n' "$label" "$run" "$wall" "$(echo "$user + $system" | bc)" "$((peak / 1024))"
    if [ "$label" = "zqx2csv" ]; then break; fi
  done
}

echo "measurements: $(($(wc -l <measured.csv) - 1)), processors $cpus"
echo "| command | run | wall s | cpu s | peak MiB |"
echo "|---|---|---|---|---|"
measure zqx2csv "$program"
measure "zqx compare" "$zqx" compare --observed measured.csv --window 1 --criterion 'DO>=5' --ratings flow -o .
tail -1 "$work/stderr"
