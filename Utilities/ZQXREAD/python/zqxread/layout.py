# SPDX-License-Identifier: MIT
"""The dataset a ZQX file becomes, the same as `zqx export --netcdf` writes:
dimensions (time, segment), their coordinates, one float32 variable per ZQX
variable, and the names and attributes of each."""

import os
import string

import numpy as np

COORDINATES = ("time", "segment")
CONVENTIONS = "CF-1.8"
# Attributes that a netCDF export has and a dataset opened from the model file has not.
NETCDF_ONLY_ATTRIBUTES = ("history",)

_PLAIN = frozenset(string.ascii_letters + string.digits + "_")


def dataset_names(stored_names):
    """Names for the variables: letters, digits and '_', beginning with a letter,
    unique and apart from the coordinates' names (the ZQX number is added where
    two would be the same)."""
    used = set(COORDINATES)
    result = []
    for index, stored in enumerate(stored_names, start=1):
        name = "".join(c if c in _PLAIN else "_" for c in stored)
        if not name:
            name = f"variable_{index}"
        if name[0] not in string.ascii_letters:
            name = "v" + name
        if name in used:
            name += f"_{index}"
        while name in used:
            name += "_"
        used.add(name)
        result.append(name)
    return result


def variable_attributes(stored_name, description, index):
    return {"long_name": description or stored_name, "zqx_name": stored_name, "zqx_index": np.int32(index)}


def is_calendar_date(year, month, day):
    leap = year % 4 == 0 and (year % 100 != 0 or year % 400 == 0)
    days = (31, 29 if leap else 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31)
    return 1 <= month <= 12 and 1 <= day <= days[month - 1]


# Model dates are proleptic Gregorian all the way back, as the export writes them.
CALENDAR = "proleptic_gregorian"


def time_attributes(reference_date):
    """The time coordinate's attributes: CF units from 00:00 of the reference date,
    or, when the file's reference date is not a calendar date, plain day numbers
    (a unit xarray leaves undecoded)."""
    year, month, day = reference_date[:3]
    if not is_calendar_date(year, month, day):
        return {"long_name": "time since 00:00 of the model's reference date (not set in the file)",
                "units": "day", "axis": "T"}
    return {"standard_name": "time", "long_name": "time", "units": f"days since {year:04d}-{month:02d}-{day:02d} 00:00:00",
            "calendar": CALENDAR, "axis": "T"}


SEGMENT_ATTRIBUTES = {"long_name": "segment number"}
SEGMENT_DTYPE = np.int32


def global_attributes(model, path_text):
    """The dataset's attributes; path_text is the path as the caller gave it."""
    hour, minute, second = model.reference_date[3:]
    return {
        "Conventions": CONVENTIONS,
        "title": f"ZQX model output {os.path.basename(path_text)}",
        "source": f"ZQX file {path_text}: {model.segment_count} segments, {model.variable_count} variables, "
                  f"{model.step_count} steps",
        "zqx_reference_time": f"{hour:02d}:{minute:02d}:{second:02d}",
        "zqx_start_time": np.float64(model.start_time),
        "zqx_end_time": np.float64(model.end_time),
    }
