"""Received words, messages and erasures from Python into the uint8 arrays the native
batch functions take, checked before any work with errors that name the word and the position.
"""

from __future__ import annotations

import operator
from collections.abc import Sequence, Sized
from typing import Any, cast

import numpy as np
from numpy.typing import NDArray

__all__ = ["erasure_mask", "symbol_rows"]

Bytes = NDArray[np.uint8]


def _name_bad_symbol(data: Any, ndim: int, what: str, field: str = "0..255") -> None:
    """Raise for the first entry of a list that is no symbol 0..255: numpy made the whole list
    floats, strings or Python objects because of it, and its dtype alone would not say where.
    field: the range a message names, the code's field's when it is smaller."""
    for i, row in enumerate([data] if ndim == 1 else data):
        for p, s in enumerate(row):
            try:
                v = operator.index(s)
            except TypeError:
                raise TypeError(
                    f"{what} {i}, position {p}: symbol {s!r:.40} is not an integer") from None
            if not 0 <= v <= 255:
                raise ValueError(f"{what} {i}, position {p}: symbol {v} is not in {field}")


def symbol_rows(data: Any, width: int, what: str, field: str = "0..255"
                ) -> tuple[Bytes, bool]:
    """data as a C-contiguous (N, width) uint8 array (a fresh one unless it already is one),
    and whether it was a single row. field: the symbols' range as errors name it (the caller
    still checks a small field's symbols, which fit a byte)."""
    # numpy reads bytes as one string (dtype S), not as the symbols bytearray gives.
    if isinstance(data, bytes):
        data = np.frombuffer(data, dtype=np.uint8)
    elif isinstance(data, list | tuple) and any(isinstance(row, bytes) for row in data):
        data = [np.frombuffer(row, np.uint8) if isinstance(row, bytes) else row for row in data]
    try:
        a = np.asarray(data)
    except ValueError:  # rows of different lengths
        for i, row in enumerate(cast(Sequence[Any], data)):
            if not isinstance(row, Sized):
                raise TypeError(f"{what} {i} is {row!r:.40}, not a row of {width} symbols")
            if len(row) != width:
                raise ValueError(f"{what} {i} has {len(row)} symbols, a {what} has {width}")
        raise
    if a.dtype.kind not in "iu":
        if a.ndim in (1, 2) and not isinstance(data, np.ndarray):
            _name_bad_symbol(data, a.ndim, what, field)
        raise TypeError(f"{what}s must be integer symbols, got an array of dtype {a.dtype}")
    if a.ndim not in (1, 2):
        raise ValueError(
            f"expected one {what} ({width},) or a batch ({width} columns), got shape {a.shape}")
    if a.shape[-1] != width:
        raise ValueError(f"a {what} has {width} symbols, got {a.shape[-1]}")
    rows = a.reshape(-1, width)
    if a.dtype != np.uint8:
        bad = (rows < 0) | (rows > 255)
        if bad.any():
            i, p = np.argwhere(bad)[0]
            raise ValueError(f"{what} {i}, position {p}: symbol {rows[i, p]} is not in {field}")
    return np.ascontiguousarray(rows, dtype=np.uint8), a.ndim == 1


def erasure_mask(erasures: Any, n: int, count: int, single: bool) -> Bytes:
    """The erasures of count words of n symbols (one word when single) as a C-contiguous
    (count, n) uint8 mask, from a boolean mask shaped like the words or from the erased
    positions (one list per word)."""
    shape = (n,) if single else (count, n)
    try:
        a = np.asarray(erasures)
    except ValueError:  # ragged position lists
        a = None
    if a is not None and a.dtype == np.bool_:
        if a.shape != shape:
            raise ValueError(f"an erasure mask must have shape {shape}, got {a.shape}")
        return np.ascontiguousarray(a.reshape(count, n), dtype=np.uint8)
    if (a is not None and a.dtype.kind in "iu" and a.shape == shape and a.size
            and ((a == 0) | (a == 1)).all()):
        raise TypeError("erasures of integers are positions; this array of 0 and 1 shaped "
                        "like the words looks like a mask: pass it as a boolean mask "
                        "(erasures.astype(bool))")
    lists = [erasures] if single else list(erasures)
    if len(lists) != count:
        raise ValueError(f"expected one list of erased positions per word ({count}), "
                         f"got {len(lists)}")
    mask = np.zeros((count, n), dtype=np.uint8)
    for i, positions in enumerate(lists):
        p = np.asarray(positions)
        if p.size == 0:
            continue
        if p.dtype.kind not in "iu" or p.ndim != 1:
            raise TypeError(f"word {i}: erasures must be a boolean mask or a list of "
                            f"integer positions, got {positions!r:.60}")
        bad = (p < 0) | (p >= n)
        if bad.any():
            raise ValueError(f"word {i}: erasure position {p[bad][0]} is not in 0..{n - 1}")
        values, counts = np.unique(p, return_counts=True)
        if (counts > 1).any():
            raise ValueError(f"word {i}: erasure position {values[counts > 1][0]} "
                             "is given more than once")
        mask[i, p] = 1
    return mask
