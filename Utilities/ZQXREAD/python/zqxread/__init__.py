# SPDX-License-Identifier: MIT
"""Read and write ZQX model-output files from Python, through libzqxread.

    import xarray as xr
    dataset = xr.open_dataset("model.zqx", engine="zqx", chunks={"time": 730})

    import zqxread
    with zqxread.ModelFile("model.zqx") as model:
        values = model.read("oxygen", segments=[1, 5, 9], time=("2024-01-01", "2024-01-31"))

ModelFile numbers variables, segments and steps from 1, as the file and the
control file do, and its slices include both ends, as xarray's .sel does;
xarray's .isel on a dataset counts from 0 and leaves out the stop.
"""

from ._library import ZqxError, lib_version as _lib_version
from ._version import __version__
from .model_file import ModelFile
from .model_writer import ModelWriter
from .outputs import read_series_csv, read_summary, read_zone_csv

__all__ = ["__version__", "ModelFile", "ModelWriter", "ZqxError", "version", "read_series_csv", "read_zone_csv", "read_summary"]


def version():
    """The version of the loaded libzqxread."""
    return _lib_version().decode()
