# SPDX-License-Identifier: MIT
"""Variable, segment and step selections turned into checked 1-based numbers
before any of them reaches the library's 32-bit arguments."""

import numbers
import operator

import numpy as np

INT32_MAX = 2**31 - 1


def whole_number(value, what):
    """A Python int of `value`: TypeError for a bool, a float or a text,
    IndexError for a number beyond the file's 32-bit numbers."""
    if isinstance(value, (bool, np.bool_)):
        raise TypeError(f"{what} must be a whole number, not a bool ({value!r})")
    try:
        number = operator.index(value)
    except TypeError:
        raise TypeError(f"{what} must be a whole number, not {type(value).__name__} ({value!r})") from None
    if not -INT32_MAX - 1 <= number <= INT32_MAX:
        raise IndexError(f"{what} {number} is beyond the numbers a ZQX file can hold (32 bits)")
    return number


def count_argument(value, what):
    """A count given to the writer: a whole number from 0 up to 2**31 - 1."""
    number = whole_number(value, what)
    if number < 0:
        raise ValueError(f"{what} {number} is negative")
    return number


def _inside(number, count, what):
    if not 1 <= number <= count:
        raise IndexError(f"{what} {number} is not in the file, which holds {what}s 1 to {count}")
    return number


class Selection:
    """Checked 1-based numbers, and whether a single number was given (its axis is then dropped)."""

    def __init__(self, numbers_, scalar):
        self.numbers = numbers_
        self.scalar = scalar

    def __len__(self):
        return len(self.numbers)


def select(selection, count, what, name_to_number=None):
    """1-based numbers of None (everything), an int, a name (variables), a
    slice inclusive of both labels, a range, or a list or array of those.
    Reversed or empty ranges and empty lists raise ValueError, numbers outside
    the file IndexError, anything else TypeError."""
    if selection is None:
        return Selection(np.arange(1, count + 1, dtype=np.int64), False)

    def one(item):
        if isinstance(item, str):
            if name_to_number is None:
                raise TypeError(f"{what}s are chosen by number, not by name ({item!r})")
            return name_to_number(item)
        return _inside(whole_number(item, what), count, what)

    if isinstance(selection, (str, numbers.Integral, np.integer, bool, np.bool_, float, np.floating)):
        return Selection(np.array([one(selection)], dtype=np.int64), True)
    if isinstance(selection, slice):
        step = 1 if selection.step is None else whole_number(selection.step, f"the {what} slice's step")
        if step < 1:
            raise ValueError(f"the {what} slice {selection.start}:{selection.stop}:{selection.step} must step "
                             "forwards by 1 or more")
        first = 1 if selection.start is None else one(selection.start)
        last = count if selection.stop is None else one(selection.stop)
        if last < first:
            raise ValueError(f"the {what} range {first} to {last} runs backwards")
        return Selection(np.arange(first, last + 1, step, dtype=np.int64), False)
    if isinstance(selection, range):
        if len(selection) == 0:
            raise ValueError(f"the {what} range {selection!r} is empty")
        # Every number of a range lies between its two ends.
        one(selection[0])
        one(selection[-1])
        return Selection(np.arange(selection.start, selection.stop, selection.step, dtype=np.int64), False)
    if isinstance(selection, np.ndarray):
        if selection.dtype.kind == "b" or (selection.dtype.kind not in "iuUSO"):
            raise TypeError(f"{what}s must be whole numbers, not an array of {selection.dtype}")
        items = selection.reshape(-1).tolist()
    else:
        try:
            items = list(selection)
        except TypeError:
            raise TypeError(f"{what}s are chosen by an int, a slice, a range or a list, "
                            f"not {type(selection).__name__}") from None
    if not items:
        raise ValueError(f"the {what} list is empty")
    return Selection(np.array([one(item) for item in items], dtype=np.int64), False)


def runs(numbers_):
    """(position, first, count) of each run of consecutive increasing numbers."""
    numbers_ = np.asarray(numbers_, dtype=np.int64)
    starts = np.concatenate(([0], np.flatnonzero(np.diff(numbers_) != 1) + 1, [len(numbers_)]))
    return [(int(a), int(numbers_[a]), int(b - a)) for a, b in zip(starts[:-1], starts[1:]) if b > a]
