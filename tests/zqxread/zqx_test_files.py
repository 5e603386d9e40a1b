# SPDX-License-Identifier: MIT
"""Small model files for the Python tests: every value tells its variable, segment and step."""

import numpy as np

import zqxread


def value(v, s, t):
    return np.float32(v * 10000 + s * 10 + t % 10 + 0.25)


def values(variables, segments, steps):
    """The file's values as an array (steps, variables, segments), 1-based numbers in, float32 out."""
    v, s, t = np.meshgrid(variables, segments, steps, indexing="ij")
    return (v * 10000 + s * 10 + t % 10 + 0.25).astype(np.float32).transpose(2, 0, 1)


def write_model(path, segments, variables, steps, names=(), descriptions=(), reference=(2001, 2, 3, 4, 5, 6),
                step_days=1 / 24, offset=0.0):
    """A file whose step t lies at t * step_days (+ offset) days; reference=None leaves the date unset."""
    every = values(np.arange(1, variables + 1), np.arange(1, segments + 1), np.arange(1, steps + 1))
    with zqxread.ModelWriter(path, segments, variables) as writer:
        if reference is not None:
            writer.set_reference_date(*reference)
        for number, name in enumerate(names, start=1):
            description = descriptions[number - 1] if number <= len(descriptions) else ""
            writer.set_variable(number, name, description)
        for t in range(steps):
            writer.append_step(offset + (t + 1) * step_days, every[t])
    return every


def dataset_total(dataset):
    """The sum of a dataset's "oxygen" variable, in double precision: a worker process's reading of it."""
    return float(dataset["oxygen"].sum(dtype=np.float64))
