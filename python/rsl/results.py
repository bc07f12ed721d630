"""What the code object's decoders return, and the input shapes its overloads tell apart.

>>> from rsl import ReedSolomon
>>> found = ReedSolomon(15, 5).decode([0] * 15, with_codewords=True)
>>> type(found).__name__, found.error_positions
('Candidates', (array([], dtype=int64),))
"""

from __future__ import annotations

from collections.abc import Sequence
from typing import Any, NamedTuple

import numpy as np
from numpy.typing import NDArray

__all__ = ["Candidates", "Correction", "Corrections"]

Bytes = NDArray[np.uint8]
Word = np.ndarray[tuple[int], np.dtype[np.uint8]]
Rows = np.ndarray[tuple[int, int], np.dtype[np.uint8]]
# What the overloads tell apart statically: a sequence of ints (bytes too) or an array typed
# 1-D is one word; a sequence of rows or any other array (numpy's NDArray, of unknown shape,
# included) is a batch. An array whose type does not say 1-D gets the batch's types.
One = Sequence[int] | np.ndarray[tuple[int], np.dtype[Any]]
Many = Sequence[Sequence[int]] | np.ndarray[tuple[int, int], np.dtype[Any]]
# Soft information: one word's (n, 8) LLRs or (n, 256) likelihoods, or a batch of them; as
# above, an array whose type does not say 2-D (np.zeros's included) gets the batch's types.
OneSoft = Sequence[Sequence[float]] | np.ndarray[tuple[int, int], np.dtype[Any]]
ManySoft = Sequence[Sequence[Sequence[float]]] | np.ndarray[tuple[int, int, int], np.dtype[Any]]


class Candidates(NamedTuple):
    """One word's list decoding: the candidates in the order decode gives them, each with its
    codeword and the sorted positions where that codeword differs from the received word."""

    messages: Rows
    codewords: Rows
    error_positions: tuple[NDArray[np.intp], ...]


class Correction(NamedTuple):
    """decode_classical(word, with_errors=True): the message, whether the word was decoded, the
    sorted positions where the corrected codeword differs from the received word (erased ones
    included) and how many of them lie outside the erasures. A word that was not decoded has
    no positions and an error count of -1, so that it is never taken for an error-free one."""

    messages: Word
    decoded: bool
    errata_positions: NDArray[np.intp]
    error_count: int


class Corrections(NamedTuple):
    """decode_classical(words, with_errors=True): the fields of Correction, one per word."""

    messages: Rows
    decoded: NDArray[np.bool_]
    errata_positions: tuple[NDArray[np.intp], ...]
    error_count: NDArray[np.intp]
