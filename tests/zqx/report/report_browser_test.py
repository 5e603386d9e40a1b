# SPDX-License-Identifier: MIT
"""zqx report as a person sees it: Debian's chromium, headless, loads the demo's
report and a report of hostile names. The page must run its one script without
an error, add no other script or element from the names, and show something in
every chart: the pixels of each chart's box in a screenshot must vary.

Exit status 77 (skipped) when chromium is not installed. With --page, an
existing report (such as the bench's "wide" one) is checked the same way, its
charts within the first --height pixels of the page. With --emulator (a cross
build's, such as qemu-user), zqx runs under it.
"""
import argparse
import os
import pathlib
import re
import shlex
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

CHROMIUM = "/usr/bin/chromium"
FLAGS = ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
         "--disable-background-networking", "--disable-component-update", "--disable-sync",
         "--hide-scrollbars", "--force-device-scale-factor=1", "--enable-logging=stderr", "--v=0"]
HOSTILE = ["<script>alert(1)</script>", '"><img src=x onerror=alert(2)>']


TIMEOUT = 120  # seconds for one browser run; --timeout changes it for large pages


def browse(page, scratch, *action, width=1000, height=1000):
    """Runs chromium on page (a file, with #boxes) with a fresh profile; returns (stdout, stderr)."""
    profile = tempfile.mkdtemp(dir=scratch, prefix="profile-")
    url = page.resolve().as_uri() + "#boxes"
    result = subprocess.run([CHROMIUM, *FLAGS, f"--user-data-dir={profile}", f"--window-size={width},{height}",
                             *action, url], capture_output=True, text=True, timeout=TIMEOUT, cwd=scratch)
    shutil.rmtree(profile, ignore_errors=True)
    return result.stdout, result.stderr


