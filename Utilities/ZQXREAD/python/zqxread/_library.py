# SPDX-License-Identifier: MIT
"""The loaded libzqxread: its C calls declared for ctypes, and the status check."""

import ctypes
import os

import numpy as np

from . import _location
from ._numbers import runs

_lib = ctypes.CDLL(os.environ.get("ZQXREAD_LIBRARY") or _location.library_path())
c_float_p = ctypes.POINTER(ctypes.c_float)
c_double_p = ctypes.POINTER(ctypes.c_double)
i32 = ctypes.c_int32
i32_p = ctypes.POINTER(ctypes.c_int32)
size = ctypes.c_size_t


def _declare(name, restype, *argtypes):
    function = getattr(_lib, name)
    function.restype = restype
    function.argtypes = argtypes
    return function


lib_version = _declare("zqx_version", ctypes.c_char_p)
last_error = _declare("zqx_last_error", ctypes.c_char_p)
reader_open = _declare("zqx_reader_open", ctypes.c_void_p, ctypes.c_char_p, ctypes.POINTER(ctypes.c_int))
reader_close = _declare("zqx_reader_close", None, ctypes.c_void_p)
counts = _declare("zqx_reader_counts", ctypes.c_int, ctypes.c_void_p, i32_p, i32_p, i32_p)
reference_date = _declare("zqx_reader_reference_date", ctypes.c_int, ctypes.c_void_p, *([i32_p] * 6))
time_span = _declare("zqx_reader_time_span", ctypes.c_int, ctypes.c_void_p, c_double_p, c_double_p)
variable_name = _declare("zqx_reader_variable_name", ctypes.c_int, ctypes.c_void_p, i32, ctypes.c_char_p, size)
variable_description = _declare("zqx_reader_variable_description", ctypes.c_int, ctypes.c_void_p, i32,
                                ctypes.c_char_p, size)
step_times = _declare("zqx_reader_step_times", ctypes.c_int, ctypes.c_void_p, i32, i32, c_double_p, size)
read_block = _declare("zqx_reader_read_block", ctypes.c_int, ctypes.c_void_p, i32, i32, i32, i32, i32,
                      c_float_p, size)
read_step = _declare("zqx_reader_read_step", ctypes.c_int, ctypes.c_void_p, i32, c_float_p, size)
verify_unchanged = _declare("zqx_reader_verify_unchanged", ctypes.c_int, ctypes.c_void_p)

writer_create = _declare("zqx_writer_create_buffered", ctypes.c_void_p, ctypes.c_char_p, i32, i32, size)
writer_open_append = _declare("zqx_writer_open_append", ctypes.c_void_p, ctypes.c_char_p, i32, i32, size)
writer_set_date = _declare("zqx_writer_set_reference_date", ctypes.c_int, ctypes.c_void_p, *([i32] * 6))
writer_set_variable = _declare("zqx_writer_set_variable", ctypes.c_int, ctypes.c_void_p, i32, ctypes.c_char_p,
                               size, ctypes.c_char_p, size)
writer_append_step = _declare("zqx_writer_append_step", ctypes.c_int, ctypes.c_void_p, ctypes.c_double,
                              c_float_p, size)
writer_flush = _declare("zqx_writer_flush", ctypes.c_int, ctypes.c_void_p)
writer_step_count = _declare("zqx_writer_step_count", ctypes.c_int, ctypes.c_void_p, i32_p)
writer_close = _declare("zqx_writer_close", ctypes.c_int, ctypes.c_void_p)

TEXT_BYTES = 30
OUT_OF_RANGE = 1
BAD_ARGUMENT = 3
NO_MEMORY = 4


class ZqxError(Exception):
    """A failed open, read or write; the message is the library's."""


def check(status):
    """Raises the exception the documentation gives for a refused call."""
    if status != 0:
        message = last_error().decode(errors="replace")
        if status == OUT_OF_RANGE:
            raise IndexError(message)
        if status == NO_MEMORY:
            raise MemoryError(message)
        raise ZqxError(message)


def _int32_array(numbers):
    array = np.ascontiguousarray(numbers, dtype=np.int32)
    return array, array.ctypes.data_as(i32_p)


def _selection_call():
    try:
        return _declare("zqx_reader_read_selection", ctypes.c_int, ctypes.c_void_p, i32_p, size, i32_p, size,
                        i32, i32, c_float_p, size)
    except AttributeError:
        return None


_read_selection = _selection_call()


def read_selection(handle, variables, segments, first_step, step_count, out):
    """Values of the listed variables and segments (1-based numbers, any order,
    repeats allowed) over a run of steps, into `out` of shape
    (step_count, len(variables), len(segments)), float32, C order."""
    if _read_selection is not None:
        variable_array, variable_pointer = _int32_array(variables)
        segment_array, segment_pointer = _int32_array(segments)
        check(_read_selection(handle, variable_pointer, variable_array.size, segment_pointer, segment_array.size,
                              first_step, step_count, out.ctypes.data_as(c_float_p), out.size))
        return
    # A library without the selection call: one block read per variable and
    # run of consecutive segments, placed into the caller's array.
    segments = np.asarray(segments, dtype=np.int64)
    for i, variable in enumerate(variables):
        for position, first, count in runs(segments):
            block = np.empty((step_count, count), dtype=np.float32)
            check(read_block(handle, int(variable), first, count, first_step, step_count,
                             block.ctypes.data_as(c_float_p), block.size))
            out[:, i, position:position + count] = block
