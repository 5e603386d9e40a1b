# SPDX-License-Identifier: MIT
"""zqx workbook judged by independent readers: the workbooks of the demo, of a
run of hostile values and names (NaN, infinities, fields of asterisks, more
than 200 segments, more than 30 variables, names that read as formulas) and of
any --case folder (a finished run, such as the bench's "typical") are opened
with openpyxl, R's readxl, xlsx2csv and LibreOffice headless in four locales,
and every cell must agree with the run's CSV files: dates as dates, numbers
equal to the CSV's decimal text, NaN and asterisks as #N/A, infinities as
#NUM!, text as text, never a formula.

The same script checks that a run that is not finished or does not match its
control file is refused with a message naming the file, and nothing written.

Exit status 77 (skipped) when a reader is missing. With --emulator (a cross
build's, such as qemu-user), zqx and zqx2csv run under it.
"""
import argparse
import csv
import datetime
import math
import os
import pathlib
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

HOSTILE_NAMES = ["=HYPERLINK(\"x\")", "+1", "-2", "@SUM(A1)", "\tTAB", "a<b&c>\"d'", "_x0041_ kept", "Run", "mean"]


def run(command, cwd, env=None, check=True):
    result = subprocess.run(command, cwd=cwd, capture_output=True, text=True, env=env)
    if check and result.returncode != 0:
        raise AssertionError(f"{command} failed ({result.returncode}): {result.stderr}")
    return result


class Tools:
    def __init__(self, args):
        self.emulator = shlex.split(args.emulator) if args.emulator else []
        self.zqx = self.emulator + [os.path.abspath(args.zqx)]
        self.zqx2csv = self.emulator + [os.path.abspath(args.zqx2csv)]


# The run's CSV files, read here on their own terms (not by the code under test).

def csv_lines(path):
    return pathlib.Path(path).read_bytes().decode("latin-1").split("\r\n")[:-1]


