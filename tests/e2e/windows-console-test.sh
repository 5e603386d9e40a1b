#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The set-up dialogue of the Windows zqx2csv.exe answered at a console: run
# under Wine on a pseudo-terminal (script(1)), which Wine makes the program's
# console, and given names outside ASCII in UTF-8, as a terminal sends them.
# The typed model name must reach the model file, the typed CSV name its file,
# and ZQX2CSV.CTL must hold both names in UTF-8.
# Usage: windows-console-test.sh ZQX2CSV_EXE ZQX_EXE   (WINEPREFIX as the suite sets it)
set -euo pipefail
zqx2csv=$(realpath "$1") zqx=$(realpath "$2")
command -v script >/dev/null || { echo "script(1) is missing"; exit 77; }
work=$(mktemp -d)
feeder=
cleanup() {
  [ -z "$feeder" ] || kill "$feeder" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
model=$(printf 'mod\xc3\xa8le.zqx') csv=$(printf 'temp\xc3\xa9rature.csv')
cd "$work"
wine "$zqx" synth -o "$model" --segments 3 --variables 3 --steps 4 </dev/null >/dev/null 2>&1
[ -f "$model" ] || { echo "zqx synth wrote no $model"; exit 1; }
mkfifo typed
# The answers, typed as one burst once the program has started; the writer
# stays until the run ends, so that the terminal is not hung up before.
{ sleep 1; printf 'N\r%s\r1\r2\r1\r1\r1\r0\r%s\rn\r' "$model" "$csv"; sleep 60; } >typed &
feeder=$!
status=0
timeout 60 script -qfec "wine '$zqx2csv'" /dev/null <typed >console 2>&1 || status=$?
[ "$status" = 0 ] || { echo "the run ended with status $status:"; tail -c 600 console; exit 1; }
[ -f "$csv" ] || { echo "no $csv; the folder holds:"; ls; exit 1; }
for name in "$model" "$csv"; do
  grep -aq "^$name"$'\x00' ZQX2CSV.CTL || { echo "ZQX2CSV.CTL does not name $name in UTF-8:"; cat -v ZQX2CSV.CTL; exit 1; }
done
echo "names typed at the console reached their files and ZQX2CSV.CTL in UTF-8"
