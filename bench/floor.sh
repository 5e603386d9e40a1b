#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# zqx2csv against the machine's floor for the same job, in one invocation:
# each round runs every program given, then bench_machine_floor on the files
# the last run left, all under the same taskset; medians over the rounds, and
# the ratio of each program's median wall time to the floor's.
#
#   bench/floor.sh WORK-DIR...
#
# WORK-DIR: a folder with a ZQX2CSV.CTL (its model file in the page cache
# helps: it is read once first). Settings, from the environment:
#   ZQX2CSV  the programs to time, separated by blanks (default: the release
#            build's); several alternate round by round, so that old and new
#            builds meet the same load
#   FLOOR    bench_machine_floor (default: beside the release build's programs)
#   CORES    taskset processor lists, separated by blanks (default "0 0-1 0-4")
#   REPEAT   rounds (default 5)
# The table: wall and processor seconds of each program (medians), the
# floor's total and its read, format and write parts (medians), and
# program / floor. The machine may be shared: compare only figures of one run.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
release=${RELEASE_BUILD:-$here/../build-release}
read -r -a programs <<< "${ZQX2CSV:-$release/Utilities/ZQX_CSV/zqx2csv}"
floor=$(realpath "${FLOOR:-$release/bench/bench_machine_floor}")
read -r -a coreLists <<< "${CORES:-0 0-1 0-4}"
repeat=${REPEAT:-5}
# bench/run calls every script without arguments: nothing to time then.
[[ $# -gt 0 ]] || { echo "floor.sh: needs WORK-DIR... (see its first lines)"; exit 0; }
for i in "${!programs[@]}"; do programs[i]=$(realpath "${programs[i]}"); done

printf '| scenario | cores | program | wall s | cpu s | floor s (read + format + write) | program / floor |\n'
printf '|---|---|---|---|---|---|---|\n'
for work in "$@"; do
  work=$(realpath "$work")
  model=$(awk 'NR == 2' "$work/ZQX2CSV.CTL" | tr -d '\r' | tr '\0' ' ' | sed 's/ *$//; s/^ *//')
  [[ $model = /* ]] || model=$work/$model
  cat "$model" > /dev/null
  for cores in "${coreLists[@]}"; do
    /usr/bin/python3 - "$work" "$cores" "$repeat" "$floor" "${programs[@]}" <<'PY'
import os, re, statistics, subprocess, sys, time
work, cores, repeat, floor, programs = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4], sys.argv[5:]
def run(cmd):
    """Wall and processor seconds of one run of cmd under the taskset, and its output."""
    t = time.perf_counter()
    p = subprocess.Popen(["taskset", "-c", cores] + cmd, cwd=work, stdin=subprocess.DEVNULL,
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    out = p.stdout.read().decode()
    _, status, usage = os.wait4(p.pid, 0)
    wall = time.perf_counter() - t
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"floor.sh: {cmd[0]} failed in {work}")
    return wall, usage.ru_utime + usage.ru_stime, out
walls = {p: [] for p in programs}
cpus = {p: [] for p in programs}
floors, parts = [], []
for _ in range(repeat):
    for p in programs:
        wall, cpu, _ = run([p])
        walls[p].append(wall)
        cpus[p].append(cpu)
    _, _, out = run([floor, work])
    m = re.search(r"read ([0-9.]+) s.*format ([0-9.]+) s.*write ([0-9.]+) s.*total ([0-9.]+) s", out)
    parts.append(tuple(float(m.group(i)) for i in (1, 2, 3)))
    floors.append(float(m.group(4)))
f = statistics.median(floors)
r, fm, w = (statistics.median(x[i] for x in parts) for i in range(3))
name = os.path.basename(work)
for p in programs:
    a = statistics.median(walls[p])
    print(f"| {name} | {cores} | {p} | {a:.3f} | {statistics.median(cpus[p]):.2f} | "
          f"{f:.3f} ({r:.3f} + {fm:.3f} + {w:.3f}) | {a / f:.2f}x |")
PY
  done
done
