# SPDX-License-Identifier: MIT
"""What identifies an open model file beyond its path: the file system's
identity of the file (device and inode, or the volume and file id on Windows),
its size and modification time, its header, and a fingerprint of a few
sampled steps. A copy or an unpickled ModelFile, opening the path again,
compares these with what the first open found; an open file reads its
samples again once its size or modification time moved."""

import collections
import hashlib
import os
import socket

import numpy as np

from . import _library as lib

HEADER_BYTES = 128
# Header bytes a writer still appending changes: the step count, and the start and end times.
_STEP_COUNT = slice(24, 28)
_TIMES = slice(56, 72)
_SAMPLED_STEPS = 8
_SAMPLED_VARIABLES = 4
_SAMPLED_SEGMENTS = 16

FileIdentity = collections.namedtuple(
    "FileIdentity", "host device inode size modified step_count header fingerprint")


def _spread(count, most):
    """Up to `most` numbers from 1 to count, first and last included, evenly apart."""
    if count <= 0:
        return np.zeros(0, dtype=np.int64)
    return np.unique(np.linspace(1, count, min(count, most)).round().astype(np.int64))


def sampled_steps(step_count):
    """A few of the steps a file held, evenly apart, the first and the last among them."""
    return [int(step) for step in _spread(step_count, _SAMPLED_STEPS)]


def fingerprint(handle, step_count, segment_count, variable_count):
    """A digest of the times and of some values of the sampled steps: a few
    variables at a few segments each, a few hundred bytes read in all."""
    digest = hashlib.blake2b(digest_size=16)
    variables = _spread(variable_count, _SAMPLED_VARIABLES)
    segments = _spread(segment_count, _SAMPLED_SEGMENTS)
    time = np.empty(1, dtype=np.float64)
    values = np.empty((1, len(variables), len(segments)), dtype=np.float32)
    for step in sampled_steps(step_count):
        lib.check(lib.step_times(handle, step, 1, time.ctypes.data_as(lib.c_double_p), 1))
        digest.update(time.tobytes())
        if values.size:
            lib.read_selection(handle, variables, segments, step, 1, values)
            digest.update(values.tobytes())
    return digest.digest()


def identity_of(handle, path, step_count, segment_count, variable_count, sample=True):
    """The identity of the file at `path`, which `handle` has open, as it is now;
    the fingerprint is taken over the sampled steps of `step_count` steps
    (none when not `sample`: a file that lacks them)."""
    with open(path, "rb") as file:
        header = file.read(HEADER_BYTES)
        status = os.fstat(file.fileno())
    # The library checks that the path still names the file it has open and
    # that its header is unchanged, so what was looked at above is that file.
    lib.check(lib.verify_unchanged(handle))
    return FileIdentity(socket.gethostname(), status.st_dev, status.st_ino, status.st_size, status.st_mtime_ns,
                        step_count, header,
                        fingerprint(handle, step_count, segment_count, variable_count) if sample else b"")


def _without_appended(header):
    return header[:_STEP_COUNT.start] + header[_STEP_COUNT.stop:_TIMES.start] + header[_TIMES.stop:]


def differences(then, now, now_step_count):
    """What changed between the identity `then` and `now`, in words, or None
    when `now` is the same file, perhaps grown by appended steps."""
    # Device numbers are the local machine's own: another machine mounts the same file under another.
    if (then.inode != now.inode) or (then.host == now.host and then.device != now.device):
        return "another file now has its path (it was replaced)"
    if now.size < then.size:
        return f"it was cut from {then.size} to {now.size} bytes"
    if _without_appended(now.header) != _without_appended(then.header):
        return "its header changed"
    if now_step_count < then.step_count:
        return f"it holds {now_step_count} steps where it held {then.step_count}"
    if now.fingerprint != then.fingerprint:
        return REWRITTEN
    # A new modification time alone is no change: a writer that ends rewrites
    # the header's times. It is what makes an open file look at its samples again.
    return None


REWRITTEN = "the values of its sampled steps changed (it was rewritten in place)"
