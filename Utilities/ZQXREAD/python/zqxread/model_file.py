# SPDX-License-Identifier: MIT
"""ModelFile: an open ZQX file read through libzqxread, safe to share between
threads, to copy and to pickle (a copy or an unpickled file is a handle of its own)."""

import bisect
import contextlib
import ctypes
import datetime
import os
import threading

import numpy as np

from . import _library as lib
from ._identity import REWRITTEN, differences, fingerprint, identity_of
from ._numbers import runs, select, whole_number

_MILLISECONDS_A_DAY = 86400000.0


def _text(raw):
    return raw.decode("latin-1").rstrip(" ")


def _reopen(path, identity, state):
    """A ModelFile of a pickle or a copy: opened, and checked, at its first use."""
    return ModelFile._later(path, identity, state)


class _StepTimes:
    """Step times as a sequence read one at a time, for the binary searches of a time selection."""

    def __init__(self, model):
        self.model = model

    def __len__(self):
        return self.model.step_count

    def __getitem__(self, index):
        return float(self.model.step_times(index + 1))


class ModelFile:
    """An open ZQX file: ModelFile(path), closed by close() or `with`.

    Variables, segments and steps are 1-based labels, as in the file and the
    control file. Names and descriptions are read when first asked for.
    Every call may come from several threads at once; close() waits for the
    reads under way. Every read checks that the file is still the one opened
    (ZqxError naming what changed; a file that grew by appended steps goes on
    serving the steps it had). A copy or an unpickled ModelFile opens the path
    again at its first use and checks that the file is the one this open found:
    the same file system entry, size, header and sampled steps, or the same
    file grown by appended steps, of which it serves the steps it had. Closing one never touches another. Any use of a closed file
    raises ValueError.
    """

    def __init__(self, path):
        self._start(path)
        handle = self._open_library_handle()
        self._handle = handle
        try:
            counts = self._counts(handle)
            self.segment_count, self.variable_count, self.step_count = counts
            date = [lib.i32() for _ in range(6)]
            lib.check(lib.reference_date(handle, *[ctypes.byref(d) for d in date]))
            self.reference_date = tuple(d.value for d in date)
            start, end = ctypes.c_double(), ctypes.c_double()
            lib.check(lib.time_span(handle, ctypes.byref(start), ctypes.byref(end)))
            self.start_time, self.end_time = start.value, end.value
            self._identity = identity_of(handle, self.path, self.step_count, self.segment_count, self.variable_count)
            self._seen = (self._identity.size, self._identity.modified)
        except BaseException:
            self.close()
            raise

    def _start(self, path):
        self.path = os.fspath(path)
        self._handle = None
        self._waiting = None  # the identity a copy not yet opened checks at its first use
        self._guard = threading.Condition()
        self._users = 0
        self._names = None
        self._descriptions = None

    def _open_library_handle(self):
        status = ctypes.c_int(0)
        handle = lib.reader_open(os.fsencode(self.path), ctypes.byref(status))
        if not handle:
            raise lib.ZqxError(lib.last_error().decode(errors="replace"))
        return handle

    @staticmethod
    def _counts(handle):
        segments, variables, steps = lib.i32(), lib.i32(), lib.i32()
        lib.check(lib.counts(handle, ctypes.byref(segments), ctypes.byref(variables), ctypes.byref(steps)))
        return segments.value, variables.value, steps.value

    def _state(self):
        return (self.segment_count, self.variable_count, self.step_count, self.reference_date, self.start_time,
                self.end_time, self._names, self._descriptions)

    @classmethod
    def _later(cls, path, identity, state):
        """A ModelFile that knows what the file held and opens it at its first use:
        unpickling does no I/O, and a file that changed raises where it is read."""
        model = cls.__new__(cls)
        model._start(path)
        (model.segment_count, model.variable_count, model.step_count, model.reference_date, model.start_time,
         model.end_time, model._names, model._descriptions) = state
        model._identity = identity
        model._seen = (identity.size, identity.modified)
        model._waiting = identity
        return model

    def _reopen_checked(self):
        """Opens the path of a copy and checks that it is the file the first open found."""
        what = os.fsdecode(self.path)
        try:
            handle = self._open_library_handle()
        except lib.ZqxError as error:
            change = str(error)
            try:
                size = os.stat(self.path).st_size
                if size < self._identity.size:
                    change = f"it was cut from {self._identity.size} to {size} bytes ({error})"
            except FileNotFoundError:
                change = "it was removed"
            except OSError:
                pass
            raise lib.ZqxError(f"{what}: the file is no longer the one that was opened: {change}") from None
        try:
            counts = self._counts(handle)
            then = self._identity
            # The sampled steps are read only where the file still holds them.
            holds_samples = counts[:2] == (self.segment_count, self.variable_count) and counts[2] >= then.step_count
            now = identity_of(handle, self.path, then.step_count, self.segment_count, self.variable_count,
                              sample=holds_samples)
            change = differences(then, now, counts[2])
            if change is None and not holds_samples:
                change = "its counts of segments and variables changed"
            if change is not None:
                raise lib.ZqxError(f"{what}: the file is no longer the one that was opened: {change}")
        except BaseException:
            lib.reader_close(handle)
            raise
        return handle

    # Handles: every call holds the handle while it runs, so that close() never frees it under a read.

    @contextlib.contextmanager
    def _open_handle(self):
        with self._guard:
            if self._handle is None:
                if self._waiting is None:
                    raise ValueError(f"{os.fsdecode(self.path)}: the file is closed")
                self._handle = self._reopen_checked()
                self._waiting = None
            self._users += 1
        try:
            yield self._handle
        finally:
            with self._guard:
                self._users -= 1
                self._guard.notify_all()

    @contextlib.contextmanager
    def _reading(self):
        """The handle for a read of values or times, and after the read the
        library's check that the file is still the one opened (a few system
        calls while nothing was written to it)."""
        with self._open_handle() as handle:
            try:
                yield handle
            except lib.ZqxError as error:
                # A read that failed because the file changed names the file.
                raise lib.ZqxError(f"{os.fsdecode(self.path)}: {error}") from None
            self._check(handle)

    def _check(self, handle):
        if lib.verify_unchanged(handle) != 0:
            message = lib.last_error().decode(errors="replace")
            raise lib.ZqxError(f"{os.fsdecode(self.path)}: {message}")
        # Once the file's size or modification time moved, the sampled steps
        # must still read as at the open: the library's own samples are the
        # variable table and the first and last records.
        try:
            now = os.stat(self.path)
        except OSError:
            return  # removed: the open file still holds what it held
        then = self._identity
        if now.st_ino != then.inode or (now.st_size, now.st_mtime_ns) == self._seen:
            return
        if fingerprint(handle, then.step_count, self.segment_count, self.variable_count) != then.fingerprint:
            raise lib.ZqxError(f"{os.fsdecode(self.path)}: the file is no longer the one that was opened: {REWRITTEN}")
        self._seen = (now.st_size, now.st_mtime_ns)

    @property
    def closed(self):
        return self._handle is None and self._waiting is None

    def close(self):
        """Closes the file after the reads under way; closing again does nothing."""
        guard = getattr(self, "_guard", None)
        if guard is None:
            return
        with guard:
            while self._users:
                guard.wait()
            handle, self._handle = self._handle, None
            self._waiting = None
        if handle is not None:
            lib.reader_close(handle)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def __del__(self):
        # At interpreter exit the library may already be gone; the process ends anyway.
        if getattr(self, "_handle", None) is not None and getattr(lib, "reader_close", None) is not None:
            self.close()

    def __reduce__(self):
        if self.closed:
            raise ValueError(f"{os.fsdecode(self.path)}: a closed file cannot be pickled")
        return _reopen, (self.path, self._identity, self._state())

    def __copy__(self):
        function, arguments = self.__reduce__()
        return function(*arguments)

    def __deepcopy__(self, memo):
        return self.__copy__()

    def __repr__(self):
        state = "closed" if self.closed else (
            f"{self.variable_count} variables, {self.segment_count} segments, {self.step_count} steps")
        return f"<zqxread.ModelFile {os.fsdecode(self.path)!r}: {state}>"

    # Names.

    def _field(self, call, variable):
        buffer = ctypes.create_string_buffer(lib.TEXT_BYTES + 1)
        with self._open_handle() as handle:
            lib.check(call(handle, variable, buffer, lib.TEXT_BYTES + 1))
        return _text(buffer.raw[:lib.TEXT_BYTES])

    def variable_name(self, variable):
        """The stored name of a variable (1-based), trailing blanks removed."""
        return self._field(lib.variable_name, self._variable_label(variable))

    def variable_description(self, variable):
        return self._field(lib.variable_description, self._variable_label(variable))

    @property
    def names(self):
        """Every variable's name, read from the file at the first use."""
        if self._names is None:
            self._names = [self._field(lib.variable_name, v) for v in range(1, self.variable_count + 1)]
        return self._names

    @property
    def descriptions(self):
        if self._descriptions is None:
            self._descriptions = [self._field(lib.variable_description, v) for v in range(1, self.variable_count + 1)]
        return self._descriptions

    def _variable_label(self, variable):
        number = whole_number(variable, "variable")
        if not 1 <= number <= self.variable_count:
            raise IndexError(f"variable {number} is not in the file, which holds variables 1 to {self.variable_count}")
        return number

    def variable_number(self, variable):
        """The 1-based number of a variable given by number or by name (the first of that name).
        KeyError for a name the file does not hold, IndexError for a number outside it."""
        if isinstance(variable, str):
            try:
                return self.names.index(variable) + 1
            except ValueError:
                raise KeyError(f"{os.fsdecode(self.path)}: no variable is named {variable!r}") from None
        return self._variable_label(variable)

    # Times.

    def _origin(self):
        """00:00 of the reference date as datetime64[ms], or None when the date is not a calendar date."""
        year, month, day = self.reference_date[:3]
        try:
            datetime.date(year, month, day)
        except ValueError:
            return None
        return np.datetime64(f"{year:04d}-{month:02d}-{day:02d}", "ms")

    def step_times(self, steps=None):
        """Times in days since 00:00 of the reference date, float64; steps as in read()."""
        chosen = select(steps, self.step_count, "step")
        out = np.empty(len(chosen), dtype=np.float64)
        with self._reading() as handle:
            for position, first, count in runs(chosen.numbers):
                part = out[position:position + count]
                lib.check(lib.step_times(handle, first, count, part.ctypes.data_as(lib.c_double_p), count))
        return out[0] if chosen.scalar else out

    def times(self, steps=None):
        """Step times as numpy datetime64[ms] from the reference date; ZqxError when the
        file's reference date is not a calendar date (step_times() gives the days)."""
        origin = self._origin()
        if origin is None:
            raise lib.ZqxError(f"{os.fsdecode(self.path)}: the reference date {self.reference_date} is not a date; "
                               "use step_times() for the times in days")
        milliseconds = np.rint(np.asarray(self.step_times(steps)) * _MILLISECONDS_A_DAY).astype(np.int64)
        return origin + milliseconds.astype("timedelta64[ms]")

    def _days(self, bound):
        """A time bound in days since 00:00 of the reference date: a number of days,
        a numpy.datetime64, a datetime.date or datetime, or an ISO text."""
        if isinstance(bound, (bool, np.bool_)):
            raise TypeError(f"a time bound is a date or a number of days, not {bound!r}")
        if isinstance(bound, (int, float, np.integer, np.floating)):
            if np.isnan(bound):
                raise ValueError("a time bound is not a number (NaN)")
            return float(bound)
        try:
            moment = np.datetime64(bound, "ms")
        except (ValueError, TypeError):
            raise ValueError(f"a time bound is a date such as 2024-01-31 or 2024-01-31T12:00:00, "
                             f"or a number of days, not {bound!r}") from None
        if np.isnat(moment):
            raise ValueError(f"a time bound is a date, not {bound!r}")
        origin = self._origin()
        if origin is None:
            raise lib.ZqxError(f"{os.fsdecode(self.path)}: the reference date {self.reference_date} is not a date, "
                               "so times can be chosen by days only")
        return float((moment - origin) / np.timedelta64(1, "ms")) / _MILLISECONDS_A_DAY

    def steps_in(self, time):
        """The 1-based steps whose time lies in [FROM, TO], as `zqx export --time FROM:TO`
        chooses them; either bound may be None. ValueError when no step lies there."""
        try:
            low, high = time
        except (TypeError, ValueError):
            raise TypeError(f"time is a pair (FROM, TO), not {time!r}") from None
        frm = -np.inf if low is None else self._days(low)
        to = np.inf if high is None else self._days(high)
        times = _StepTimes(self)
        first = bisect.bisect_left(times, frm) + 1
        last = bisect.bisect_right(times, to)
        if last < first:
            raise ValueError(f"no step has a time in {low} to {high}")
        return range(first, last + 1)

    # Values.

    def _read_numbers(self, variables, segments, steps):
        """float32 values (steps, variables, segments) of checked 1-based numbers."""
        out = np.empty((len(steps), len(variables), len(segments)), dtype=np.float32)
        if out.size == 0:
            with self._open_handle():
                return out
        with self._reading() as handle:
            for position, first, count in runs(steps):
                part = out[position:position + count]
                lib.read_selection(handle, variables, segments, first, count, part)
        return out

    def read(self, variable, segments=None, steps=None, *, time=None):
        """float32 values: shape (steps, segments) for one variable, (steps, variables, segments)
        for several.

        Each of variable, segments and steps is an int (its axis is dropped), a
        slice inclusive of both ends like xarray's .sel (slice(1, 24) is steps
        1 to 24), a range, or a list; variables also by name. All are 1-based
        labels, as in the file and the control file; None is everything.
        time=(FROM, TO) chooses the steps whose time lies in [FROM, TO] instead
        (dates as numpy.datetime64 or ISO texts, or days since the reference date).

        Raises IndexError for a number outside the file (or beyond 32 bits),
        KeyError for an unknown name, TypeError for a float, bool or other
        non-integer, ValueError for a reversed or empty range and for a closed
        file, ZqxError when the file cannot be read."""
        if time is not None:
            if steps is not None:
                raise TypeError("steps and time both choose steps: give one of them")
            steps = self.steps_in(time)
        chosen_variables = select(variable, self.variable_count, "variable", self.variable_number)
        chosen_segments = select(segments, self.segment_count, "segment")
        chosen_steps = select(steps, self.step_count, "step")
        out = self._read_numbers(chosen_variables.numbers, chosen_segments.numbers, chosen_steps.numbers)
        index = tuple(0 if chosen.scalar else slice(None) for chosen in (chosen_steps, chosen_variables, chosen_segments))
        return out[index]

    def read_step(self, step):
        """Every value of one step, shape (variables, segments)."""
        number = select(step, self.step_count, "step")
        if not number.scalar:
            raise TypeError("read_step() reads one step: give its number")
        out = np.empty((self.variable_count, self.segment_count), dtype=np.float32)
        with self._reading() as handle:
            lib.check(lib.read_step(handle, int(number.numbers[0]), out.ctypes.data_as(lib.c_float_p), out.size))
        return out

    def verify_unchanged(self):
        """Raises ZqxError when the file was cut or replaced since the open (every read checks this too)."""
        with self._open_handle() as handle:
            self._check(handle)

    def to_xarray(self):
        """Every value as an in-memory xarray.Dataset, laid out as
        xarray.open_dataset(path, engine="zqx") lays it out. Needs xarray."""
        from .xarray_backend import dataset_of

        return dataset_of(self, owns_file=False).load()
