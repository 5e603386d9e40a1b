# SPDX-License-Identifier: MIT
"""ModelFile and engine datasets shared: copies and unpickled files are handles
of their own, a closed file raises ValueError, never crashes, and both travel
to multiprocessing spawn workers and to a dask.distributed cluster of worker
processes, where 8 files give the same monthly zone means as a plain loop."""

import copy
import multiprocessing
import os
import pickle
import shutil
import sys
import tempfile
import threading
import unittest

import numpy as np

import zqxread
from zqx_test_files import dataset_total, write_model


def total_of(model):
    return float(model.read(1).sum(dtype=np.float64))


class SharingTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.path = os.path.join(self.dir.name, "m.zqx")
        self.every = write_model(self.path, 5, 2, 6, names=["oxygen", "salinity"])
        self.total = float(self.every[:, 0, :].sum(dtype=np.float64))

    def tearDown(self):
        self.dir.cleanup()

    def test_copies_and_unpickled_files_are_handles_of_their_own(self):
        with zqxread.ModelFile(self.path) as model:
            for make in (copy.copy, copy.deepcopy, lambda m: pickle.loads(pickle.dumps(m))):
                other = make(model)
                self.assertIsNot(other, model)
                self.assertEqual(total_of(other), self.total)
                other.close()
                del other
                self.assertEqual(total_of(model), self.total)
            other = copy.copy(model)
            model.close()
            self.assertEqual(total_of(other), self.total)
            other.close()

    def test_an_unpickled_file_refuses_a_file_that_changed_at_its_first_read(self):
        with zqxread.ModelFile(self.path) as model:
            state = pickle.dumps(model)
        replacement = os.path.join(self.dir.name, "other.zqx")
        write_model(replacement, 5, 2, 7, names=["oxygen", "salinity"])
        os.replace(replacement, self.path)
        unpickled = pickle.loads(state)  # no I/O yet: a cluster's worker unpickles tasks in its message decoding
        self.assertEqual(unpickled.step_count, 6)
        with self.assertRaisesRegex(zqxread.ZqxError, "no longer the one.*replaced"):
            unpickled.read(1)

    def test_a_closed_file_raises_value_error(self):
        model = zqxread.ModelFile(self.path)
        model.close()
        model.close()
        calls = [lambda: model.read(1), lambda: model.read_step(1), lambda: model.step_times(),
                 lambda: model.times(), lambda: model.verify_unchanged(), lambda: model.names,
                 lambda: model.variable_name(1), lambda: pickle.dumps(model), lambda: copy.copy(model),
                 lambda: model.to_xarray()]
        for call in calls:
            with self.assertRaisesRegex(ValueError, "closed"):
                call()

    def test_close_waits_for_reads_under_way(self):
        model = zqxread.ModelFile(self.path)
        outcomes = []

        def work():
            try:
                for _ in range(2000):
                    model.read(2)
                outcomes.append("done")
            except ValueError:
                outcomes.append("closed")

        threads = [threading.Thread(target=work) for _ in range(3)]
        for thread in threads:
            thread.start()
        model.close()
        for thread in threads:
            thread.join()
        self.assertEqual(len(outcomes), 3)

    def test_spawned_processes_get_files_and_datasets(self):
        import xarray as xr

        context = multiprocessing.get_context("spawn")
        with zqxread.ModelFile(self.path) as model, xr.open_dataset(self.path, engine="zqx") as dataset:
            with context.Pool(2) as pool:
                self.assertEqual(pool.map(total_of, [model, model]), [self.total] * 2)
                self.assertEqual(pool.map(dataset_total, [dataset, dataset.chunk({"time": 2})]), [self.total] * 2)


def zone_means_by_loop(paths, zones):
    """Monthly means of each zone's mean over its segments, per file, by plain reads."""
    import pandas as pd

    result = []
    for path in paths:
        with zqxread.ModelFile(path) as model:
            months = pd.DatetimeIndex(model.times()).to_period("M")
            values = model.read("oxygen")
            frame = pd.DataFrame({z: values[:, np.array(segs) - 1].mean(axis=1) for z, segs in zones.items()},
                                 index=months)
            result.append(frame.groupby(level=0).mean().to_numpy())
    return np.stack(result)


class ClusterTest(unittest.TestCase):
    def test_a_local_cluster_reads_eight_files(self):
        import xarray as xr
        from dask.distributed import Client, LocalCluster

        with tempfile.TemporaryDirectory() as work:
            paths = []
            for run in range(8):
                path = os.path.join(work, f"run{run}.zqx")
                # Daily steps from 3 February over three months, each run a few days apart.
                write_model(path, 6, 2, 70, names=["oxygen", "salinity"], step_days=1.0)
                paths.append(path)
            zones = {1: [1, 2], 2: [3, 4, 6]}
            expected = zone_means_by_loop(paths, zones)
            with LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None) as cluster, \
                    Client(cluster) as client:
                with zqxread.ModelFile(paths[0]) as model:
                    self.assertEqual(client.submit(total_of, model).result(), total_of(model))
                dataset = xr.open_mfdataset(paths, engine="zqx", combine="nested", concat_dim="run", parallel=True,
                                            chunks={"time": 30})
                zone = xr.DataArray(np.zeros(6, dtype=np.int32), dims="segment", coords={"segment": dataset.segment})
                for number, segments in zones.items():
                    zone[np.array(segments) - 1] = number
                oxygen = dataset["oxygen"].where(zone > 0, drop=True)
                means = oxygen.groupby(zone.where(zone > 0, drop=True).rename("zone")).mean("segment")
                monthly = means.resample(time="MS").mean().compute()
                dataset.close()
            np.testing.assert_allclose(monthly.transpose("run", "time", "zone").to_numpy(), expected, rtol=1e-6)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=1)
