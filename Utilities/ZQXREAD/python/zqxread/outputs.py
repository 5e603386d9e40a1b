# SPDX-License-Identifier: MIT
"""zqx2csv's own outputs read back as pandas DataFrames: the variable CSV
files, the zone CSV files and SummaryStats.csv, with records that continue on
further lines joined again. pandas is needed for these functions only."""

import os
import re

import numpy as np

_DATE = re.compile(r"^\d\d/\d\d/\d{4} \d\d:\d\d:\d\d$")
_SPECIAL = {"nan": np.nan, "-nan": np.nan, "inf": np.inf, "-inf": -np.inf}


def _pandas(function):
    try:
        import pandas
    except ImportError:
        raise ImportError(f"zqxread.{function}() needs pandas (Debian: python3-pandas; pip: pandas)") from None
    return pandas


def _records(path):
    """(line number, fields) of every line; the comma that ends each record leaves no empty field."""
    with open(path, encoding="latin-1", newline=None) as file:
        for number, line in enumerate(file, start=1):
            line = line.rstrip("\n")
            fields = line.split(",")
            if fields and fields[-1] == "":
                fields.pop()
            yield number, fields


def _value(text, path, line):
    """A number of a fixed-width field; a field of asterisks (too wide to show) reads as NaN."""
    field = text.strip()
    if field.lower() in _SPECIAL:
        return _SPECIAL[field.lower()]
    if field and set(field) == {"*"}:
        return np.nan
    try:
        return float(field)
    except ValueError:
        raise ValueError(f"{os.fsdecode(path)}, line {line}: {text!r} is not a number") from None


def _is_whole(text):
    return text.strip().isdigit()


def _header(lines, path, what):
    """The name and the numbers of a header record, with its continuation lines (numbers only)."""
    try:
        line, fields = next(lines)
    except StopIteration:
        raise ValueError(f"{os.fsdecode(path)}: the file is empty, not a {what}") from None
    if not fields or not all(_is_whole(f) for f in fields[1:]):
        raise ValueError(f"{os.fsdecode(path)}, line {line}: not the header of a {what}")
    return fields[0].rstrip(" "), [int(f) for f in fields[1:]]


def read_series_csv(path):
    """A variable CSV file of zqx2csv as a DataFrame: index `time` (datetime64),
    one column per segment, named by its number (int); the variable's name is in
    .attrs["variable"]. Records of more than 200 segments are joined again."""
    pandas = _pandas("read_series_csv")
    lines = _records(path)
    name, segments = _header(lines, path, "zqx2csv variable file")
    times, rows, row = [], [], None
    for line, fields in lines:
        if fields and _DATE.match(fields[0]):
            if row is not None and len(row) != len(segments):
                raise ValueError(f"{os.fsdecode(path)}: the record before line {line} holds {len(row)} values "
                                 f"for {len(segments)} segments")
            times.append(fields[0])
            row = [_value(f, path, line) for f in fields[1:]]
            rows.append(row)
        elif row is None and all(_is_whole(f) for f in fields):
            segments.extend(int(f) for f in fields)  # the header continues
        elif row is not None:
            row.extend(_value(f, path, line) for f in fields)
        else:
            raise ValueError(f"{os.fsdecode(path)}, line {line}: neither segment numbers nor a dated record")
    if row is not None and len(row) != len(segments):
        raise ValueError(f"{os.fsdecode(path)}: the last record holds {len(row)} values for {len(segments)} segments")
    index = pandas.DatetimeIndex(pandas.to_datetime(times, format="%m/%d/%Y %H:%M:%S"), name="time")
    frame = pandas.DataFrame(np.array(rows, dtype=np.float64).reshape(len(rows), len(segments)), index=index,
                             columns=pandas.Index(segments, name="segment", dtype=np.int64))
    frame.attrs["variable"] = name
    return frame


def read_zone_csv(path, model=None):
    """A zone CSV file of zqx2csv as a DataFrame: one column per zone (its number,
    an int); the variable's name in .attrs["variable"]. The index is the model
    time: datetime64 through the reference date of `model` (a path or an open
    zqxread.ModelFile) when given, each record's time that of the model's step
    it shows (ValueError for a day that is no step's time, to five decimals),
    else days (float64) since 00:00 of the reference date. Records of more than
    100 zones are joined again."""
    pandas = _pandas("read_zone_csv")
    lines = _records(path)
    name, zones = _header(lines, path, "zqx2csv zone file")
    days, rows, row = [], [], None
    for line, fields in lines:
        if row is None and fields and all(_is_whole(f) for f in fields):
            zones.extend(int(f) for f in fields)  # the header continues
            continue
        values = [_value(f, path, line) for f in fields]
        if row is None or len(row) == len(zones):
            if row is not None:
                rows.append(row)
            days.append(values[0])
            row = values[1:]
        else:
            row.extend(values)
        if len(row) > len(zones):
            raise ValueError(f"{os.fsdecode(path)}, line {line}: more values than the {len(zones)} zones")
    if row is not None:
        if len(row) != len(zones):
            raise ValueError(f"{os.fsdecode(path)}: the last record holds {len(row)} values for {len(zones)} zones")
        rows.append(row)
    index = pandas.Index(np.array(days, dtype=np.float64), name="time")
    if model is not None:
        from .model_file import ModelFile

        opened = model if isinstance(model, ModelFile) else ModelFile(model)
        try:
            if opened._origin() is None:
                raise ValueError(f"{os.fsdecode(opened.path)}: the reference date {opened.reference_date} is "
                                 "not a calendar date; read the zone file without the model file for day numbers")
            steps = _steps_of(index.to_numpy(), opened.step_times() if opened.step_count else np.zeros(0), path,
                              opened.path)
            index = pandas.DatetimeIndex(opened.times() if opened.step_count else [], name="time")[steps]
        finally:
            if opened is not model:
                opened.close()
    frame = pandas.DataFrame(np.array(rows, dtype=np.float64).reshape(len(rows), len(zones)), index=index,
                             columns=pandas.Index(zones, name="zone", dtype=np.int64))
    frame.attrs["variable"] = name
    return frame


