"""Read and write ZQX model-output files from Python, through libzqxread.

    import zqxread
    with zqxread.ModelFile("model.zqx") as model:
        values = model.read("oxygen", segments=slice(1, 101), steps=slice(1, 8761))

Numbers of variables, segments and steps count from 1 as in the file; a
slice is inclusive of its stop, as the file's numbering is. Arrays are
numpy arrays; reads go through the library's block reads, one call per read.
"""

import ctypes
import os

import numpy as np

from . import _location

__all__ = ["ModelFile", "ModelWriter", "ZqxError", "version"]


def _load():
    path = os.environ.get("ZQXREAD_LIBRARY") or _location.library_path()
    return ctypes.CDLL(path)


_lib = _load()
_c_float_p = ctypes.POINTER(ctypes.c_float)
_c_double_p = ctypes.POINTER(ctypes.c_double)
_i32 = ctypes.c_int32
_i32_p = ctypes.POINTER(ctypes.c_int32)
_size = ctypes.c_size_t


def _declare(name, restype, *argtypes):
    function = getattr(_lib, name)
    function.restype = restype
    function.argtypes = argtypes
    return function


_lib_version = _declare("zqx_version", ctypes.c_char_p)
_last_error = _declare("zqx_last_error", ctypes.c_char_p)
_open = _declare("zqx_reader_open", ctypes.c_void_p, ctypes.c_char_p, ctypes.POINTER(ctypes.c_int))
_close = _declare("zqx_reader_close", None, ctypes.c_void_p)
_counts = _declare("zqx_reader_counts", ctypes.c_int, ctypes.c_void_p, _i32_p, _i32_p, _i32_p)
_reference_date = _declare("zqx_reader_reference_date", ctypes.c_int, ctypes.c_void_p, *([_i32_p] * 6))
_time_span = _declare("zqx_reader_time_span", ctypes.c_int, ctypes.c_void_p, _c_double_p, _c_double_p)
_name = _declare("zqx_reader_variable_name", ctypes.c_int, ctypes.c_void_p, _i32, ctypes.c_char_p, _size)
_description = _declare("zqx_reader_variable_description", ctypes.c_int, ctypes.c_void_p, _i32, ctypes.c_char_p, _size)
_step_times = _declare("zqx_reader_step_times", ctypes.c_int, ctypes.c_void_p, _i32, _i32, _c_double_p, _size)
_read_block = _declare("zqx_reader_read_block", ctypes.c_int, ctypes.c_void_p, _i32, _i32, _i32, _i32, _i32,
                       _c_float_p, _size)
_read_step = _declare("zqx_reader_read_step", ctypes.c_int, ctypes.c_void_p, _i32, _c_float_p, _size)
_verify = _declare("zqx_reader_verify_unchanged", ctypes.c_int, ctypes.c_void_p)

_w_create = _declare("zqx_writer_create_buffered", ctypes.c_void_p, ctypes.c_char_p, _i32, _i32, _size)
_w_append_open = _declare("zqx_writer_open_append", ctypes.c_void_p, ctypes.c_char_p, _i32, _i32, _size)
_w_date = _declare("zqx_writer_set_reference_date", ctypes.c_int, ctypes.c_void_p, *([_i32] * 6))
_w_variable = _declare("zqx_writer_set_variable", ctypes.c_int, ctypes.c_void_p, _i32, ctypes.c_char_p, _size,
                       ctypes.c_char_p, _size)
_w_step = _declare("zqx_writer_append_step", ctypes.c_int, ctypes.c_void_p, ctypes.c_double, _c_float_p, _size)
_w_flush = _declare("zqx_writer_flush", ctypes.c_int, ctypes.c_void_p)
_w_count = _declare("zqx_writer_step_count", ctypes.c_int, ctypes.c_void_p, _i32_p)
_w_close = _declare("zqx_writer_close", ctypes.c_int, ctypes.c_void_p)

