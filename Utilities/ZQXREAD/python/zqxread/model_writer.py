# SPDX-License-Identifier: MIT
"""ModelWriter: writes a ZQX file step by step through libzqxread."""

import os

import numpy as np

from . import _library as lib
from ._numbers import count_argument, whole_number


class ModelWriter:
    """Writes a ZQX file step by step: ModelWriter(path, segments, variables)
    creates a new file (renamed into place at the first step), append=True
    continues an existing one. buffer_bytes > 0 collects steps before writing.
    A writer owns its file: it cannot be copied or pickled; any use after
    close() raises ValueError."""

    def __init__(self, path, segment_count, variable_count, append=False, buffer_bytes=0):
        self.path = os.fspath(path)
        self._handle = None
        segment_count = count_argument(segment_count, "segment count")
        variable_count = count_argument(variable_count, "variable count")
        buffer_bytes = count_argument(buffer_bytes, "buffer_bytes")
        make = lib.writer_open_append if append else lib.writer_create
        handle = make(os.fsencode(path), segment_count, variable_count, buffer_bytes)
        if not handle:
            raise lib.ZqxError(lib.last_error().decode(errors="replace"))
        self._handle = handle
        self.segment_count, self.variable_count = segment_count, variable_count

    def _require_open(self):
        if self._handle is None:
            raise ValueError(f"{os.fsdecode(self.path)}: the writer is closed")
        return self._handle

    def __reduce__(self):
        raise TypeError("a ModelWriter owns its file and cannot be pickled or copied")

    def set_reference_date(self, year, month, day, hour=0, minute=0, second=0):
        fields = [whole_number(v, "a reference date field") for v in (year, month, day, hour, minute, second)]
        lib.check(lib.writer_set_date(self._require_open(), *fields))

    def set_variable(self, variable, name, description=""):
        name_bytes, text_bytes = name.encode("latin-1"), description.encode("latin-1")
        lib.check(lib.writer_set_variable(self._require_open(), whole_number(variable, "variable"), name_bytes,
                                          len(name_bytes), text_bytes, len(text_bytes)))

    def append_step(self, time, values):
        """values: variable_count x segment_count numbers, any shape, C order;
        float64 values are stored as the nearest float32."""
        if isinstance(time, (bool, np.bool_, str)):
            raise TypeError(f"a step's time is a number of days, not {time!r}")
        array = np.ascontiguousarray(values, dtype=np.float32).reshape(-1)
        lib.check(lib.writer_append_step(self._require_open(), float(time), array.ctypes.data_as(lib.c_float_p),
                                         array.size))

    @property
    def step_count(self):
        count = lib.i32()
        lib.check(lib.writer_step_count(self._require_open(), count))
        return count.value

    def flush(self):
        lib.check(lib.writer_flush(self._require_open()))

    def close(self):
        """Completes the file; closing again does nothing."""
        if self._handle is not None:
            handle, self._handle = self._handle, None
            lib.check(lib.writer_close(handle))

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def __del__(self):
        if getattr(self, "_handle", None) is not None and getattr(lib, "writer_close", None) is not None:
            try:
                self.close()
            except lib.ZqxError:
                pass