# The zone files show days with five decimals: a step's time lies within half
# a unit of the fifth decimal of the day shown, and the rounding of the shown
# day's own float64 value.
_ZONE_DAY_HALF_UNIT = 0.5e-5


def _steps_of(days, step_times, path, model_path):
    """The positions of the model's steps whose times the zone file's days show:
    for each day the nearest step, which must lie within the rounding of the
    five decimals shown."""
    if len(days) and not len(step_times):
        raise ValueError(f"{os.fsdecode(model_path)} holds no step, so it cannot give {os.fsdecode(path)} its times")
    order = np.argsort(step_times, kind="stable")
    ordered = step_times[order]
    after = np.clip(np.searchsorted(ordered, days), 0, max(len(ordered) - 1, 0))
    before = np.clip(after - 1, 0, None)
    nearest = np.where(np.abs(ordered[before] - days) <= np.abs(ordered[after] - days), before, after)
    off = np.abs(ordered[nearest] - days) > _ZONE_DAY_HALF_UNIT * (1 + 1e-9) + 1e-12 * np.abs(days)
    if np.any(off):
        first = int(np.flatnonzero(off)[0])
        raise ValueError(f"{os.fsdecode(path)}: day {days[first]:.5f} (record {first + 1}) is the time of no step "
                         f"of {os.fsdecode(model_path)}")
    return order[nearest]


_BLOCKS = ("Mean", "Percentiles", "Zone Mean", "Zone Percentiles")


def read_summary(path):
    """SummaryStats.csv as a dict of DataFrames by block: "Mean" (index
    `segment`, one column per variable name), "Percentiles" (index (variable,
    segment), columns 5, 10, ..., 100), and "Zone Mean" and "Zone Percentiles"
    (index `zone`) where the file holds them. Headers and rows that continue on
    further lines are joined again."""
    pandas = _pandas("read_summary")
    blocks, title, block = {}, None, []
    for line, fields in _records(path):
        text = ",".join(fields)
        if text.strip() == "":
            continue
        if text.startswith(" ") and text.strip() in _BLOCKS and len(fields) == 1:
            if title is not None:
                blocks[title] = block
            title, block = text.strip(), []
            continue
        if title is None:
            raise ValueError(f"{os.fsdecode(path)}, line {line}: not a block of a zqx2csv summary file")
        block.append((line, fields))
    if title is not None:
        blocks[title] = block
    if not blocks:
        raise ValueError(f"{os.fsdecode(path)}: no block of a zqx2csv summary file")
    return {title: (_percentile_block if "Percentiles" in title else _mean_block)(pandas, title, lines, path)
            for title, lines in blocks.items()}


def _mean_block(pandas, title, lines, path):
    label = "zone" if title.startswith("Zone") else "segment"
    if not lines or lines[0][1][:1] != [label.capitalize()]:
        raise ValueError(f"{os.fsdecode(path)}: the {title} block has no header")
    names = [f.rstrip(" ") for f in lines[0][1][1:]]
    at = 1
    # The header continues on lines of names (30 characters each, where a row begins with a 5-character number).
    while at < len(lines) and lines[at][1] and not _is_whole(lines[at][1][0]):
        names.extend(f.rstrip(" ") for f in lines[at][1])
        at += 1
    numbers, rows = [], []
    for line, fields in lines[at:]:
        if rows and len(rows[-1]) < len(names):
            rows[-1].extend(_value(f, path, line) for f in fields)
        else:
            numbers.append(int(fields[0]))
            rows.append([_value(f, path, line) for f in fields[1:]])
        if len(rows[-1]) > len(names):
            raise ValueError(f"{os.fsdecode(path)}, line {line}: more values than the {len(names)} variables")
    if rows and len(rows[-1]) != len(names):
        raise ValueError(f"{os.fsdecode(path)}: the last row of {title} is cut short")
    return pandas.DataFrame(np.array(rows, dtype=np.float64).reshape(len(rows), len(names)),
                            index=pandas.Index(numbers, name=label, dtype=np.int64),
                            columns=pandas.Index(names, name="variable"))


def _percentile_block(pandas, title, lines, path):
    label = "zone" if title.startswith("Zone") else "segment"
    if not lines or lines[0][1][:2] != [label.capitalize(), "Variable"]:
        raise ValueError(f"{os.fsdecode(path)}: the {title} block has no header")
    points = [int(f) for f in lines[0][1][2:]]
    keys, rows = [], []
    for line, fields in lines[1:]:
        if len(fields) != 2 + len(points):
            raise ValueError(f"{os.fsdecode(path)}, line {line}: {len(fields) - 2} percentiles, not {len(points)}")
        keys.append((fields[1].rstrip(" "), int(fields[0])))
        rows.append([_value(f, path, line) for f in fields[2:]])
    index = pandas.MultiIndex.from_tuples(keys, names=["variable", label]) if keys else \
        pandas.MultiIndex.from_arrays([[], []], names=["variable", label])
    return pandas.DataFrame(np.array(rows, dtype=np.float64).reshape(len(rows), len(points)), index=index,
                            columns=pandas.Index(points, name="percentile", dtype=np.int64))
