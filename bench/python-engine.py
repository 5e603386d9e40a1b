#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# The xarray engine on a large file: the open's time and resident memory, then
# the time mean of every variable at every segment through dask chunks under
# an address-space limit, checked against numpy on a memory map of the file.
# Usage: PYTHONPATH=build/python python3 bench/python-engine.py FILE.zqx [LIMIT_GIB]
# With --netcdf FILE.nc (the file's `zqx export --netcdf`), the same mean
# through the engine with its checks that the file is unchanged, without them,
# and through netCDF4 on the export, in turn, REPEAT times (default 2); each
# its time and peak resident memory, the means compared bit for bit.
import json
import os
import subprocess
import sys
import time

HEADER, ENTRY = 128, 60


def resident_mb():
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024


def reference_means(path, out):
    """float64 time means (variables, segments) from a memory map, a block of steps at a time."""
    import numpy as np

    with open(path, "rb") as file:
        header = file.read(HEADER)
    segments, variables, steps = (int.from_bytes(header[o:o + 4], "little") for o in (16, 20, 24))
    record = np.dtype([("time", "<f8"), ("values", "<f4", (variables, segments))])
    data = np.memmap(path, dtype=record, mode="r", offset=HEADER + ENTRY * variables, shape=(steps,))
    total = np.zeros((variables, segments))
    for first in range(0, steps, 730):
        total += data["values"][first:first + 730].sum(axis=0, dtype=np.float64)
    np.save(out, total / steps)


def engine(path, limit_gib, out, route="zqx"):
    import resource

    if limit_gib > 0:
        limit = int(limit_gib * 2**30)
        resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
    started = time.perf_counter()
    import numpy as np
    import xarray as xr
    import dask
    import dask.array  # noqa: F401 (its import, 94 MB with Debian's dask, is not the open's)

    if route == "zqx-unchecked":
        # Measures what the check after every read costs; never done outside this bench.
        import zqxread.model_file

        zqxread.model_file.ModelFile._check = lambda self, handle: None
    imported = time.perf_counter()
    before = resident_mb()
    engine_name = "netcdf4" if route == "netcdf4" else "zqx"
    dataset = xr.open_dataset(path, engine=engine_name, chunks={"time": 730})
    opened = time.perf_counter()
    after_open = resident_mb()
    with dask.config.set(scheduler="threads", num_workers=2):
        means = dataset.astype("float64").mean("time").compute()
    computed = time.perf_counter()
    stacked = np.stack([means[name].values for name in dataset.data_vars])
    np.save(out, stacked)
    print(json.dumps({"route": route, "import_s": round(imported - started, 2), "rss_before_open_mb": round(before, 1),
                      "open_s": round(opened - imported, 3), "rss_after_open_mb": round(after_open, 1),
                      "mean_s": round(computed - opened, 1),
                      "peak_rss_mb": round(resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024, 1),
                      "limit_gib": limit_gib}))


if __name__ == "__main__":
    if sys.argv[1] == "--engine":
        engine(sys.argv[2], float(sys.argv[3]), sys.argv[4], *sys.argv[5:6])
    elif len(sys.argv) > 3 and sys.argv[2] == "--netcdf":
        import numpy as np

        path, exported = sys.argv[1], sys.argv[3]
        work = os.environ.get("TMPDIR", "/tmp")
        outputs = {}
        for _ in range(int(os.environ.get("REPEAT", "2"))):
            for route, source in (("zqx", path), ("zqx-unchecked", path), ("netcdf4", exported)):
                outputs[route] = os.path.join(work, f"{route}-means.npy")
                # No address-space limit: netCDF4's HDF5 maps more than it uses.
                subprocess.run([sys.executable, __file__, "--engine", source, "0", outputs[route], route], check=True)
        means = {route: np.load(out) for route, out in outputs.items()}
        print("engine and netCDF4 means equal bit for bit:", np.array_equal(means["zqx"], means["netcdf4"]),
              "; checked and unchecked equal:", np.array_equal(means["zqx"], means["zqx-unchecked"]))
    elif sys.argv[1] == "--reference":
        reference_means(sys.argv[2], sys.argv[3])
    else:
        import numpy as np

        path, limit = sys.argv[1], float(sys.argv[2]) if len(sys.argv) > 2 else 1.5
        work = os.environ.get("TMPDIR", "/tmp")
        ours, theirs = os.path.join(work, "engine-means.npy"), os.path.join(work, "memmap-means.npy")
        subprocess.run([sys.executable, __file__, "--engine", path, str(limit), ours], check=True)
        subprocess.run([sys.executable, __file__, "--reference", path, theirs], check=True)
        a, b = np.load(ours), np.load(theirs)
        print(f"means of {a.shape[0]} variables x {a.shape[1]} segments; largest relative difference from the "
              f"memory map: {float(np.max(np.abs(a - b) / np.maximum(np.abs(b), 1e-30))):.2e}")
        np.testing.assert_allclose(a, b, rtol=1e-12)
