# SPDX-License-Identifier: MIT
"""zqx report with measurements and with a second run, as a person sees it in
Debian's chromium, headless: the page runs its one script without an error,
every chart is drawn, and every measured point shows in the screenshot at its
place over the computed series, in its own colour.

Exit status 77 (skipped) when chromium is not installed. With --emulator (a
cross build's), zqx runs under it. With --shot FILE, the first station's
picture is saved there.
"""
import argparse
import os
import pathlib
import re
import shlex
import shutil
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import report_browser_test as browser  # noqa: E402


def measured_points(dom):
    """(figure box, [(cx, cy)]) of every station chart, in view-box units."""
    charts = []
    for figure in re.findall(r'<figure class="block chart station".*?</figure>', dom, re.S):
        box = tuple(map(int, re.search(r'data-box="([^"]+)"', figure).group(1).split()))
        group = re.search(r'<g class="pt"[^>]*>(.*?)</g>', figure, re.S)
        points = [(float(x), float(y)) for x, y in re.findall(r'<circle cx="([\d.]+)" cy="([\d.]+)"', group.group(1))]
        charts.append((box, points))
    return charts


def red_at(image, x, y):
    width, height, channels, rows = image
    if not (0 <= x < width and 0 <= y < height):
        return False
    r, g, b = rows[y][x * channels:x * channels + 3]
    return r > 170 and g < 110 and b < 90


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--zqx", required=True)
    parser.add_argument("--emulator", default="")
    parser.add_argument("--source", required=True)
    parser.add_argument("--shot")
    args = parser.parse_args()
    if not os.access(browser.CHROMIUM, os.X_OK):
        print(f"skipped: {browser.CHROMIUM} is not installed (scripts/install-deps installs chromium)")
        return 77
    zqx = [*shlex.split(args.emulator), os.path.abspath(args.zqx)]
    failures = []
    with tempfile.TemporaryDirectory(prefix="zqxcompare-report-") as scratch:
        scratch = pathlib.Path(scratch)
        demo = scratch / "demo"
        demo.mkdir()
        shutil.copy(pathlib.Path(args.source) / "examples/demo/ZQX2CSV.CTL", demo)
        browser.run([*zqx, "synth", "-o", "model.zqx", "--segments", "10", "--variables", "4", "--steps", "96"], demo)
        # Measurements every five hours at a selected segment and at one the run did not select.
        lines = ["date,segment,variable,value"]
        for hour in range(0, 96, 5):
            day, clock = 1 + hour // 24, hour % 24
            lines.append(f"2000-01-{day:02d} {clock:02d}:00,5,DO,{8.0 + (hour % 7) * 0.1:.2f}")
            lines.append(f"01/{day:02d}/2000 {clock:02d}:30:00,2,TEMPERATURE,{14.0 + (hour // 5 % 4) * 0.6:.2f}")
        lines.append("2000-01-01 00:00,11,DO,1")  # a bad line: named, left out
        (demo / "obs.csv").write_text("\n".join(lines) + "\n")
        result = browser.run([*zqx, "report", "--observed", "obs.csv", "--window", "6h", "-o", "measured.html"], demo)
        if "obs.csv:42:" not in result.stderr:
            failures.append(f"the bad line is not named: {result.stderr!r}")

        page = demo / "measured.html"
        dom, log = browser.browse(page, scratch, "--dump-dom")
        failures += browser.check_dom(dom, log, "measured")
        charts = measured_points(dom)
        if len(charts) != 2 or any(len(points) != 20 for _, points in charts):
            failures.append(f"measured: {[len(p) for _, p in charts]} points in {len(charts)} station charts, not 20 in 2")
        height = int(re.search(r'data-height="(\d+)"', dom).group(1))
        shot = scratch / "measured.png"
        browser.browse(page, scratch, f"--screenshot={shot}", height=height)
        image = browser.read_png(shot)
        for box, points in charts:
            left, top, width, _ = box
            scale = width / 800.0
            if browser.box_variance(image, box) < 100.0:
                failures.append(f"measured: the station chart at {box} is blank")
            shown = sum(1 for x, y in points if red_at(image, round(left + x * scale), round(top + y * scale)))
            if shown != len(points):
                failures.append(f"measured: {shown} of {len(points)} points visible in the chart at {box}")
        scatters = [tuple(map(int, b.split())) for b in re.findall(r'class="block chart scatter"[^>]*data-box="([^"]+)"', dom)]
        if len(scatters) != 2 or any(browser.box_variance(image, b) < 100.0 for b in scatters):
            failures.append(f"measured: scatter charts {scatters} missing or blank")
        if dom.count('<table class="stats fit">') != 2:
            failures.append("measured: not one table of statistics per station")
        if args.shot and charts:
            box = charts[0][0]
            crop(shot, args.shot, box[1] - 40, box[1] + box[3] + 420)

        # A second run: both runs and their difference for every variable.
        text = (demo / "ZQX2CSV.CTL").read_text().replace("model.zqx", "scenario.zqx")
        (demo / "SCENARIO.CTL").write_text(text)
        browser.run([*zqx, "synth", "-o", "scenario.zqx", "--segments", "10", "--variables", "4", "--steps", "96", "--seed", "7"],
            demo)
        browser.run([*zqx, "report", "ZQX2CSV.CTL", "SCENARIO.CTL", "-o", "runs.html"], demo)
        failures += browser.check_page(demo / "runs.html", scratch, 9 + 2 * 3, 30000)
    for failure in failures:
        print(failure)
    print("comparison report in the browser:", "FAILED" if failures else "passed")
    return 1 if failures else 0


def crop(png, target, top, bottom):
    """Saves rows top..bottom of the screenshot, with the standard library alone."""
    import struct
    import zlib
    width, height, channels, rows = browser.read_png(png)
    top, bottom = max(top, 0), min(bottom, height)
    raw = b"".join(b"\x00" + bytes(rows[y]) for y in range(top, bottom))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    header = struct.pack(">IIBBBBB", width, bottom - top, 8, 2 if channels == 3 else 6, 0, 0, 0)
    pathlib.Path(target).write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw))
                                     + chunk(b"IEND", b""))


if __name__ == "__main__":
    sys.exit(main())
