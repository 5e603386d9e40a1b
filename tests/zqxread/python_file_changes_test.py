# SPDX-License-Identifier: MIT
"""A model file that changes under its readers: grown by appended steps it
goes on serving the steps it had; cut, removed, replaced by a rename or
overwritten in place it raises ZqxError naming what changed, never another
file's numbers. Each change is tried on an open file, on copies and unpickled
files, in fork and spawn pools, and (ClusterTest) on a dask.distributed
cluster of two worker processes, where every case ends within seconds with
the exception on the client or the right numbers."""

import copy
import multiprocessing
import os
import pickle
import shutil
import sys
import tempfile
import time
import unittest

import numpy as np

import zqxread
from zqx_test_files import dataset_total, values, write_model

SEGMENTS, VARIABLES, STEPS = 5, 2, 12
NAMES = ["oxygen", "salinity"]


def write_other_run(path):
    """A file of the same counts, names and times as write_model's, other values."""
    every = values(np.arange(1, VARIABLES + 1), np.arange(1, SEGMENTS + 1), np.arange(1, STEPS + 1))
    with zqxread.ModelWriter(path, SEGMENTS, VARIABLES) as writer:
        writer.set_reference_date(2001, 2, 3, 4, 5, 6)
        for number, name in enumerate(NAMES, start=1):
            writer.set_variable(number, name)
        for t in range(STEPS):
            writer.append_step((t + 1) / 24, every[t] + 1000)


def grow(path, work):
    with zqxread.ModelWriter(path, SEGMENTS, VARIABLES, append=True) as writer:
        for t in range(3):
            writer.append_step((STEPS + t + 1) / 24, np.full((VARIABLES, SEGMENTS), 1e6, dtype=np.float32))


def cut(path, work):
    os.truncate(path, os.path.getsize(path) - 100)


def remove(path, work):
    os.remove(path)


def replace_by_rename(path, work):
    other = os.path.join(work, "other.zqx")
    write_other_run(other)
    os.replace(other, path)


def copy_over(path, work):
    """What `cp other.zqx run.zqx` does: the same file, its bytes rewritten."""
    other = os.path.join(work, "other.zqx")
    write_other_run(other)
    with open(other, "rb") as source, open(path, "r+b") as target:
        shutil.copyfileobj(source, target)


def copy_over_with_a_larger_run(path, work):
    """`cp` of a run of more segments and steps: the same file, grown, its header another's."""
    other = os.path.join(work, "other.zqx")
    write_model(other, SEGMENTS + 2, VARIABLES, STEPS + 4, names=NAMES)
    with open(other, "rb") as source, open(path, "r+b") as target:
        shutil.copyfileobj(source, target)


def rewrite_one_step(path, work):
    """One value of step 6, one of the steps sampled at the open, written again in place, the size kept."""
    header, entry, record = 128, 60, 8 + 4 * VARIABLES * SEGMENTS
    time.sleep(0.01)  # a modification time of its own, on file systems of coarse times
    with open(path, "r+b") as file:
        file.seek(header + entry * VARIABLES + 5 * record + 8 + 4 * 3)
        file.write(np.float32(-1).tobytes())


# Each change, and the message (a pattern) of a copy's first read after it;
# None where a copy still reads the steps the file had.
CHANGES = [
    ("grows", grow, None),
    ("is cut", cut, "cut from"),
    ("is removed", remove, "removed"),
    ("is replaced by a rename", replace_by_rename, "replaced"),
    ("is copied over", copy_over, "rewritten"),
    ("has a step rewritten", rewrite_one_step, "rewritten"),
    ("is copied over by a larger run", copy_over_with_a_larger_run, "header changed"),
]
# What an open file's next read gives: an open file that was removed still holds its steps.
OPEN_FILE_MESSAGES = {"is cut": "shorter", "is removed": None, "is replaced by a rename": "replaced",
                      "is copied over": "replaced|rewritten", "has a step rewritten": "rewritten",
                      "is copied over by a larger run": "replaced"}


def oxygen_total(model):
    return float(model.read("oxygen").sum(dtype=np.float64))


class FileChangesTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.path = os.path.join(self.dir.name, "run.zqx")

    def tearDown(self):
        self.dir.cleanup()

    def fresh(self):
        every = write_model(self.path, SEGMENTS, VARIABLES, STEPS, names=NAMES)
        return float(every[:, 0, :].sum(dtype=np.float64))

    def expect(self, pattern, total, read):
        if pattern is None:
            self.assertEqual(read(), total)
        else:
            with self.assertRaisesRegex(zqxread.ZqxError, f"{os.path.basename(self.path)}.*({pattern})"):
                read()

    def test_an_open_file_copies_and_pickles(self):
        makes = {"copy": copy.copy, "deep copy": copy.deepcopy, "pickle": lambda m: pickle.loads(pickle.dumps(m))}
        for name, change, pattern in CHANGES:
            for how, make in makes.items():
                with self.subTest(change=name, copy=how):
                    total = self.fresh()
                    with zqxread.ModelFile(self.path) as model:
                        made = make(model)  # made before the change, opened at its first read after it
                        change(self.path, self.dir.name)
                        self.expect(pattern, total, lambda: oxygen_total(made))
                        self.expect(pattern, total, lambda: oxygen_total(make(model)))
                        self.expect(OPEN_FILE_MESSAGES.get(name), total, lambda: oxygen_total(model))
                        if pattern is None:
                            self.assertEqual(made.step_count, STEPS)
                            self.assertEqual(made.read(1, steps=STEPS).tolist(), model.read(1, steps=STEPS).tolist())
                        made.close()

    def test_a_read_under_way_never_mixes_two_files(self):
        # Reads of one step at a time while the file is copied over: every read
        # that returns gives the first file's values, the rest raise.
        every = write_model(self.path, SEGMENTS, VARIABLES, STEPS, names=NAMES)
        with zqxread.ModelFile(self.path) as model:
            results = []
            for step in range(1, STEPS + 1):
                if step == 6:
                    copy_over(self.path, self.dir.name)
                try:
                    results.append(model.read(1, steps=step))
                except zqxread.ZqxError:
                    results.append(None)
        self.assertEqual([r is None for r in results], [False] * 5 + [True] * 7)
        for step, values in enumerate(results[:5], start=1):
            np.testing.assert_array_equal(values, every[step - 1, 0, :])

    def test_a_writer_that_goes_on_or_ends_leaves_readers_reading(self):
        every = write_model(self.path, SEGMENTS, VARIABLES, STEPS, names=NAMES)
        writer = zqxread.ModelWriter(self.path, SEGMENTS, VARIABLES, append=True)
        with zqxread.ModelFile(self.path) as model:
            made = copy.copy(model)
            for t in range(2):
                time.sleep(0.01)
                writer.append_step((STEPS + t + 1) / 24, every[t])
                writer.flush()
                np.testing.assert_array_equal(model.read(2), every[:, 1, :])
            time.sleep(0.01)
            writer.close()  # rewrites the header's step count and times in place
            for reader in (model, made, pickle.loads(pickle.dumps(model))):
                np.testing.assert_array_equal(reader.read(2), every[:, 1, :])
                self.assertEqual(reader.step_count, STEPS)
            made.close()
        with zqxread.ModelFile(self.path) as model:
            self.assertEqual(model.step_count, STEPS + 2)

    def test_fork_and_spawn_pools(self):
        import xarray as xr

        for method in ("fork", "spawn"):
            with multiprocessing.get_context(method).Pool(2) as pool:
                for name, change, pattern in CHANGES:
                    with self.subTest(method=method, change=name):
                        total = self.fresh()
                        with zqxread.ModelFile(self.path) as model, \
                                xr.open_dataset(self.path, engine="zqx", chunks={"time": 5}) as dataset:
                            change(self.path, self.dir.name)
                            self.expect(pattern, total, lambda: pool.apply(oxygen_total, (model,)))
                            self.expect(pattern, total, lambda: pool.apply(dataset_total, (dataset,)))


class IdentityRuleTest(unittest.TestCase):
    def test_what_a_copy_compares(self):
        from zqxread._identity import FileIdentity, differences

        header = bytes(range(128))
        grown_header = header[:24] + bytes(4) + header[28:56] + bytes(16) + header[72:]
        then = FileIdentity("node1", 64769, 1234, 5000, 10, 12, header, b"sampled")
        cases = [
            (dict(), None),
            (dict(size=5800, modified=11, header=grown_header), None),  # appended steps, new count and end time
            (dict(host="node2", device=51), None),  # a shared file seen from another machine
            (dict(device=51), "replaced"),
            (dict(inode=99), "replaced"),
            (dict(size=4900), "cut from 5000 to 4900"),
            (dict(size=5800, header=header[:16] + bytes(4) + header[20:]), "header"),
            (dict(fingerprint=b"other"), "sampled steps"),
            (dict(modified=11), None),  # a writer that ends rewrites the header's times
        ]
        for change, pattern in cases:
            with self.subTest(change=change):
                found = differences(then, then._replace(**change), then.step_count)
                if pattern is None:
                    self.assertIsNone(found)
                else:
                    self.assertRegex(found, pattern)
        self.assertRegex(differences(then, then, then.step_count - 1), "holds 11 steps where it held 12")


class ClusterTest(unittest.TestCase):
    def test_a_local_cluster_of_two_workers(self):
        import xarray as xr
        from dask.distributed import Client, LocalCluster

        with tempfile.TemporaryDirectory() as work, \
                LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None) as cluster, \
                Client(cluster) as client:
            for name, change, pattern in CHANGES:
                with self.subTest(change=name):
                    path = os.path.join(work, "run.zqx")
                    every = write_model(path, SEGMENTS, VARIABLES, STEPS, names=NAMES)
                    dataset = xr.open_dataset(path, engine="zqx", chunks={"time": 5})
                    change(path, work)
                    started = time.monotonic()
                    future = client.compute(dataset["oxygen"].mean())
                    if pattern is None:
                        self.assertAlmostEqual(float(future.result(timeout=30)), float(every[:, 0, :].mean()),
                                               places=3)
                    else:
                        with self.assertRaisesRegex(zqxread.ZqxError, pattern):
                            future.result(timeout=30)
                    self.assertLess(time.monotonic() - started, 20)
                    self.assertEqual(len(client.scheduler_info()["workers"]), 2)
                    dataset.close()
                    if os.path.exists(path):
                        os.remove(path)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=1)
