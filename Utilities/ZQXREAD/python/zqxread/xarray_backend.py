# SPDX-License-Identifier: MIT
"""The xarray engine "zqx": xr.open_dataset("run.zqx", engine="zqx") gives the
dataset `zqx export --netcdf` would write, with lazy variables whose indexing
becomes the library's block reads; chunks={...} makes them dask arrays."""

import os

import numpy as np
from xarray import Variable
from xarray.backends import BackendArray, BackendEntrypoint
from xarray.backends.common import AbstractDataStore
from xarray.backends.store import StoreBackendEntrypoint
from xarray.core import indexing
from xarray.core.utils import FrozenDict

from . import layout
from .model_file import ModelFile


def _numbers(key, count):
    """1-based numbers of an outer-indexing key of one dimension, and whether it drops the dimension."""
    if isinstance(key, (int, np.integer)):
        position = int(key) + count if key < 0 else int(key)
        return np.array([position + 1], dtype=np.int64), True
    if isinstance(key, slice):
        return np.arange(*key.indices(count), dtype=np.int64) + 1, False
    positions = np.asarray(key, dtype=np.int64).reshape(-1)
    return np.where(positions < 0, positions + count, positions) + 1, False


class ZqxArray(BackendArray):
    """One variable over (time, segment), read when indexed. It pickles with its
    ModelFile, which reopens the file by path wherever it is unpickled."""

    def __init__(self, model, number):
        self.model = model
        self.number = number
        self.shape = (model.step_count, model.segment_count)
        self.dtype = np.dtype(np.float32)

    def __getitem__(self, key):
        return indexing.explicit_indexing_adapter(key, self.shape, indexing.IndexingSupport.OUTER, self._read)

    def _read(self, key):
        steps, drop_steps = _numbers(key[0], self.shape[0])
        segments, drop_segments = _numbers(key[1], self.shape[1])
        values = self.model._read_numbers(np.array([self.number]), segments, steps)[:, 0, :]
        return values[(0 if drop_steps else slice(None), 0 if drop_segments else slice(None))]


class ZqxDataStore(AbstractDataStore):
    """The variables and attributes of one model file, before CF decoding."""

    def __init__(self, model, path_text, owns_file):
        self.model = model
        self.path_text = path_text
        self.owns_file = owns_file

    def get_variables(self):
        model = self.model
        variables = {}
        days = model.step_times()
        variables["time"] = Variable(("time",), days, layout.time_attributes(model.reference_date))
        variables["segment"] = Variable(("segment",), np.arange(1, model.segment_count + 1, dtype=layout.SEGMENT_DTYPE),
                                        dict(layout.SEGMENT_ATTRIBUTES))
        names, descriptions = model.names, model.descriptions
        for index, name in enumerate(layout.dataset_names(names), start=1):
            data = indexing.LazilyIndexedArray(ZqxArray(model, index))
            attrs = layout.variable_attributes(names[index - 1], descriptions[index - 1], index)
            variables[name] = Variable(("time", "segment"), data, attrs)
        return FrozenDict(variables)

    def get_attrs(self):
        return FrozenDict(layout.global_attributes(self.model, self.path_text))

    def get_dimensions(self):
        return FrozenDict(time=self.model.step_count, segment=self.model.segment_count)

    def get_encoding(self):
        return {"unlimited_dims": {"time"}}

    def close(self):
        if self.owns_file:
            self.model.close()


def dataset_of(model, owns_file, drop_variables=None, **decoding):
    """The decoded, lazy dataset of an open ModelFile."""
    store = ZqxDataStore(model, os.fsdecode(model.path), owns_file)
    return StoreBackendEntrypoint().open_dataset(store, drop_variables=drop_variables, **decoding)


class ZqxBackendEntrypoint(BackendEntrypoint):
    """xr.open_dataset(path, engine="zqx"): a path to a ZQX file or an open zqxread.ModelFile
    (left open when the dataset is closed)."""

    description = "ZQX model-output files through libzqxread"
    open_dataset_parameters = ("filename_or_obj", "drop_variables", "mask_and_scale", "decode_times",
                               "decode_timedelta", "use_cftime", "concat_characters", "decode_coords")

    def open_dataset(self, filename_or_obj, *, drop_variables=None, mask_and_scale=True, decode_times=True,
                     decode_timedelta=None, use_cftime=None, concat_characters=True, decode_coords=True):
        decoding = dict(mask_and_scale=mask_and_scale, decode_times=decode_times, decode_timedelta=decode_timedelta,
                        use_cftime=use_cftime, concat_characters=concat_characters, decode_coords=decode_coords)
        if isinstance(filename_or_obj, ModelFile):
            return dataset_of(filename_or_obj, False, drop_variables, **decoding)
        model = ModelFile(filename_or_obj)
        try:
            return dataset_of(model, True, drop_variables, **decoding)
        except BaseException:
            model.close()
            raise

    def guess_can_open(self, filename_or_obj):
        if isinstance(filename_or_obj, ModelFile):
            return True
        try:
            path = os.fspath(filename_or_obj)
        except TypeError:
            return False
        return os.path.splitext(os.fsdecode(path))[1].lower() == ".zqx"
