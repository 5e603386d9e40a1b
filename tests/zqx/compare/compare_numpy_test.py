# SPDX-License-Identifier: MIT
"""zqx compare against a plain numpy reference on random files: a model file
imported from a random table, measurements at random times, segments and
variables (selected by the control file or not, some without a value, some
bad lines), and a second run to compare with the first. Every cell of the
tables is computed here again from the values of the table.

Exit status 77 (skipped) without numpy. With --emulator (a cross build's),
zqx runs under it.
"""
import argparse
import csv
import datetime
import io
import math
import os
import pathlib
import shlex
import subprocess
import sys
import tempfile

try:
    import numpy as np
except ImportError:
    print("skipped: numpy is not installed")
    sys.exit(77)

SEGMENTS, STEPS = 8, 240
NAMES = ["VOLUME", "DO", "NH4"]
HALF_SECOND = 0.5 / 86400
REFERENCE = datetime.datetime(2000, 1, 1)
FAILURES = []


def check(condition, message):
    if not condition:
        FAILURES.append(message)


def run(zqx, *arguments, cwd):
    result = subprocess.run([*zqx, *arguments], cwd=cwd, capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit(f"zqx {' '.join(arguments)} failed ({result.returncode}): {result.stderr}")
    return result


def write_model(zqx, folder, name, values, times):
    """values: (steps, variables, segments) float32, written through zqx import."""
    lines = ["time,segment," + ",".join(NAMES)]
    for t in range(STEPS):
        for s in range(SEGMENTS):
            lines.append(f"{times[t]!r},{s + 1}," + ",".join(repr(float(values[t, v, s])) for v in range(len(NAMES))))
    (folder / (name + ".csv")).write_text("\n".join(lines) + "\n")
    run(zqx, "import", name + ".csv", "-o", name + ".zqx", cwd=folder)


def fit(o, s):
    """The statistics, written out as their definitions."""
    o, s = np.asarray(o, dtype=np.float64), np.asarray(s, dtype=np.float64)
    n = len(o)
    out = {"n": n}
    if n == 0:
        return out
    e = s - o
    out.update(mean_measured=o.mean(), mean_computed=s.mean(), me=e.mean(), mae=np.abs(e).mean(),
               rmse=math.sqrt(np.mean(e ** 2)))
    if o.sum() != 0:
        out["pbias"] = 100 * np.sum(o - s) / np.sum(o)
    if n < 2:
        return out
    out["sd_residual"] = np.std(e, ddof=1)
    potential = np.sum((np.abs(s - o.mean()) + np.abs(o - o.mean())) ** 2)
    if potential > 0:
        out["d"] = 1 - np.sum(e ** 2) / potential
    if np.var(o) == 0:
        return out
    out["nse"] = 1 - np.sum(e ** 2) / np.sum((o - o.mean()) ** 2)
    out["rsr"] = math.sqrt(np.mean(e ** 2)) / np.std(o)
    if np.var(s) == 0:
        return out
    r = np.corrcoef(o, s)[0, 1]
    out["r"], out["r2"] = r, r * r
    if o.mean() != 0:
        out["kge"] = 1 - math.sqrt((r - 1) ** 2 + (np.std(s) / np.std(o) - 1) ** 2 + (s.mean() / o.mean() - 1) ** 2)
    return out


def rating(stats):
    if not all(k in stats for k in ("nse", "rsr", "pbias")):
        return ""
    nse, rsr, pbias = stats["nse"], stats["rsr"], abs(stats["pbias"])
    level = max(0 if nse > 0.75 else 1 if nse > 0.65 else 2 if nse > 0.5 else 3,
                0 if rsr <= 0.5 else 1 if rsr <= 0.6 else 2 if rsr <= 0.7 else 3,
                0 if pbias < 25 else 1 if pbias < 40 else 2 if pbias < 70 else 3)  # nutrient bounds
    return ["very good", "good", "satisfactory", "unsatisfactory"][level]


def same(cell, expected, what):
    if expected is None:
        check(cell == "", f"{what}: {cell!r} where the cell should be empty")
        return
    if cell == "":
        FAILURES.append(f"{what}: empty where {expected!r} was expected")
        return
    value = float(cell)
    check(math.isclose(value, expected, rel_tol=1e-9, abs_tol=1e-12), f"{what}: {value!r}, expected {expected!r}")


def nearest(times, time, tolerance):
    after = int(np.searchsorted(times, time, side="left"))
    best = after
    if after == len(times) or (after > 0 and time - times[after - 1] <= times[after] - time):
        best = after - 1
    return best if abs(times[best] - time) <= tolerance + HALF_SECOND else None


def date_text(days, seconds, us_form):
    moment = REFERENCE + datetime.timedelta(days=days, seconds=seconds)
    return moment.strftime("%m/%d/%Y %H:%M:%S" if us_form else "%Y-%m-%d %H:%M")


def measurements_case(zqx, folder, rng, values, times):
    rows, bad_lines, expected_rows = [], [], []
    lines = ["Date,Segment,Variable,Value,Note"]
    selected_or_not = []
    for i in range(1500):
        day = int(rng.integers(0, STEPS // 24 + 1))
        minute = int(rng.integers(0, 24 * 60))
        seconds = minute * 60 if i % 3 else minute * 60 + int(rng.integers(0, 60))
        segment = int(rng.integers(1, SEGMENTS + 1))
        variable = int(rng.integers(2, 4))
        name = [str(variable), NAMES[variable - 1], NAMES[variable - 1].lower()][i % 3]
        value = float(rng.normal(6.0 if variable == 2 else 1.0, 1.5))
        text = repr(value)
        if i % 97 == 5:
            text = ""
        elif i % 89 == 7:
            text = "n.d."
        us_form = i % 2 == 1
        if not us_form:
            seconds -= seconds % 60
        lines.append(f"{date_text(day, seconds, us_form)},{segment},{name},{text},row {i}")
        if text not in ("", "n.d."):
            rows.append((day + seconds / 86400.0, segment, variable, value))
        if i % 250 == 11:
            bad_lines.append(len(lines) + 1)
            lines.append(f"2000-02-31 00:00,{segment},{name},1")
            bad_lines.append(len(lines) + 1)
            lines.append(f"2000-01-02 00:00,{SEGMENTS + 1},{name},1")
    # One measurement only, and a station whose measurements do not vary.
    lines.append(f"2000-01-03 06:00,8,NH4,0.75")
    rows.append((2.25, 8, 3, 0.75))
    for hour in (3, 9, 15):
        lines.append(f"2000-01-04 {hour:02d}:00,7,VOLUME,5")
        rows.append((3 + hour / 24, 7, 1, 5.0))
    (folder / "obs.csv").write_text("\n".join(lines) + "\n")
    (folder / "out").mkdir()
    result = run(zqx, "compare", "run.ctl", "--observed", "obs.csv", "--window", "0.25", "--criterion", "DO>=5",
                 "--ratings", "nutrient", "-o", "out", cwd=folder)
    for line in bad_lines:
        check(f"obs.csv:{line}: " in result.stderr, f"bad line {line} not named: {result.stderr}")
    check(f"{len(bad_lines)} lines that cannot be read skipped" in result.stderr, result.stderr)
    table = list(csv.DictReader(io.StringIO((folder / "out/CompareStats.csv").read_text())))

    tolerance = (times[-1] - times[0]) / (STEPS - 1) / 2
    groups = {}
    for time, segment, variable, value in rows:
        step = nearest(times, time, tolerance)
        computed = float(values[step, variable - 1, segment - 1]) if step is not None else math.nan
        low = np.searchsorted(times, time - (0.125 + HALF_SECOND), side="left")
        high = np.searchsorted(times, time + (0.125 + HALF_SECOND), side="right")
        window = values[low:high, variable - 1, segment - 1].astype(np.float64)
        window = window[np.isfinite(window)]
        for key in ((variable, segment), (variable, 0)):
            groups.setdefault(key, []).append((value, computed, window))
    expected_keys = sorted(groups, key=lambda k: (k[0], k[1] == 0, k[1]))
    check([(int(r["variable"]), 0 if r["station"] == "all" else int(r["station"])) for r in table] == expected_keys,
          "the table's rows are not the stations measured, in order")
    for row in table:
        key = (int(row["variable"]), 0 if row["station"] == "all" else int(row["station"]))
        pairs = groups.get(key, [])
        what = f"station {row['station']} variable {row['variable']}"
        paired = [(o, s) for o, s, _ in pairs if math.isfinite(s)]
        stats = fit([o for o, _ in paired], [s for _, s in paired])
        check(int(row["n"]) == stats["n"], f"{what}: n {row['n']}, expected {stats['n']}")
        check(int(row["measurements"]) == len(pairs), f"{what}: measurements {row['measurements']}")
        check(int(row["unpaired"]) == len(pairs) - len(paired), f"{what}: unpaired {row['unpaired']}")
        for name in ("mean_measured", "mean_computed", "me", "mae", "rmse", "sd_residual", "r", "r2", "nse", "pbias",
                     "rsr", "kge", "d"):
            same(row[name], stats.get(name), f"{what} {name}")
        windows = [(o, w) for o, _, w in pairs if len(w)]
        hits = sum(1 for o, w in windows if w.min() <= o <= w.max())
        same(row["window_hits"], hits / len(windows) if windows else None, f"{what} window_hits")
        check(row["rating"] == rating(stats), f"{what}: rating {row['rating']!r}, expected {rating(stats)!r}")
        if key[0] == 2:
            segments = [key[1]] if key[1] else sorted({s for (v, s) in groups if v == 2 and s})
            series = values[:, 1, [s - 1 for s in segments]].astype(np.float64)
            finite = series[np.isfinite(series)]
            same(row["model_violation"], np.count_nonzero(finite < 5) / finite.size, f"{what} model_violation")
            same(row["measured_violation"], sum(1 for o, _, _ in pairs if o < 5) / len(pairs), f"{what} measured")
            check(row["criterion"] == "DO>=5", f"{what}: criterion {row['criterion']!r}")
        else:
            check(row["criterion"] == row["model_violation"] == "", f"{what}: a criterion on another variable")
        for name in ("sd_residual", "nse", "r", "kge"):
            if row[name] == "":
                check(name in row["empty_because"], f"{what}: {name} is empty without a reason")
    one = next(r for r in table if r["station"] == "8" and r["variable"] == "3")
    check(one["n"] != "1" or "one pair only" in one["empty_because"], f"one measurement: {one}")
    flat = next(r for r in table if r["station"] == "7" and r["variable"] == "1")
    check(flat["nse"] == "" and "the measured values do not vary" in flat["empty_because"], f"zero variance: {flat}")


def runs_case(zqx, folder, rng, values, times):
    scenario = (values * np.float32(1.1) + rng.normal(0, 0.3, values.shape).astype(np.float32)).astype(np.float32)
    scenario[:, 0, :] = values[:, 0, :]  # the same volumes
    write_model(zqx, folder, "scenario", scenario, times)
    for name in ("model", "scenario"):
        run(zqx, "ctl", "-m", name + ".zqx", "-v", "DO,NH4", "-s", "1-3,6", "-z", "1-2/3-6", "--volume", "VOLUME",
            "-o", name + ".ctl", cwd=folder)
    run(zqx, "compare", "model.ctl", "scenario.ctl", "--criterion", "NH4<=1.5", "-o", "out", cwd=folder)
    table = list(csv.DictReader(io.StringIO((folder / "out/CompareRuns.csv").read_text())))
    volumes = values[:, 0, :].astype(np.float64)
    expected = []
    for v in (2, 3):
        for s in (1, 2, 3, 6):
            expected.append(("segment", s, v, values[:, v - 1, s - 1].astype(np.float64),
                             scenario[:, v - 1, s - 1].astype(np.float64)))
    for v in (2, 3):
        for z, members in enumerate(([1, 2], [3, 4, 5, 6]), start=1):
            index = [m - 1 for m in members]

            def average(run_values):
                weighted = (run_values[:, v - 1, index].astype(np.float64) * volumes[:, index]).sum(axis=1)
                return weighted / volumes[:, index].sum(axis=1)

            expected.append(("zone", z, v, average(values), average(scenario)))
    check(len(table) == len(expected), f"{len(table)} rows of runs, expected {len(expected)}")
    for row, (kind, place, v, a, b) in zip(table, expected):
        what = f"runs: {kind} {place} variable {v}"
        check((row["kind"], int(row["place"]), int(row["variable"])) == (kind, place, v), f"{what}: row {row}")
        ok = np.isfinite(a) & np.isfinite(b)
        difference = b[ok] - a[ok]
        # Means and percentiles are the program's, in single precision; zone values are averaged in double then stored as single.
        # A NaN step makes the mean NaN, as in SummaryStats.csv.
        for name, value in (("mean_a", np.mean(a)), ("mean_b", np.mean(b))):
            check(math.isnan(float(row[name])) if math.isnan(value) else
                  math.isclose(float(row[name]), value, rel_tol=2e-6), f"{what} {name}: {row[name]}, expected {value}")
        if ok.all():
            check(math.isclose(float(row["p100_difference"]), np.max(b) - np.max(a), rel_tol=1e-5, abs_tol=1e-5),
                  f"{what} p100: {row['p100_difference']}")
        tolerance = 1e-12 if kind == "segment" else 1e-6
        same_rel = lambda cell, x, n: check(math.isclose(float(cell), x, rel_tol=tolerance, abs_tol=tolerance),
                                            f"{what} {n}: {cell}, expected {x}")
        same_rel(row["mean_absolute_difference"], np.mean(np.abs(difference)), "mean_absolute_difference")
        same_rel(row["largest_difference"], difference[np.argmax(np.abs(difference))], "largest_difference")
        if kind == "segment":
            same(row["b_exceeds_a"], np.count_nonzero(difference > 0) / difference.size, f"{what} b_exceeds_a")
        if v == 3:
            same_rel(row["violation_a"], np.count_nonzero(a > 1.5) / a.size, "violation_a")
            same_rel(row["violation_b"], np.count_nonzero(b > 1.5) / b.size, "violation_b")
        else:
            check(row["violation_a"] == "", f"{what}: a violation rate for another variable")


def refusals(zqx, folder):
    """Command lines refused (2) and work that fails (1), each with a message naming the cause."""
    run(zqx, "ctl", "-m", "model.zqx", "-v", "DO,NH4", "-s", "1-4", "-z", "1-2/3-6", "--volume", "VOLUME",
        "-o", "other.ctl", cwd=folder)
    (folder / "noheader.csv").write_text("2000-01-01,1,DO,1\n")
    cases = [
        (["compare"], 2, "needs --observed FILE, or two control files"),
        (["compare", "run.ctl", "--observed", "obs.csv", "--criterion", "DO>5"], 2, "--criterion takes"),
        (["compare", "run.ctl", "--observed", "obs.csv", "--criterion", "PO4<=1"], 2, "--criterion takes"),
        (["compare", "run.ctl", "--observed", "obs.csv", "--tolerance", "1 hour"], 2, "--tolerance takes"),
        (["compare", "run.ctl", "--observed", "obs.csv", "--window", "0"], 2, "--window takes"),
        (["compare", "run.ctl", "--observed", "obs.csv", "--ratings", "fish"], 2, "--ratings takes"),
        (["compare", "model.ctl", "scenario.ctl", "--window", "1"], 2, "--window goes with --observed"),
        (["compare", "run.ctl", "--observed", "missing.csv"], 1, "missing.csv"),
        (["compare", "run.ctl", "--observed", "noheader.csv"], 1, "noheader.csv:1: the header must name"),
        (["compare", "run.ctl", "--observed", "obs.csv", "-o", "nowhere"], 1, "the output folder nowhere does not exist"),
        (["compare", "model.ctl", "other.ctl"], 1, "model.ctl and other.ctl select different segments"),
        (["compare", "missing.ctl", "--observed", "obs.csv"], 1, "missing.ctl"),
        (["compare", "run.ctl", "--observed", "CompareStats.csv"], 1,
         "the output CompareStats.csv is the input CompareStats.csv"),
        (["report", "run.ctl", "--observed", "obs.csv", "-o", "obs.csv"], 1, "the output obs.csv is the input obs.csv"),
        (["report", "run.ctl", "--window", "1"], 2, "--window and --tolerance go with --observed"),
    ]
    measurements = (folder / "obs.csv").read_text()
    (folder / "CompareStats.csv").write_text((folder / "obs.csv").read_text())
    for arguments, status, message in cases:
        result = subprocess.run([*zqx, *arguments], cwd=folder, capture_output=True, text=True)
        check(result.returncode == status and message in result.stderr,
              f"zqx {' '.join(arguments)}: status {result.returncode}, {result.stderr!r}; expected {status}, {message!r}")
    check(not (folder / "nowhere").exists(), "a refused output folder was made")
    check((folder / "CompareStats.csv").read_text() == measurements, "the measurements were replaced")
    check((folder / "obs.csv").read_text() == measurements, "the report replaced the measurements")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--zqx", required=True)
    parser.add_argument("--emulator", default="")
    args = parser.parse_args()
    zqx = [*shlex.split(args.emulator), os.path.abspath(args.zqx)]
    rng = np.random.default_rng(20270104)
    with tempfile.TemporaryDirectory(prefix="zqxcompare-") as scratch:
        folder = pathlib.Path(scratch)
        times = np.arange(STEPS, dtype=np.float64) / 24.0
        values = np.empty((STEPS, len(NAMES), SEGMENTS), dtype=np.float32)
        values[:, 0, :] = rng.uniform(1e3, 1e4, (STEPS, SEGMENTS))
        values[:, 1, :] = 6 + 2 * np.sin(np.arange(STEPS) / 9.0)[:, None] + rng.normal(0, 1, (STEPS, SEGMENTS))
        values[:, 2, :] = rng.gamma(2.0, 0.5, (STEPS, SEGMENTS))
        values[rng.integers(0, STEPS, 12), 1, rng.integers(0, SEGMENTS, 12)] = np.nan
        write_model(zqx, folder, "model", values, times)
        run(zqx, "ctl", "-m", "model.zqx", "-v", "DO", "-s", "1-3", "-o", "run.ctl", cwd=folder)
        measurements_case(zqx, folder, rng, values, times)
        runs_case(zqx, folder, rng, values, times)
        refusals(zqx, folder)
    for failure in FAILURES[:40]:
        print(failure)
    print("zqx compare against numpy:", "FAILED" if FAILURES else "passed", f"({len(FAILURES)} failures)")
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
