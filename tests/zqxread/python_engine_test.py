# SPDX-License-Identifier: MIT
"""The xarray engine "zqx": the dataset equals the netCDF export of the same
file (when zqx was built with netCDF), lazy indexing in every form gives
numpy's values, chunks give dask arrays, open_mfdataset combines runs.
Usage: python_engine_test.py [--zqx PATH_TO_ZQX]"""

import copy
import os
import subprocess
import sys
import tempfile
import time
import unittest

import numpy as np
import xarray as xr

import zqxread
from zqx_test_files import write_model
from zqxread.layout import NETCDF_ONLY_ATTRIBUTES

ZQX = None

NAMES = ["DO (mg/L)", "DO (mg/L)", "time", "segment", "1abc", "", "salt"]
DESCRIPTIONS = ["dissolved oxygen", "", "", "", "", "", "salinity"]


class EngineTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.path = os.path.join(self.dir.name, "run.zqx")
        self.every = write_model(self.path, 6, len(NAMES), 9, names=NAMES, descriptions=DESCRIPTIONS)

    def tearDown(self):
        self.dir.cleanup()

    def test_registered_and_laid_out_as_the_export(self):
        self.assertIn("zqx", xr.backends.list_engines())
        with xr.open_dataset(self.path) as guessed:  # the .zqx extension picks the engine
            self.assertIn("DO__mg_L__2", guessed)
        with xr.open_dataset(self.path, engine="zqx") as dataset:
            self.assertEqual(list(dataset.data_vars),
                             ["DO__mg_L_", "DO__mg_L__2", "time_3", "segment_4", "v1abc", "variable_6", "salt"])
            self.assertEqual(dataset["segment"].dtype, np.int32)
            self.assertEqual(dataset["DO__mg_L_"].dtype, np.float32)
            self.assertEqual(dataset["DO__mg_L_"].attrs["long_name"], "dissolved oxygen")
            self.assertEqual(dataset["DO__mg_L__2"].attrs["long_name"], "DO (mg/L)")
            self.assertEqual(dataset.attrs["Conventions"], "CF-1.8")
            self.assertEqual(dataset["time"].values[0], np.datetime64("2001-02-03T01:00", "ns"))
            np.testing.assert_array_equal(dataset["v1abc"].values, self.every[:, 4, :])

    def test_equals_the_netcdf_export(self):
        if ZQX is None:
            self.skipTest("zqx was built without netCDF")
        exported = os.path.join(self.dir.name, "run.nc")
        # The path as given is part of the attributes: both routes get the same text.
        subprocess.run([ZQX, "export", "--netcdf", "-o", exported, self.path], check=True)
        with xr.open_dataset(self.path, engine="zqx", decode_times=False) as ours, \
                xr.open_dataset(exported, decode_times=False) as theirs:
            self.assertTrue(ours.equals(theirs))
            self.assertFalse(ours.identical(theirs))
            self.assertTrue(ours.identical(_without(theirs, NETCDF_ONLY_ATTRIBUTES)))
        with xr.open_dataset(self.path, engine="zqx") as ours, xr.open_dataset(exported) as theirs, \
                zqxread.ModelFile(self.path) as model:
            self.assertTrue(ours.drop_vars("time").equals(theirs.drop_vars("time")))
            for name in ("units", "calendar"):
                self.assertEqual(ours["time"].encoding[name], theirs["time"].encoding[name])
            # The engine's times are ModelFile.times(); xarray's decoding of the
            # netCDF days cuts to the nanosecond below, so whole hours may show
            # 1 ns early there.
            np.testing.assert_array_equal(ours["time"].values, model.times().astype("datetime64[ns]"))
            lag = (ours["time"].values - theirs["time"].values).astype(np.int64)
            self.assertTrue(set(lag.tolist()) <= {0, 1}, lag)
            # Written back to netCDF, the engine's times are the same days, to well under a millisecond.
            written = os.path.join(self.dir.name, "written.nc")
            ours.to_netcdf(written)
            with xr.open_dataset(written, decode_times=False) as back, \
                    xr.open_dataset(exported, decode_times=False) as raw:
                np.testing.assert_allclose(back["time"].values, raw["time"].values, rtol=0, atol=1e-12)

    def test_unset_reference_date_gives_day_numbers(self):
        path = os.path.join(self.dir.name, "undated.zqx")
        write_model(path, 2, 1, 3, names=["x"], reference=None, step_days=0.5)
        with xr.open_dataset(path, engine="zqx") as dataset:
            self.assertEqual(dataset["time"].dtype, np.float64)
            np.testing.assert_array_equal(dataset["time"].values, [0.5, 1.0, 1.5])
            self.assertEqual(dataset["time"].attrs["units"], "day")

    def test_lazy_indexing_agrees_with_numpy(self):
        every = self.every[:, 6, :]  # "salt": (time, segment)
        keys = [
            (slice(None), slice(None)), (3, 2), (-1, -2), (slice(1, 8, 3), slice(None, None, 2)),
            ([4, 0, 0, 8], slice(2, 5)), (slice(None), [5, 1, 3]), (np.array([2, 1]), 0),
            (slice(9, 9), slice(None)),
        ]
        with xr.open_dataset(self.path, engine="zqx") as dataset:
            salt = dataset["salt"]
            for key in keys:
                with self.subTest(key=key):
                    got = salt[key].values
                    expected = every[key[0]][:, key[1]] if not np.isscalar(key[0]) else every[key[0]][key[1]]
                    np.testing.assert_array_equal(got, expected)
            # Vectorised (pointwise) indexing is decomposed into reads by xarray.
            points = salt.isel(time=xr.DataArray([0, 8, 3], dims="p"), segment=xr.DataArray([5, 0, 2], dims="p"))
            np.testing.assert_array_equal(points.values, every[[0, 8, 3], [5, 0, 2]])
            np.testing.assert_array_equal(salt.sel(segment=[2, 6], time=np.datetime64("2001-02-03T03:00")).values, every[2, [1, 5]])

    def test_chunks_give_dask_arrays_and_mfdataset_combines_runs(self):
        import dask.array

        with xr.open_dataset(self.path, engine="zqx", chunks={"time": 4}) as dataset:
            self.assertIsInstance(dataset["salt"].data, dask.array.Array)
            self.assertEqual(dataset["salt"].chunks, ((4, 4, 1), (6,)))
            np.testing.assert_allclose(dataset["salt"].mean("time").values, self.every[:, 6, :].mean(axis=0), rtol=1e-6)
        second = os.path.join(self.dir.name, "second.zqx")
        write_model(second, 6, len(NAMES), 9, names=NAMES, descriptions=DESCRIPTIONS)
        with xr.open_mfdataset([self.path, second], engine="zqx", combine="nested", concat_dim="run",
                               parallel=True) as runs:
            self.assertEqual(runs["salt"].dims, ("run", "time", "segment"))
            np.testing.assert_array_equal(runs["salt"].isel(run=1).values, self.every[:, 6, :])

    def test_an_open_model_file_and_to_xarray(self):
        with zqxread.ModelFile(self.path) as model:
            with xr.open_dataset(model, engine="zqx", drop_variables=["salt"]) as dataset:
                self.assertNotIn("salt", dataset)
            self.assertFalse(model.closed)  # the dataset leaves a file it was given open
            loaded = model.to_xarray()
            with xr.open_dataset(self.path, engine="zqx") as lazy:
                self.assertTrue(loaded.identical(lazy))


class EngineEdgesTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.dir.cleanup()

    def test_times_are_the_model_times_for_every_reference_date(self):
        # (reference date, step length in days): before and across 1582, and
        # before and after the years datetime64[ns] holds.
        cases = [((1500, 1, 1), 365.0), ((1582, 10, 1), 1.0), ((1582, 10, 10), 0.25), ((1, 1, 1), 366.0),
                 ((1677, 9, 1), 10.0), ((1900, 2, 28), 1 / 24), ((2001, 2, 3), 7 / 24), ((2262, 4, 1), 5.0)]
        for reference, step_days in cases:
            with self.subTest(reference=reference, step_days=step_days):
                path = os.path.join(self.dir.name, "dated.zqx")
                write_model(path, 2, 1, 30, names=["x"], reference=reference + (0, 0, 0), step_days=step_days)
                with zqxread.ModelFile(path) as model, xr.open_dataset(path, engine="zqx") as dataset:
                    expected = np.datetime_as_string(model.times(), unit="ms").tolist()
                    times = dataset["time"].values
                    if times.dtype.kind == "M":
                        got = np.datetime_as_string(times.astype("datetime64[ms]"), unit="ms").tolist()
                        np.testing.assert_array_equal(times, model.times().astype("datetime64[ns]"))
                    else:  # cftime dates, beyond datetime64[ns]
                        self.assertEqual(dataset["time"].encoding["calendar"], "proleptic_gregorian")
                        got = [f"{t.year:04d}-{t.month:02d}-{t.day:02d}T{t.hour:02d}:{t.minute:02d}:{t.second:02d}"
                               f".{t.microsecond // 1000:03d}" for t in times]
                    self.assertEqual(got, expected)
                    self.assertEqual(dataset["time"].encoding["calendar"], "proleptic_gregorian")
                if reference == (1500, 1, 1):  # day 365 of 1500 is 1501-01-01, as zqx info and the export give it
                    self.assertEqual(got[0], "1501-01-01T00:00:00.000")

    def test_backward_slices_read_the_right_rows(self):
        path = os.path.join(self.dir.name, "long.zqx")
        every = write_model(path, 10, 1, 8100, names=["x"])[:, 0, :]
        keys = [dict(time=slice(8000, 100, -7)), dict(segment=slice(None, None, -3)),
                dict(time=slice(None, None, -1), segment=slice(8, 0, -2)), dict(time=slice(50, None, -13), segment=[3, 1, 1]),
                dict(time=slice(-1, -40, -5), segment=-2), dict(time=7, segment=slice(9, None, -4)),
                dict(time=slice(10, 20, -1))]
        with xr.open_dataset(path, engine="zqx") as dataset:
            for key in keys:
                with self.subTest(key=key):
                    expected = every[key.get("time", slice(None))]
                    expected = expected[..., key.get("segment", slice(None))]
                    np.testing.assert_array_equal(dataset["x"].isel(**key).values, expected)
        self.assertEqual(len(dataset["x"].isel(time=slice(8000, 100, -7))), 1129)

    def test_arrays_and_copies_read_after_the_dataset_is_closed(self):
        path = os.path.join(self.dir.name, "run.zqx")
        every = write_model(path, 4, 2, 6, names=["a", "b"])
        with xr.open_dataset(path, engine="zqx") as dataset:
            taken = dataset["b"]
            deep = dataset.copy(deep=True)
            copied = copy.deepcopy(dataset)
        after = []
        with xr.open_dataset(path, engine="zqx") as dataset:
            pass
        after = [dataset.copy(deep=True), copy.deepcopy(dataset), dataset]
        for made in [taken.to_dataset(), deep, copied] + after:
            np.testing.assert_array_equal(made["b"].values, every[:, 1, :])
        # Still checked to be the file the dataset was opened on.
        with xr.open_dataset(path, engine="zqx") as dataset:
            pass
        write_model(os.path.join(self.dir.name, "other.zqx"), 4, 2, 6, names=["a", "b"], offset=1.0)
        os.replace(os.path.join(self.dir.name, "other.zqx"), path)
        with self.assertRaisesRegex(zqxread.ZqxError, "replaced"):
            dataset["a"].values
        # A ModelFile the caller gave and closed stays closed.
        model = zqxread.ModelFile(path)
        given = xr.open_dataset(model, engine="zqx")
        model.close()
        with self.assertRaisesRegex(ValueError, "closed"):
            given["a"].values

    def test_hostile_headers_are_refused_at_once(self):
        import struct
        import tracemalloc

        cases = [("variables", (1, 30_000_000, 0)), ("steps", (0, 0, 200_000_000)), ("segments", (200_000_000, 0, 1)),
                 ("steps", (1, 1, 60_000_000))]
        for what, (segments, variables, steps) in cases:
            with self.subTest(segments=segments, variables=variables, steps=steps):
                path = os.path.join(self.dir.name, "hostile.zqx")
                header = bytearray(128)
                header[0:8] = b"\x89ZQX\r\n\x1a\n"
                struct.pack_into("<IIiii6i", header, 8, 1, 128, segments, variables, steps, 2001, 1, 1, 0, 0, 0)
                with open(path, "wb") as file:
                    file.write(header)
                    # A sparse file as long as the counts need: valid, and nearly empty on disk.
                    file.truncate(128 + 60 * variables + steps * (8 + 4 * variables * segments))
                tracemalloc.start()
                started = time.perf_counter()
                with self.assertRaisesRegex(zqxread.ZqxError, f"declares {max(segments, variables, steps)} {what}"):
                    xr.open_dataset(path, engine="zqx")
                elapsed = time.perf_counter() - started
                peak = tracemalloc.get_traced_memory()[1]
                tracemalloc.stop()
                self.assertLess(elapsed, 0.5)
                self.assertLess(peak, 100 * 2**20)
                os.remove(path)


def _without(dataset, names):
    copy = dataset.copy()
    for name in names:
        copy.attrs.pop(name, None)
    return copy


if __name__ == "__main__":
    if len(sys.argv) > 2 and sys.argv[1] == "--zqx":
        ZQX = sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=1)