def read_png(path):
    """(width, height, rows of RGB(A) bytes) of an 8-bit RGB or RGBA PNG."""
    data = pathlib.Path(path).read_bytes()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    at, idat, width, height, channels = 8, b"", 0, 0, 0
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and colour in (2, 6), f"PNG depth {depth} colour type {colour}"
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        line = raw[y * (stride + 1):(y + 1) * (stride + 1)]
        kind, row = line[0], bytearray(line[1:])
        for i in range(stride):
            left = row[i - channels] if i >= channels else 0
            up = previous[i]
            up_left = previous[i - channels] if i >= channels else 0
            if kind == 1:
                row[i] = (row[i] + left) & 255
            elif kind == 2:
                row[i] = (row[i] + up) & 255
            elif kind == 3:
                row[i] = (row[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - up_left
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - up_left)
                row[i] = (row[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else up_left)) & 255
        rows.append(row)
        previous = row
    return width, height, channels, rows


def box_variance(image, box):
    """Variance of the grey level of the pixels inside box (left, top, width, height)."""
    width, height, channels, rows = image
    left, top, w, h = box
    values = []
    for y in range(max(top, 0), min(top + h, height)):
        row = rows[y]
        for x in range(max(left, 0), min(left + w, width)):
            i = x * channels
            values.append((row[i] * 299 + row[i + 1] * 587 + row[i + 2] * 114) // 1000)
    if not values:
        return 0.0
    mean = sum(values) / len(values)
    return sum((v - mean) ** 2 for v in values) / len(values)


def check_dom(dom, log, name):
    """The page ran its script without an error and holds no script or element but its own."""
    failures = []
    body = re.search(r"<body[^>]*>", dom)
    if not body or 'data-script-ran="yes"' not in body.group(0):
        failures.append(f"{name}: the page's script did not run to its end")
    if body and "data-script-error" in body.group(0):
        failures.append(f"{name}: a script error: {body.group(0)}")
    for line in log.splitlines():
        if "Uncaught" in line or "Refused to" in line:
            failures.append(f"{name}: the browser logged: {line.strip()}")
    if len(re.findall(r"<script\b", dom, re.I)) != 1:
        failures.append(f"{name}: {len(re.findall(r'<script', dom, re.I))} script elements, not the page's one")
    for tag, attributes in re.findall(r"<([a-zA-Z][\w-]*)([^>]*)>", dom):
        unquoted = re.sub(r'"[^"]*"', '""', attributes)
        if tag.lower() in ("img", "iframe", "object", "embed") or re.search(r"\son\w+\s*=", unquoted, re.I):
            failures.append(f"{name}: an element or handler from a name reached the page: <{tag}{attributes}>")
    return failures


def check_page(page, scratch, charts, limit):
    """The checks of check_dom, and a screenshot whose every chart box, down to
    `limit` pixels, is not blank; `charts` is the number of charts expected (None: any)."""
    name = page.name
    dom, log = browse(page, scratch, "--dump-dom")
    failures = check_dom(dom, log, name)
    boxes = [tuple(map(int, b.split())) for b in re.findall(r'data-box="([^"]+)"', dom)]
    height = re.search(r'data-height="(\d+)"', dom)
    if not boxes or not height or (charts is not None and len(boxes) != charts):
        return failures + [f"{name}: {len(boxes)} chart boxes and height {height}, not {charts} charts"]
    height = min(int(height.group(1)), limit)
    shot = scratch / (name + ".png")
    browse(page, scratch, f"--screenshot={shot}", height=height)
    image = read_png(shot)
    shown = [box for box in boxes if box[1] + box[3] <= height]
    if not shown:
        failures.append(f"{name}: no chart within the first {height} pixels")
    for box in shown:
        variance = box_variance(image, box)
        if variance < 100.0:
            failures.append(f"{name}: the chart at {box} is blank (grey-level variance {variance:.1f})")
    return failures


def run(command, cwd):
    """The command's result; the test ends at once when the command fails."""
    result = subprocess.run(command, cwd=cwd, capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit(f"{' '.join(command)} failed ({result.returncode}): {result.stderr}")
    return result


def main():
    global TIMEOUT
    parser = argparse.ArgumentParser()
    parser.add_argument("--zqx", required=True)
    parser.add_argument("--emulator", default="", help="the command zqx runs under, words separated by blanks")
    parser.add_argument("--source", required=True)
    parser.add_argument("--page", help="check this report instead of the demo's and the hostile one")
    parser.add_argument("--height", type=int, default=8000)
    parser.add_argument("--timeout", type=int, default=TIMEOUT)
    args = parser.parse_args()
    TIMEOUT = args.timeout
    if not os.access(CHROMIUM, os.X_OK):
        print(f"skipped: {CHROMIUM} is not installed (scripts/install-deps installs chromium)")
        return 77
    zqx = [*shlex.split(args.emulator), os.path.abspath(args.zqx)]
    failures = []
    with tempfile.TemporaryDirectory(prefix="zqxreport-") as scratch:
        scratch = pathlib.Path(scratch)
        if args.page:
            failures += check_page(pathlib.Path(args.page), scratch, None, args.height)
            for failure in failures:
                print(failure)
            print("report in the browser:", "FAILED" if failures else "passed")
            return 1 if failures else 0
        demo = scratch / "demo"
        demo.mkdir()
        shutil.copy(pathlib.Path(args.source) / "examples/demo/ZQX2CSV.CTL", demo)
        run([*zqx, "synth", "-o", "model.zqx", "--segments", "10", "--variables", "4", "--steps", "48"], demo)
        run([*zqx, "report", "-o", "report.html"], demo)

        failures += check_page(demo / "report.html", scratch, 9, 20000)

        # Hostile names and a hostile model file name: shown as characters, never run.
        hostile = scratch / "hostile"
        hostile.mkdir()
        header = "time,segment," + ",".join('"' + n.replace('"', '""') + '"' for n in HOSTILE)
        rows = [f"{t / 24},{s},{s + t % 5},{s * t}" for t in range(30) for s in (1, 2)]
        (hostile / "table.csv").write_text(header + "\n" + "\n".join(rows) + "\n")
        model = '"><img src=x onerror=alert(3)>.zqx'
        run([*zqx, "import", "table.csv", "-o", model], hostile)
        run([*zqx, "report", model, "-v", "1-2", "-s", "1-2", "-z", "1/2", "--volume", "2", "-o", "hostile.html"], hostile)
        dom, log = browse(hostile / "hostile.html", scratch, "--dump-dom")
        failures += check_dom(dom, log, "hostile names")
        for text in HOSTILE + [model]:
            shown = text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
            if shown not in dom:
                failures.append(f"hostile names: {text!r} is not shown as text")
    for failure in failures:
        print(failure)
    print("report in the browser:", "FAILED" if failures else "passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
