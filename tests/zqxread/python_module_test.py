# SPDX-License-Identifier: MIT
"""The Python module: reads agree with the file, refusals raise, the writer
round-trips and appends, to_xarray where xarray is installed."""

import os
import sys
import tempfile
import threading
import unittest

import numpy as np

import zqxread


def value(v, s, t):
    return np.float32(v * 10000 + s * 100 + t + 0.25)


class ModuleTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.path = os.path.join(self.dir.name, "m.zqx")
        with zqxread.ModelWriter(self.path, 5, 2) as writer:
            writer.set_reference_date(2001, 2, 3, 4, 5, 6)
            writer.set_variable(1, "oxygen", "dissolved oxygen")
            writer.set_variable(2, "salinity")
            for t in range(1, 7):
                writer.append_step(t / 24.0, [[value(v, s, t) for s in range(1, 6)] for v in (1, 2)])

    def tearDown(self):
        self.dir.cleanup()

    def test_counts_names_and_times(self):
        with zqxread.ModelFile(self.path) as model:
            self.assertEqual((model.segment_count, model.variable_count, model.step_count), (5, 2, 6))
            self.assertEqual(model.names, ["oxygen", "salinity"])
            self.assertEqual(model.descriptions, ["dissolved oxygen", ""])
            self.assertEqual(model.reference_date, (2001, 2, 3, 4, 5, 6))
            # Days count from 00:00 of the reference date.
            self.assertEqual(model.times(slice(1, 2)).tolist(),
                             np.array(["2001-02-03T01:00", "2001-02-03T02:00"], dtype="datetime64[ms]").tolist())
        self.assertRegex(zqxread.version(), r"^\d+\.\d+\.\d+$")

    def test_reads_agree_with_the_file(self):
        with zqxread.ModelFile(self.path) as model:
            block = model.read("salinity", segments=slice(2, 4), steps=slice(3, 6))
            self.assertEqual(block.shape, (4, 3))
            self.assertEqual(block.dtype, np.float32)
            expected = [[value(2, s, t) for s in range(2, 5)] for t in range(3, 7)]
            np.testing.assert_array_equal(block, expected)
            np.testing.assert_array_equal(model.read(1, segments=5), [value(1, 5, t) for t in range(1, 7)])
            np.testing.assert_array_equal(model.read(1, steps=2), [value(1, s, 2) for s in range(1, 6)])
            self.assertEqual(model.read_step(6)[1, 4], value(2, 5, 6))

    def test_refusals_raise_and_name_the_problem(self):
        with zqxread.ModelFile(self.path) as model:
            for call in (lambda: model.read(3), lambda: model.read(1, steps=slice(5, 7)),
                         lambda: model.read(1, segments=0)):
                with self.assertRaises(IndexError):
                    call()
            with self.assertRaises(KeyError):
                model.read("temperature")
        with self.assertRaisesRegex(zqxread.ZqxError, "missing.zqx"):
            zqxread.ModelFile(os.path.join(self.dir.name, "missing.zqx"))

    def test_threads_share_one_file(self):
        with zqxread.ModelFile(self.path) as model:
            whole = model.read(2)
            results = [None] * 4

            def work(i):
                results[i] = all(np.array_equal(model.read(2), whole) for _ in range(50))

            threads = [threading.Thread(target=work, args=(i,)) for i in range(4)]
            for thread in threads:
                thread.start()
            for thread in threads:
                thread.join()
            self.assertEqual(results, [True] * 4)

    def test_append_continues_and_a_second_writer_is_refused(self):
        with zqxread.ModelWriter(self.path, 5, 2, append=True) as writer:
            with self.assertRaisesRegex(zqxread.ZqxError, "another writer"):
                zqxread.ModelWriter(self.path, 5, 2)
            writer.append_step(7 / 24.0, np.full((2, 5), 0.1, dtype=np.float64))
            self.assertEqual(writer.step_count, 7)
        with zqxread.ModelFile(self.path) as model:
            self.assertEqual(model.step_count, 7)
            self.assertEqual(model.read(1, segments=1, steps=7), np.float32(0.1))
            self.assertEqual(model.read(1, segments=1, steps=1), value(1, 1, 1))
        with self.assertRaisesRegex(zqxread.ZqxError, "holds 2 variables x 5 segments"):
            zqxread.ModelWriter(self.path, 4, 2, append=True)

    def test_to_xarray(self):
        try:
            import xarray  # noqa: F401
        except ImportError:
            self.skipTest("xarray is not installed")
        with zqxread.ModelFile(self.path) as model:
            dataset = model.to_xarray()
        self.assertEqual(dataset["oxygen"].shape, (6, 5))
        self.assertEqual(float(dataset["salinity"].sel(segment=3).isel(time=0)), float(value(2, 3, 1)))
        self.assertEqual(dataset["oxygen"].attrs["long_name"], "dissolved oxygen")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=1)