_TEXT_BYTES = 30
_OUT_OF_RANGE = 1


class ZqxError(Exception):
    """A refused call or a failed read or write; the message is the library's."""


def version():
    """The version of the loaded libzqxread."""
    return _lib_version().decode()


def _check(status):
    if status != 0:
        message = _last_error().decode(errors="replace")
        if status == _OUT_OF_RANGE:
            raise IndexError(message)
        raise ZqxError(message)


def _range(selection, count, what):
    """(first, count) of an int, an inclusive slice, or None (everything)."""
    if selection is None:
        return 1, count
    if isinstance(selection, slice):
        if selection.step not in (None, 1):
            raise ValueError(f"{what}: only contiguous ranges can be read")
        first = 1 if selection.start is None else int(selection.start)
        last = count if selection.stop is None else int(selection.stop)
        return first, max(0, last - first + 1)
    return int(selection), 1


def _text(raw):
    return raw.decode("latin-1").rstrip(" ")


class ModelFile:
    """An open ZQX file. Safe to share between threads; close() or `with`."""

    def __init__(self, path):
        status = ctypes.c_int(0)
        handle = _open(os.fsencode(path), ctypes.byref(status))
        if not handle:
            raise ZqxError(_last_error().decode(errors="replace"))
        self._handle = handle
        self.path = os.fspath(path)
        segments, variables, steps = _i32(), _i32(), _i32()
        _check(_counts(handle, ctypes.byref(segments), ctypes.byref(variables), ctypes.byref(steps)))
        self.segment_count, self.variable_count, self.step_count = segments.value, variables.value, steps.value
        date = [_i32() for _ in range(6)]
        _check(_reference_date(handle, *[ctypes.byref(d) for d in date]))
        self.reference_date = tuple(d.value for d in date)
        start, end = ctypes.c_double(), ctypes.c_double()
        _check(_time_span(handle, ctypes.byref(start), ctypes.byref(end)))
        self.start_time, self.end_time = start.value, end.value
        self.names = [self._field(_name, v) for v in range(1, self.variable_count + 1)]
        self.descriptions = [self._field(_description, v) for v in range(1, self.variable_count + 1)]

    def _field(self, call, variable):
        buffer = ctypes.create_string_buffer(_TEXT_BYTES + 1)
        _check(call(self._require_open(), variable, buffer, _TEXT_BYTES + 1))
        return _text(buffer.raw[:_TEXT_BYTES])

    def _require_open(self):
        if self._handle is None:
            raise ZqxError(f"{self.path}: the file was closed")
        return self._handle

    def close(self):
        if self._handle is not None:
            _close(self._handle)
            self._handle = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def __del__(self):
        # At interpreter exit the library may already be gone; the process ends anyway.
        if getattr(self, "_handle", None) is not None and _close is not None:
            self.close()

    def variable_number(self, variable):
        """The number of a variable given by number or by name (blanks trimmed)."""
        if isinstance(variable, str):
            try:
                return self.names.index(variable) + 1
            except ValueError:
                raise KeyError(f"{self.path}: no variable named {variable!r}") from None
        return int(variable)

    def step_times(self, steps=None):
        """Times in days since the reference date, float64."""
        first, count = _range(steps, self.step_count, "steps")
        out = np.empty(count, dtype=np.float64)
        _check(_step_times(self._require_open(), first, count, out.ctypes.data_as(_c_double_p), count))
        return out

    def times(self, steps=None):
        """Step times as numpy datetime64[ms] from the reference date."""
        year, month, day, hour, minute, second = self.reference_date
        try:
            origin = np.datetime64(f"{year:04d}-{month:02d}-{day:02d}T{hour:02d}:{minute:02d}:{second:02d}", "ms")
        except ValueError:
            raise ZqxError(f"{self.path}: the reference date {self.reference_date} is not a date; "
                           "use step_times() for the times in days") from None
        # The stored times count days from 00:00 of the reference date.
        midnight = origin - np.timedelta64(hour * 3600 + minute * 60 + second, "s")
        milliseconds = np.rint(self.step_times(steps) * 86400000.0).astype(np.int64)
        return midnight + milliseconds.astype("timedelta64[ms]")

    def read(self, variable, segments=None, steps=None):
        """float32 values of one variable, shape (steps, segments); an int for
        segments or steps drops that axis."""
        number = self.variable_number(variable)
        first_segment, segment_count = _range(segments, self.segment_count, "segments")
        first_step, step_count = _range(steps, self.step_count, "steps")
        out = np.empty((step_count, segment_count), dtype=np.float32)
        _check(_read_block(self._require_open(), number, first_segment, segment_count, first_step, step_count,
                           out.ctypes.data_as(_c_float_p), out.size))
        if not isinstance(segments, (slice, type(None))):
            out = out[:, 0]
        if not isinstance(steps, (slice, type(None))):
            out = out[0]
        return out

    def read_step(self, step):
        """Every value of one step, shape (variables, segments)."""
        out = np.empty((self.variable_count, self.segment_count), dtype=np.float32)
        _check(_read_step(self._require_open(), int(step), out.ctypes.data_as(_c_float_p), out.size))
        return out

    def verify_unchanged(self):
        """Raises ZqxError when the file was cut or replaced since the open."""
        _check(_verify(self._require_open()))

    def to_xarray(self):
        """An xarray.Dataset of every variable over (time, segment). Needs xarray."""
        import xarray

        data = {}
        for number, name in enumerate(self.names, start=1):
            key = name if name and name not in data else f"variable_{number}"
            data[key] = (("time", "segment"), self.read(number), {"description": self.descriptions[number - 1]})
        return xarray.Dataset(data, coords={"time": self.times(),
                                            "segment": np.arange(1, self.segment_count + 1)})


