# SPDX-License-Identifier: MIT
"""The xarray engine "zqx": xr.open_dataset("run.zqx", engine="zqx") gives the
dataset `zqx export --netcdf` would write, with lazy variables whose indexing
becomes the library's block reads; chunks={...} makes them dask arrays."""

import os
import threading

import numpy as np
from xarray import Variable
from xarray.backends import BackendArray, BackendEntrypoint
from xarray.backends.common import AbstractDataStore
from xarray.backends.store import StoreBackendEntrypoint
from xarray.core import indexing
from xarray.core.utils import FrozenDict

from . import layout
from ._library import ZqxError
from .model_file import ModelFile


# The most a dataset of the engine holds: its names, step times and segment
# numbers are read into memory at the open, so a header declaring more (a file
# no model writes, or a damaged one) is refused before anything is read.
MAX_VARIABLES = 100_000
MAX_STEPS = 50_000_000
MAX_SEGMENTS = 100_000_000

# The instants datetime64[ns] holds: 1677-09-22 to 2262-04-11.
_NS_RANGE = (np.datetime64("1677-09-22", "ms"), np.datetime64("2262-04-11", "ms"))


def _refuse_beyond_limits(model):
    for what, count, limit in (("variables", model.variable_count, MAX_VARIABLES),
                               ("steps", model.step_count, MAX_STEPS),
                               ("segments", model.segment_count, MAX_SEGMENTS)):
        if count > limit:
            raise ZqxError(f"{os.fsdecode(model.path)}: the header declares {count} {what}, more than the {limit} "
                           "a dataset of the engine holds; read the file with zqxread.ModelFile")


def _numbers(key, count):
    """1-based numbers of an outer-indexing key of one dimension, and whether it drops the dimension."""
    if isinstance(key, (int, np.integer)):
        position = int(key) + count if key < 0 else int(key)
        return np.array([position + 1], dtype=np.int64), True
    if isinstance(key, slice):
        return np.arange(*key.indices(count), dtype=np.int64) + 1, False
    positions = np.asarray(key, dtype=np.int64).reshape(-1)
    return np.where(positions < 0, positions + count, positions) + 1, False


def _without_backward_slices(key, shape):
    """The key with every slice that steps backwards made the list of its
    positions: the indexing of some xarray versions turns such slices into
    wrong reads, while lists take the outer-indexing path, which is right."""
    parts = key.tuple
    if not any(isinstance(part, slice) and part.step is not None and part.step < 0 for part in parts):
        return key
    return indexing.OuterIndexer(tuple(
        np.arange(*part.indices(size), dtype=np.int64) if isinstance(part, slice) and part.step is not None
        and part.step < 0 else part for part, size in zip(parts, shape)))


class _Source:
    """The ModelFile a dataset's variables read. A dataset opened by path owns
    its file; once the dataset is closed, its arrays and their copies open the
    path again when next read (as netCDF datasets do), checked to be the file
    the dataset was opened on. A ModelFile the caller gave is theirs alone."""

    def __init__(self, model, owned):
        self.model = model
        self.owned = owned
        self._lock = threading.Lock()

    def get(self):
        model = self.model
        if model.closed and self.owned:
            with self._lock:
                if self.model.closed:
                    self.model = ModelFile._later(model.path, model._identity, model._state())
                model = self.model
        return model

    def __reduce__(self):
        model = self.model
        return _Source, (ModelFile._later(model.path, model._identity, model._state()), True)

    def __deepcopy__(self, memo):
        function, arguments = self.__reduce__()
        return function(*arguments)

    __copy__ = __deepcopy__


class ZqxArray(BackendArray):
    """One variable over (time, segment), read when indexed. It pickles with
    its file, which the unpickled copy opens by path at its first read."""

    def __init__(self, source, number, shape):
        self.source = source
        self.number = number
        self.shape = shape
        self.dtype = np.dtype(np.float32)

    def __getitem__(self, key):
        return indexing.explicit_indexing_adapter(_without_backward_slices(key, self.shape), self.shape,
                                                  indexing.IndexingSupport.OUTER, self._read)

    def _read(self, key):
        steps, drop_steps = _numbers(key[0], self.shape[0])
        segments, drop_segments = _numbers(key[1], self.shape[1])
        # Steps in any order are read in increasing order, each once, then put in place.
        wanted, order = np.unique(steps, return_inverse=True)
        values = self.source.get()._read_numbers(np.array([self.number]), segments, wanted)[:, 0, :]
        if len(wanted) != len(steps) or (len(steps) > 1 and np.any(np.diff(steps) < 0)):
            values = values[order]
        return values[(0 if drop_steps else slice(None), 0 if drop_segments else slice(None))]


class ZqxDataStore(AbstractDataStore):
    """The variables and attributes of one model file, before CF decoding; the
    step times already decoded, as ModelFile.times() gives them, when asked for."""

    def __init__(self, model, path_text, owns_file, decode_times=True, use_cftime=None):
        self.model = model
        self.source = _Source(model, owns_file)
        self.path_text = path_text
        self.owns_file = owns_file
        self.decode_times = decode_times
        self.use_cftime = use_cftime

    def _time(self):
        model = self.model
        attributes = layout.time_attributes(model.reference_date)
        days = model.step_times()
        if not self.decode_times or self.use_cftime or model._origin() is None:
            return Variable(("time",), days, attributes)
        moments = model.times()
        if len(moments) and not (_NS_RANGE[0] <= moments.min() and moments.max() < _NS_RANGE[1]):
            # Beyond datetime64[ns]: xarray decodes the days to cftime dates of the same calendar.
            return Variable(("time",), days, attributes)
        encoding = {name: attributes.pop(name) for name in ("units", "calendar")}
        encoding["dtype"] = np.dtype(np.float64)
        return Variable(("time",), moments.astype("datetime64[ns]"), attributes, encoding)

    def get_variables(self):
        model = self.model
        _refuse_beyond_limits(model)
        variables = {"time": self._time()}
        variables["segment"] = Variable(("segment",), np.arange(1, model.segment_count + 1, dtype=layout.SEGMENT_DTYPE),
                                        dict(layout.SEGMENT_ATTRIBUTES))
        names, descriptions = model.names, model.descriptions
        shape = (model.step_count, model.segment_count)
        for index, name in enumerate(layout.dataset_names(names), start=1):
            data = indexing.LazilyIndexedArray(ZqxArray(self.source, index, shape))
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
    _refuse_beyond_limits(model)
    store = ZqxDataStore(model, os.fsdecode(model.path), owns_file, decoding.get("decode_times", True),
                         decoding.get("use_cftime"))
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
