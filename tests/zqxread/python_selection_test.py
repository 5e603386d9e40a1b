# SPDX-License-Identifier: MIT
"""ModelFile.read and its relatives: every form of selection gives the values
numpy indexing of the whole file gives, every wrong number the documented
exception before it reaches the library, names are read only when asked for."""

import os
import sys
import tempfile
import unittest

import numpy as np

import zqxread
from zqx_test_files import write_model
from zqxread import _library

I32 = 2**31


class SelectionTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory()
        cls.path = os.path.join(cls.dir.name, "m.zqx")
        # Steps every 6 hours from 2001-02-03 06:00.
        cls.every = write_model(cls.path, 7, 3, 12, names=["oxygen", "salinity", "oxygen"], step_days=0.25)
        cls.model = zqxread.ModelFile(cls.path)

    @classmethod
    def tearDownClass(cls):
        cls.model.close()
        cls.dir.cleanup()

    def test_selections_agree_with_numpy(self):
        all_ = slice(None)
        # (variable, segments, steps, numpy index of `every` (steps, variables, segments) with 0-based positions)
        cases = [
            (1, None, None, (all_, 0, all_)),
            ("salinity", slice(2, 4), slice(3, 6), (slice(2, 6), 1, slice(1, 4))),
            (2, 5, None, (all_, 1, 4)),
            (2, None, 7, (6, 1, all_)),
            (3, 7, 12, (11, 2, 6)),
            (1, [7, 1, 1, 3], [2, 9], (np.array([1, 8])[:, None], 0, np.array([6, 0, 0, 2]))),
            (1, range(2, 8, 2), range(1, 4), (slice(0, 3), 0, slice(1, 7, 2))),
            (1, np.array([3, 2], dtype=np.int64), slice(1, 12, 5), (slice(0, 12, 5), 0, [2, 1])),
            ([3, 1], slice(6, None), 4, (3, [2, 0], slice(5, 7))),
            (range(1, 4), None, slice(None, 2), (slice(0, 2), all_, all_)),
            (slice(2, 3), [np.int32(4)], None, (all_, slice(1, 3), [3])),
            (["salinity", 1], 1, 1, (0, [1, 0], 0)),
            # "oxygen" is the first variable of that name.
            ("oxygen", 1, 1, (0, 0, 0)),
        ]
        for variable, segments, steps, index in cases:
            with self.subTest(variable=variable, segments=segments, steps=steps):
                got = self.model.read(variable, segments=segments, steps=steps)
                expected = self.every[index]
                self.assertEqual(got.dtype, np.float32)
                self.assertEqual(got.shape, np.shape(expected))
                np.testing.assert_array_equal(got, expected)

    def test_time_selects_as_the_export_does(self):
        # Step t lies at 00:00 + t * 6 h: step 1 at 06:00 on 3 February, step 12 at 00:00 on 6 February.
        cases = [
            (("2001-02-03T12:00", "2001-02-04T00:00"), [2, 3, 4]),
            ((np.datetime64("2001-02-05T18:00"), None), [11, 12]),
            ((None, "2001-02-03"), None),
            ((0.5, 1.0), [2, 3, 4]),
            (("2001-02-03T11:59:59", np.datetime64("2001-02-03T12:00:01")), [2]),
        ]
        for time, steps in cases:
            with self.subTest(time=time):
                if steps is None:
                    with self.assertRaisesRegex(ValueError, "no step has a time"):
                        self.model.read(1, time=time)
                    continue
                np.testing.assert_array_equal(self.model.read(1, segments=2, time=time), self.every[np.array(steps) - 1, 0, 1])
        self.assertEqual(self.model.times(1), np.datetime64("2001-02-03T06:00"))
        with self.assertRaises(TypeError):
            self.model.read(1, steps=1, time=(0, 1))

    def test_wrong_numbers_raise_the_documented_exceptions(self):
        cases = [
            (IndexError, "beyond", dict(variable=1 + 2**32)),
            (IndexError, "beyond", dict(variable=1, segments=slice(2**32 + 1, 2**32 + 3))),
            (IndexError, "beyond", dict(variable=1, steps=[1, -I32 - 1])),
            (IndexError, "segment 8 is not in the file", dict(variable=1, segments=[1, 8])),
            (IndexError, "step 0 is not in the file", dict(variable=1, steps=range(0, 3))),
            (IndexError, "variable 4", dict(variable=4)),
            (TypeError, "not float", dict(variable=1.7)),
            (TypeError, "not a bool", dict(variable=True)),
            (TypeError, "not a bool", dict(variable=1, segments=[1, False])),
            (TypeError, "not float", dict(variable=1, steps=slice(1.0, 3))),
            (TypeError, "by number, not by name", dict(variable=1, segments="3")),
            (TypeError, "array of float64", dict(variable=1, segments=np.array([1.0]))),
            (ValueError, "range 5 to 2 runs backwards", dict(variable=1, segments=slice(5, 2))),
            (ValueError, r"range\(3, 3\) is empty", dict(variable=1, steps=range(3, 3))),
            (ValueError, "segment list is empty", dict(variable=1, segments=[])),
            (ValueError, "step forwards", dict(variable=1, steps=slice(1, 5, -1))),
            (KeyError, "temperature", dict(variable="temperature")),
        ]
        for exception, message, arguments in cases:
            with self.subTest(arguments=arguments):
                with self.assertRaisesRegex(exception, message):
                    self.model.read(**arguments)
        for call in (lambda: self.model.read_step(2**32 + 1), lambda: self.model.step_times(2**32 + 1)):
            with self.assertRaises(IndexError):
                call()
        with self.assertRaises(TypeError):
            self.model.read_step(1.0)

    def test_writer_arguments_are_checked_before_the_library(self):
        path = os.path.join(self.dir.name, "w.zqx")
        for exception, arguments in [(IndexError, (2**32 + 3, 1)), (IndexError, (3, 2**32 + 1)),
                                     (TypeError, (3.0, 1)), (TypeError, (True, 1)), (ValueError, (-1, 1))]:
            with self.subTest(arguments=arguments):
                with self.assertRaises(exception):
                    zqxread.ModelWriter(path, *arguments)
                self.assertFalse(os.path.exists(path))
        with zqxread.ModelWriter(path, 2, 1) as writer:
            with self.assertRaises(IndexError):
                writer.set_variable(2**32 + 1, "x")
        with self.assertRaises(ValueError):
            writer.append_step(0.0, [1.0, 2.0])

    def test_names_are_read_only_when_asked_for(self):
        calls = []
        original = _library.variable_name

        def counting(*arguments):
            calls.append(arguments[1])
            return original(*arguments)

        _library.variable_name = counting
        try:
            with zqxread.ModelFile(self.path) as model:
                model.read(2, segments=1)
                self.assertEqual(calls, [])
                self.assertEqual(model.variable_name(3), "oxygen")
                self.assertEqual(calls, [3])
                self.assertEqual(model.names, ["oxygen", "salinity", "oxygen"])
        finally:
            _library.variable_name = original


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=1)
