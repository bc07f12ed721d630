"""Every codeword within a radius of each word: the complete list decoder behind
ReedSolomon.decode(words, radius=r) and decode_flat, with its arguments checked in one place.
"""

from __future__ import annotations

from collections.abc import Callable

import numpy as np
from numpy.typing import NDArray

from . import _native
from .params import check_threads, integer

__all__ = ["callers_order", "lists_within", "split_lists"]


def lists_within(n: int, k: int, rows: NDArray[np.uint8], t_target: int | None, radius: object,
                 max_radius: int, threads: int | None,
                 search: Callable[[int, int, NDArray[np.uint8], int, int],
                                  tuple[NDArray[np.int64], NDArray[np.uint8]]] | None = None
                 ) -> tuple[NDArray[np.int64], NDArray[np.uint8]]:
    """Each word's number of codewords within radius (N,) and their messages one after the
    other (total, k), each word's nearest first. rows: the words, checked already; t_target
    must be left at decode's default, None; search: the native search of a code in another
    field (rsl.convention), instead of GF(256)'s. A radius the decoder refuses for what it
    would cost raises ValueError naming the cost."""
    if t_target is not None:
        raise ValueError("give t_target or radius, not both: t_target is wu_decode's, "
                         "radius asks for every codeword within it")
    r = integer(radius, "radius")
    if not 0 <= r <= max_radius:
        raise ValueError(f"radius must be in 0..{max_radius} (max_radius) for n={n}, k={k}, "
                         f"got {r}")
    return (search or _native.decode_within)(n, k, rows, r, check_threads(threads))


def split_lists(sizes: NDArray[np.int64], rows: NDArray[np.uint8]) -> list[NDArray[np.uint8]]:
    """rows (total, width) cut into one array per word, sizes[i] rows for word i."""
    return np.split(rows, np.cumsum(sizes)[:-1]) if len(sizes) else []


def callers_order(sizes: NDArray[np.int64], words: NDArray[np.uint8],
                  codewords: NDArray[np.uint8], messages: NDArray[np.uint8]) -> NDArray[np.intp]:
    """The order that sorts each word's list (sizes[i] rows for word i) nearest first and equal
    distances by the caller's message bytes: the native search breaks ties by native bytes,
    which another convention orders differently. words (N, n) and codewords (total, n) in one
    form, native or the caller's; messages (total, k) the caller's."""
    owner = np.repeat(np.arange(len(sizes)), sizes)
    distance = np.count_nonzero(codewords != words[owner], axis=1)
    return np.lexsort((*messages.T[::-1], distance, owner))