def read_series(path, places, per_line, dated):
    """(header numbers, rows of (lead text, [value texts])) of a variable (dated) or zone file."""
    lines = csv_lines(path)
    header_lines = max(1, -(-places // 200))
    numbers = []
    for i, line in enumerate(lines[:header_lines]):
        fields = line.split(",")[:-1]
        numbers += fields[1:] if i == 0 else fields
    rows, at = [], header_lines
    record_lines = max(1, -(-places // per_line))
    while at < len(lines):
        values = []
        for k in range(record_lines):
            fields = lines[at + k].split(",")[:-1]
            if k == 0:
                lead, fields = fields[0], fields[1:]
            values += fields
        rows.append((lead, [v.strip() for v in values]))
        at += record_lines
    return [int(n) for n in numbers], rows


def read_summary(path, variables, places, zones, percentiles):
    lines = csv_lines(path)
    tables, at = {}, 0

    def means(title, count):
        nonlocal at
        assert lines[at] == " " + title, lines[at]
        at += 1 + max(1, -(-variables // 30))
        rows = []
        for _ in range(count):
            values = []
            for k in range(max(1, -(-variables // 100))):
                fields = lines[at].split(",")[:-1]
                at += 1
                if k == 0:
                    place, fields = fields[0], fields[1:]
                values += [v.strip() for v in fields]
            rows.append([int(place)] + values)
        tables[title] = rows

    def pcts(title, count):
        nonlocal at
        at += 1
        assert lines[at] == " " + title, lines[at]
        at += 2
        rows = []
        for _ in range(variables * count):
            fields = lines[at].split(",")[:-1]
            at += 1
            rows.append([int(fields[0]), ",".join(fields[1:-20]).rstrip(" \0")] + [v.strip() for v in fields[-20:]])
        tables[title] = rows

    means("Mean", places)
    if percentiles:
        pcts("Percentiles", places)
    if zones:
        at += 1
        means("Zone Mean", zones)
        if percentiles:
            pcts("Zone Percentiles", zones)
    return tables


def expected_cell(text):
    """What a value field of a CSV file must be in the workbook: a float, or an error code."""
    if text in ("NaN", "-NaN") or set(text) == {"*"}:
        return "#N/A"
    if text in ("INF", "-INF"):
        return "#NUM!"
    return float(text)


def expected_date(text):
    month, day, year = text[0:2], text[3:5], text[6:10].strip()
    hour, minute, second = int(text[11:13]), int(text[14:16]), int(text[17:19])
    return datetime.datetime(int(year), int(month), int(day)) + datetime.timedelta(hours=hour, minutes=minute, seconds=second)


class Case:
    """A finished run in `folder`, described by its control file."""

    def __init__(self, name, folder, names, segments, zones, percentiles, volume_name):
        self.name, self.folder = name, pathlib.Path(folder)
        self.names, self.segments, self.zones, self.percentiles = names, segments, zones, percentiles
        self.volume_name = volume_name
        self.csv_names = None

    def expected_sheets(self):
        """{sheet name: rows of expected cells} of the series and summary sheets."""
        sheets = {}
        segs = len(self.segments)
        for i, name in enumerate(self.names):
            numbers, rows = read_series(self.folder / self.csv_names[i], segs, 200, True)
            assert numbers == self.segments
            sheets[self.sheet_names[1 + i]] = [["Date and time"] + self.segments] + [
                [expected_date(lead)] + [expected_cell(v) for v in values] for lead, values in rows]
            if self.zones:
                numbers, zone_rows = read_series(self.folder / ("Zone-" + self.csv_names[i]), self.zones, 100, False)
                sheets[self.sheet_names[1 + len(self.names) + i]] = [["Date and time"] + list(range(1, self.zones + 1))] + [
                    [expected_date(lead)] + [expected_cell(v) for v in z[1]] for (lead, _), z in zip(rows, zone_rows)]
        tables = read_summary(self.folder / "SummaryStats.csv", len(self.names), segs, self.zones, self.percentiles)
        for title, rows in tables.items():
            pct = "Percentiles" in title
            header = ["Zone" if "Zone" in title else "Segment"] + (["Variable"] + list(range(5, 101, 5)) if pct else self.names)
            body = [[r[0]] + ([self.names[k // len(rows) * len(self.names) // len(self.names)]] if False else []) for k, r in enumerate(rows)]
            body = []
            for r in rows:
                if pct:
                    assert r[1] in [n.ljust(30) for n in self.names] or r[1] in self.names, r[1]
                    body.append([r[0], r[1].rstrip(" \0")] + [expected_cell(v) for v in r[2:]])
                else:
                    body.append([r[0]] + [expected_cell(v) for v in r[1:]])
            sheets[title] = [header] + body
        return sheets


def from_text(got, want):
    """A cell of a text export in the type the CSV files call for."""
    if not isinstance(got, str) or isinstance(want, str):
        return got
    try:
        if isinstance(want, datetime.datetime):
            return datetime.datetime.strptime(got, "%Y-%m-%d %H:%M:%S")
        return float(got)
    except ValueError:
        return got


def same(got, want, where, text=False, raw_escapes=False):
    if text:
        got = from_text(got, want)
    if raw_escapes and isinstance(got, str):
        # openpyxl and xlsx2csv show the escape of a literal "_x0041_" as it is written.
        got = got.replace("_x005F_", "_")
    if isinstance(want, float):
        ok = isinstance(got, (int, float)) and not isinstance(got, bool) and float(got) == want
    elif isinstance(want, datetime.datetime):
        ok = isinstance(got, datetime.datetime) and got == want
    elif isinstance(want, int):
        ok = isinstance(got, (int, float)) and float(got) == want
    else:
        ok = got == want
    if not ok:
        raise AssertionError(f"{where}: {got!r} where the CSV files say {want!r}")


def compare_sheets(reader, got_sheets, want_sheets, label, text=False, raw_escapes=False):
    for title, want in want_sheets.items():
        assert title in got_sheets, f"{label}: no sheet {title!r} (has {sorted(got_sheets)})"
        got = got_sheets[title]
        assert len(got) == len(want), f"{label} {title}: {len(got)} rows, the CSV files {len(want)}"
        for r, (grow, wrow) in enumerate(zip(got, want)):
            grow = list(grow) + [None] * (len(wrow) - len(grow))
            assert len(grow) == len(wrow), f"{label} {title} row {r + 1}: {len(grow)} cells, expected {len(wrow)}"
            for c, (g, w) in enumerate(zip(grow, wrow)):
                same(g, w, f"{reader} {label} {title}!R{r + 1}C{c + 1}", text, raw_escapes)


# Readers. Each gives {sheet name: rows of cells} in the terms of expected_sheets.

def read_openpyxl(path):
    import openpyxl
    workbook = openpyxl.load_workbook(path, read_only=False)
    sheets = {}
    for sheet in workbook.worksheets:
        sheets[sheet.title] = [list(row) for row in sheet.iter_rows(values_only=True)]
    return workbook, sheets


def typed_text(text):
    """A cell as a text export shows it: a date, a number, an error code or text."""
    if text in ("#N/A", "#NUM!"):
        return text
    try:
        return datetime.datetime.strptime(text, "%Y-%m-%d %H:%M:%S")
    except ValueError:
        pass
    try:
        return float(text)
    except ValueError:
        return text


def read_xlsx2csv(path, scratch):
    out = scratch / (path.stem + "-xlsx2csv")
    out.mkdir()
    run(["xlsx2csv", "-a", "-f", "%Y-%m-%d %H:%M:%S", str(path), str(out)], scratch)
    sheets = {}
    for file in out.glob("*.csv"):
        with open(file, newline="", encoding="utf-8") as handle:
            sheets[file.stem] = [[c if c != "" else None for c in row] for row in csv.reader(handle)]
    return sheets


R_DUMP = r"""
suppressMessages(library(readxl))
args <- commandArgs(trailingOnly = TRUE)
path <- args[1]; out <- args[2]
for (sheet in excel_sheets(path)) {
  # As a user reads a table: the first row names the columns, whose types readxl guesses.
  table <- read_excel(path, sheet = sheet, .name_repair = "minimal", trim_ws = FALSE)
  lines <- character(nrow(table))
  cells <- lapply(table, function(column) {
    if (inherits(column, "POSIXct")) {
      ifelse(is.na(column), "", paste0("D", format(column, "%Y-%m-%d %H:%M:%S", tz = "UTC")))
    } else if (is.numeric(column)) {
      ifelse(is.na(column), "", paste0("N", sprintf("%.17g", column)))
    } else {
      ifelse(is.na(column), "", paste0("T", as.character(column)))
    }
  })
  rows <- c(paste(paste0("H", names(table)), collapse = "\x1f"), if (nrow(table) > 0) do.call(paste, c(cells, sep = "\x1f")))
  writeLines(enc2utf8(rows), file.path(out, paste0(sheet, ".txt")), useBytes = TRUE)
}
"""


def read_readxl(path, scratch):
    out = scratch / (path.stem + "-readxl")
    out.mkdir()
    script = scratch / "dump.R"
    script.write_text(R_DUMP)
    run(["Rscript", str(script), str(path), str(out)], scratch)
    sheets = {}
    for file in out.glob("*.txt"):
        rows = []
        for line in file.read_text(encoding="utf-8").split("\n")[:-1]:
            row = []
            for cell in line.split("\x1f"):
                if cell == "":
                    row.append(None)
                elif cell[0] == "D":
                    row.append(datetime.datetime.strptime(cell[1:], "%Y-%m-%d %H:%M:%S"))
                elif cell[0] == "H":
                    row.append(cell[1:])
                elif cell[0] == "N":
                    row.append(float(cell[1:]))
                else:
                    row.append(typed_text(cell[1:]) if cell[1:] in ("#N/A", "#NUM!") else cell[1:])
            rows.append(row)
        sheets[file.stem] = rows
    return sheets


def readxl_expected(want):
    """readxl reads a sheet as columns of one type: a column of numbers shows
    its header as a number too only when it is one, and an error cell as NA."""
    return {title: [[None if c in ("#N/A", "#NUM!") else c for c in row] for row in rows] for title, rows in want.items()}


LOCALES = {"en-US": ".", "en-GB": ".", "de-DE": ",", "fr-FR": ","}


def libreoffice(paths, scratch):
    """Every workbook converted by LibreOffice in each locale, one run per
    locale: back to a workbook (read with openpyxl) and to CSV text of every
    sheet in the locale's own number format."""
    results = {}
    for locale in LOCALES:
        profile = scratch / f"lo-{locale}"
        user = profile / "user"
        user.mkdir(parents=True)
        (user / "registrymodifications.xcu").write_text(
            '<?xml version="1.0" encoding="UTF-8"?>\n'
            '<oor:items xmlns:oor="http://openoffice.org/2001/registry" '
            'xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">\n'
            f'<item oor:path="/org.openoffice.Setup/L10N"><prop oor:name="ooSetupSystemLocale" oor:op="fuse"><value>{locale}</value></prop></item>\n'
            f'<item oor:path="/org.openoffice.Setup/L10N"><prop oor:name="ooLocale" oor:op="fuse"><value>{locale}</value></prop></item>\n'
            '</oor:items>\n')
        env = dict(os.environ, HOME=str(profile), LANG=locale.replace("-", "_") + ".UTF-8")
        base = ["soffice", f"-env:UserInstallation={profile.as_uri()}", "--headless"]
        book_dir, text_dir = profile / "xlsx", profile / "csv"
        run(base + ["--convert-to", "xlsx:Calc MS Excel 2007 XML", "--outdir", str(book_dir)] + [str(p) for p in paths], scratch, env)
        run(base + ["--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1",
                    "--outdir", str(text_dir)] + [str(p) for p in paths], scratch, env)
        results[locale] = (book_dir, text_dir)
    return results


def read_locale_csv(text_dir, stem, decimal):
    sheets = {}
    for file in text_dir.glob(stem + "-*.csv"):
        title = file.stem[len(stem) + 1:]
        rows = []
        with open(file, newline="", encoding="utf-8") as handle:
            for row in csv.reader(handle):
                cells = []
                for cell in row:
                    if cell == "":
                        cells.append(None)
                        continue
                    if decimal == "," and re.fullmatch(r"-?[0-9]+,[0-9]+", cell):
                        cell = cell.replace(",", ".")
                    cells.append(cell)
                rows.append(cells)
        sheets[title] = rows
    return sheets


def check_workbook_form(workbook, case):
    """What openpyxl sees besides the values: frozen panes, filters, widths, no formulas, quoted names."""
    import openpyxl
    assert workbook.sheetnames == case.sheet_names, (workbook.sheetnames, case.sheet_names)
    for sheet in workbook.worksheets[1:]:
        assert sheet.freeze_panes in ("B2", "C2"), (sheet.title, sheet.freeze_panes)
        assert sheet.auto_filter.ref == f"A1:{openpyxl.utils.get_column_letter(sheet.max_column)}{sheet.max_row}", sheet.title
        assert sheet.column_dimensions["A"].width >= 9, sheet.title
    for sheet in workbook.worksheets:
        for row in sheet.iter_rows():
            for cell in row:
                if isinstance(cell.value, str):
                    assert cell.data_type in ("s", "e"), (sheet.title, cell.coordinate, cell.data_type)
                    if cell.data_type == "s" and cell.value[:1] in ("=", "+", "-", "@", "\t", "\r"):
                        assert cell.quotePrefix, (sheet.title, cell.coordinate, cell.value)
    first = workbook.worksheets[1]
    if first.max_row > 1:
        assert first["A2"].number_format == "yyyy\\-mm\\-dd hh:mm:ss", first["A2"].number_format


def make_demo(tools, source, folder):
    shutil.copy(source / "examples/demo/ZQX2CSV.CTL", folder)
    run(tools.zqx + ["synth", "-o", "model.zqx", "--segments", "10", "--variables", "4", "--steps", "48"], folder)
    run(tools.zqx2csv, folder)
    info = run(tools.zqx + ["info", "model.zqx"], folder).stdout
    case = Case("demo", folder, [], [1, 5, 9], 2, True, None)
    case.names = names_from_info(info, [2, 3, 4])
    case.csv_names = ["temperature.csv", "oxygen.csv", "ammonium.csv"]
    return case


def names_from_info(info, numbers):
    names = {}
    for line in info.splitlines():
        parts = line.split()
        if len(parts) >= 2 and parts[0].isdigit():
            names[int(parts[0])] = line.split(None, 1)[1].split("  ")[0].strip()
    return [names[n] for n in numbers]


def make_hostile(tools, folder):
    """205 segments, 32 variables, 4 steps; NaN, infinities, values too wide
    for their field, a zone of zero volume, names that read as formulas."""
    segments, steps = 205, 4
    names = ["VOLUME"] + HOSTILE_NAMES + [f"V{i}" for i in range(len(HOSTILE_NAMES) + 1, 32)]
    lines = ["time,segment," + ",".join('"' + n.replace('"', '""') + '"' for n in names)]
    for t in range(steps):
        for s in range(1, segments + 1):
            row = [f"{t * 0.5 + 1 / 24:.10g}", str(s)]
            row.append("0" if s in (3, 4) else f"{1000 + s}")
            for v in range(1, len(names)):
                k = (t * 7 + s * 3 + v) % 11
                value = {0: "nan", 1: "inf", 2: "-inf", 3: "1e12", 4: "-123456789"}.get(k, f"{(s * 31 + v * 7 + t) % 997 / 7 - 50:.6g}")
                row.append(value)
            lines.append(",".join(row))
    (folder / "table.csv").write_text("\n".join(lines) + "\n")
    run(tools.zqx + ["import", "table.csv", "-o", "model.zqx", "--reference-date", "2010-06-30"], folder)
    variables = list(range(2, len(names) + 1))
    csv_names = [f"v{i}.csv" for i in range(len(variables))]
    run(tools.zqx + ["ctl", "-m", "model.zqx", "-v", ",".join(map(str, variables)), "-s", f"1-{segments}",
                     "-z", "1-10/3,4/200-205", "--volume", "1", "--csv-names", ",".join(csv_names),
                     "--percentiles", "yes"], folder)
    run(tools.zqx2csv, folder)
    case = Case("hostile", folder, names[1:], list(range(1, segments + 1)), 3, True, "VOLUME")
    case.csv_names = csv_names
    return case


def copy_case(tools, folder, source):
    """A finished run given by --case: its control file and CSV files, read through zqx check's reading."""
    for file in pathlib.Path(source).iterdir():
        if file.is_file():
            (folder / file.name).symlink_to(file.resolve())
    return None


def sheet_names_of(case):
    """The tab names: the fixed ones kept, a variable's that meets one taken numbered (2), (3)..."""
    fixed = ["Mean"] + (["Percentiles"] if case.percentiles else [])
    if case.zones:
        fixed += ["Zone Mean"] + (["Zone Percentiles"] if case.percentiles else [])
    wanted = list(case.names) + (["Zones " + n for n in case.names] if case.zones else [])
    taken = ["run"] + [n.lower() for n in fixed]
    names = []
    for name in wanted:
        name = "".join("_" if c in "[]:*?/\\" or ord(c) < 32 else c for c in name)
        name = re.sub(r"_(x[0-9A-Fa-f]{4}_)", r"-\1", name).strip(" '")[:31]
        candidate, k = name, 2
        while candidate.lower() in taken:
            candidate = name[:31 - len(f" ({k})")] + f" ({k})"
            k += 1
        taken.append(candidate.lower())
        names.append(candidate)
    return ["Run"] + names + fixed


def refusals(tools, case, scratch):
    """A run that is not finished, or not this control file's, is refused, naming the file; nothing is written."""
    folder = scratch / "refused"
    shutil.copytree(case.folder, folder, symlinks=False)
    first = case.csv_names[0]
    original = (folder / first).read_bytes()
    damages = [
        ("missing", lambda: (folder / first).unlink(), first),
        ("shorter", lambda: (folder / first).write_bytes(original[:-len(original) // 4]), first),
        ("another variable", lambda: (folder / first).write_bytes(b"X" * 30 + original[30:]), first),
        ("summary cut", lambda: (folder / "SummaryStats.csv").write_bytes((case.folder / "SummaryStats.csv").read_bytes()[:200]), "SummaryStats.csv"),
        ("zone file of another run", lambda: (folder / ("Zone-" + first)).write_bytes((case.folder / ("Zone-" + first)).read_bytes()[:-2]), "Zone-" + first),
        ("bad value", lambda: (folder / first).write_bytes(original[:-18] + b"    12x456.1234,\r\n"), first),
    ]
    for label, damage, named in damages:
        for file in case.folder.iterdir():
            if file.is_file():
                shutil.copy(file, folder / file.name)
        damage()
        result = run(tools.zqx + ["workbook", "-o", "out.xlsx"], folder, check=False)
        assert result.returncode == 1, (label, result.returncode, result.stderr)
        assert named in result.stderr, (label, result.stderr)
        assert not (folder / "out.xlsx").exists(), label
        assert not any(p.name.startswith(".out.xlsx") for p in folder.iterdir()), label
        print(f"refused ({label}): {result.stderr.strip()}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--zqx", required=True)
    parser.add_argument("--zqx2csv", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--emulator", default="")
    parser.add_argument("--case", action="append", default=[], help="a folder of a finished run")
    parser.add_argument("--keep", help="leave the workbooks in this folder")
    args = parser.parse_args()
    try:
        import openpyxl  # noqa: F401
    except ImportError:
        print("Skipped\nopenpyxl is not installed (python3-openpyxl)")
        return 77
    for tool in ("soffice", "Rscript", "xlsx2csv"):
        if shutil.which(tool) is None:
            print(f"Skipped\n{tool} is not installed (scripts/install-deps)")
            return 77
    tools = Tools(args)
    source = pathlib.Path(args.source)
    with tempfile.TemporaryDirectory(prefix="zqxworkbook.") as scratch_name:
        scratch = pathlib.Path(scratch_name)
        cases = []
        demo = scratch / "demo"
        demo.mkdir()
        cases.append(make_demo(tools, source, demo))
        hostile = scratch / "hostile"
        hostile.mkdir()
        cases.append(make_hostile(tools, hostile))
        env = dict(os.environ, SOURCE_DATE_EPOCH="1700000000")
        books = []
        for case in cases:
            case.sheet_names = sheet_names_of(case)
            book = scratch / f"{case.name}.xlsx"
            run(tools.zqx + ["workbook", "-o", str(book)], case.folder, env)
            books.append(book)
        for extra in args.case:
            folder = pathlib.Path(extra).resolve()
            book = scratch / f"case-{folder.name}.xlsx"
            run(tools.zqx + ["workbook", "-o", str(book)], folder, env)
            books.append(book)
            cases.append(case_from_workbook(folder, book))
        lo = libreoffice(books, scratch)
        for case, book in zip(cases, books):
            want = case.expected_sheets()
            workbook, got = read_openpyxl(book)
            check_workbook_form(workbook, case)
            compare_sheets("openpyxl", got, want, case.name, raw_escapes=True)
            compare_sheets("xlsx2csv", read_xlsx2csv(book, scratch), want, case.name, text=True, raw_escapes=True)
            compare_sheets("readxl", read_readxl(book, scratch), readxl_expected(want), case.name, text=True)
            for locale, (book_dir, text_dir) in lo.items():
                _, again = read_openpyxl(book_dir / book.name)
                # LibreOffice saves an error value as the formula that gives it.
                again = {t: [[c[1:] if c in ("=#N/A", "=#NUM!") else c for c in row] for row in rows] for t, rows in again.items()}
                compare_sheets(f"LibreOffice {locale} (workbook)", again, want, case.name)
                compare_sheets(f"LibreOffice {locale} (text)", read_locale_csv(text_dir, book.stem, LOCALES[locale]),
                               want, case.name, text=True)
            print(f"{case.name}: {len(want)} sheets agree with the CSV files in every reader and locale")
        refusals(tools, cases[0], scratch)
        if args.keep:
            for book in books:
                shutil.copy(book, args.keep)
    return 0


def case_from_workbook(folder, book):
    """A --case run described by what its workbook's first sheet and control file say."""
    import openpyxl
    workbook = openpyxl.load_workbook(book)
    about = {}
    for row in workbook.worksheets[0].iter_rows(values_only=True):
        if row[0]:
            about.setdefault(row[0], row[1])  # the description first, then the list of sheets
    holds = [row for row in workbook.worksheets[0].iter_rows(values_only=True) if row[0] and row[2] and str(row[2]).endswith(".csv")]
    variables = int(about["Variables selected"])
    case = Case(f"case-{folder.name}", folder, [], [], int(about["Zones"]), about["Percentiles"] == "yes", None)
    series = workbook.worksheets[1]
    case.segments = [int(c) for c in next(series.iter_rows(values_only=True))[1:]]
    case.names = [h[1].rsplit(" at the selected segments", 1)[0] for h in holds[:variables]]
    case.csv_names = [h[2] for h in holds[:variables]]
    case.sheet_names = workbook.sheetnames
    return case


if __name__ == "__main__":
    sys.exit(main())
