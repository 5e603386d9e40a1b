# SPDX-License-Identifier: MIT
"""The xarray engine "zqx": the dataset equals the netCDF export of the same
file (when zqx was built with netCDF), lazy indexing in every form gives
numpy's values, chunks give dask arrays, open_mfdataset combines runs.
Usage: python_engine_test.py [--zqx PATH_TO_ZQX]"""

import os
import subprocess
import sys
import tempfile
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


def _without(dataset, names):
    copy = dataset.copy()
    for name in names:
        copy.attrs.pop(name, None)
    return copy


if __name__ == "__main__":
    if len(sys.argv) > 2 and sys.argv[1] == "--zqx":
        ZQX = sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=1)