class ModelWriter:
    """Writes a ZQX file step by step: ModelWriter(path, segments, variables)
    creates a new file (renamed into place at the first step), append=True
    continues an existing one. buffer_bytes > 0 collects steps before writing."""

    def __init__(self, path, segment_count, variable_count, append=False, buffer_bytes=0):
        self.path = os.fspath(path)
        make = _w_append_open if append else _w_create
        handle = make(os.fsencode(path), segment_count, variable_count, buffer_bytes)
        if not handle:
            raise ZqxError(_last_error().decode(errors="replace"))
        self._handle = handle
        self.segment_count, self.variable_count = segment_count, variable_count

    def _require_open(self):
        if self._handle is None:
            raise ZqxError(f"{self.path}: the writer was closed")
        return self._handle

    def set_reference_date(self, year, month, day, hour=0, minute=0, second=0):
        _check(_w_date(self._require_open(), year, month, day, hour, minute, second))

    def set_variable(self, variable, name, description=""):
        name_bytes, text_bytes = name.encode("latin-1"), description.encode("latin-1")
        _check(_w_variable(self._require_open(), variable, name_bytes, len(name_bytes), text_bytes, len(text_bytes)))

    def append_step(self, time, values):
        """values: variable_count x segment_count numbers, any shape, C order;
        float64 values are stored as the nearest float32."""
        array = np.ascontiguousarray(values, dtype=np.float32).reshape(-1)
        _check(_w_step(self._require_open(), float(time), array.ctypes.data_as(_c_float_p), array.size))

    @property
    def step_count(self):
        count = _i32()
        _check(_w_count(self._require_open(), ctypes.byref(count)))
        return count.value

    def flush(self):
        _check(_w_flush(self._require_open()))

    def close(self):
        if self._handle is not None:
            handle, self._handle = self._handle, None
            _check(_w_close(handle))

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def __del__(self):
        if getattr(self, "_handle", None) is not None:
            try:
                self.close()
            except ZqxError:
                pass
