"""The channel's metric for soft decoding, in the symbols of GF(2^m) as the caller writes them:
each word's hard decisions, each symbol's second most likely value and how much less likely
it is, the cost of any value at any position.

Soft information comes as bit log-likelihood ratios, llr[p, b] = ln P(bit b of symbol p is 0) /
P(it is 1) (b < m, bit b the symbol's 2^b bit), whose distance of a word is the sum of |llr|
over the bits where it disagrees with the hard decisions; or as symbol likelihoods
probs[p, v] (v < 2^m, any positive scale per position), whose distance is
Σ_p ln probs[p, hard_p] / probs[p, c_p]. Smaller is more likely.

A symbol's gap, how much less likely its second most likely value is, only ranks the symbols of
a word: the least |llr| of its bits, or the ratio of its two largest likelihoods. Costs add up
bit after bit, and with exact=True take the C library's logarithm, as the native Chase decoder
does, so that both choose alike among candidates of nearly equal distance.
"""

from __future__ import annotations

import math
from typing import Any

import numpy as np
from numpy.typing import NDArray

__all__ = ["Bits", "Channel", "Symbols", "channel"]

Bytes = NDArray[np.uint8]
Floats = NDArray[np.float64]
_libm_log = np.frompyfunc(math.log, 1, 1)


def real_array(values: Any, name: str, n: int, width: int, interleave: int = 1
               ) -> tuple[Floats, bool]:
    """values as a float64 (N, n, width) array, and whether it was one word (n, width); with
    interleave I, blocks of I·n symbols instead of words."""
    try:
        a = np.asarray(values)
    except ValueError as e:  # rows of different lengths
        raise ValueError(f"{name} is not a rectangular array: {e}") from None
    if a.dtype.kind not in "fiu":
        raise TypeError(f"{name} must hold real numbers, got an array of dtype {a.dtype}")
    size = interleave * n
    if a.ndim not in (2, 3) or a.shape[-2:] != (size, width):
        one = "one word" if interleave == 1 else f"one block of {interleave} interleaved codewords"
        raise ValueError(f"{name} must have shape ({size}, {width}) for {one} or "
                         f"(N, {size}, {width}) for a batch, got {a.shape}")
    single = a.ndim == 2
    given = a
    a = np.ascontiguousarray(a.reshape(-1, size, width), dtype=np.float64)
    # −0.0 + 0.0 is +0.0: a negative zero would pass the checks and then turn a ratio of
    # likelihoods into −inf, or a metric into NaN. Added in place when a is a copy already.
    if np.may_share_memory(a, given):
        a = a + 0.0
    else:
        a += 0.0
    # A finite sum has no infinite or NaN term, and takes a quarter of the time of a mask; only a
    # sum that is not (or that overflowed) looks for the culprit.
    with np.errstate(over="ignore", invalid="ignore"):
        total = a.sum()
    bad = np.zeros(0, bool) if np.isfinite(total) else ~np.isfinite(a)
    if bad.any():
        i, p, j = np.argwhere(bad)[0]
        raise ValueError(f"{name} of word {i}, position {p} holds {a[i, p, j]}: "
                         "the values must be finite")
    return a, single


class Bits:
    """Bit LLRs (N, n, m): the hard decision of a bit is 1 where its LLR is negative.

    >>> Bits(np.array([[[1.0, -2.0, 0.5]]])).runner_up(np.array([0]))
    (array([[6]], dtype=uint8), array([[0.5]]))"""

    def __init__(self, llr: Floats) -> None:
        self.llr = self.values = llr
        self.m = m = llr.shape[-1]
        # Bit b of every value v < 2^m, (2^m, m).
        self.bits = np.unpackbits(np.arange(1 << m, dtype=np.uint8)[:, None], axis=1,
                                  count=m, bitorder="little").astype(np.float64)
        if m == 8:  # the bits of a symbol are contiguous: packing the flat array packs each one
            signs = (llr < 0).reshape(-1)
            self.hard: Bytes = np.packbits(signs, bitorder="little").reshape(llr.shape[:2])
        else:
            self.hard = np.packbits(llr < 0, axis=-1, bitorder="little")[..., 0]

    def runner_up(self, rows: NDArray[np.intp]) -> tuple[Bytes, Floats]:
        # The second most likely symbol flips the least reliable bit, at the cost of its |llr|.
        # m − 1 minima of columns and a byte of ties beat argmin along so short an axis.
        m = self.m
        w = np.abs(self.llr[rows]).reshape(-1, m)
        gap = w[:, 0].copy()
        for b in range(1, m):
            np.minimum(gap, w[:, b], out=gap)
        if m == 8:
            ties = np.packbits((w == gap[:, None]).reshape(-1), bitorder="little")
        else:
            ties = np.packbits(w == gap[:, None], axis=-1, bitorder="little")[:, 0]
        lowest = ties & (~ties + np.uint8(1))  # the lowest bit among equally weak ones
        shape = (len(rows), self.llr.shape[1])
        return self.hard[rows] ^ lowest.reshape(shape), gap.reshape(shape)

    def table(self, rows: NDArray[np.intp]) -> Floats:
        # Σ_b |llr_b|·(bit b of v ≠ hard bit b) = Σ_b |llr_b|·hard_b + Σ_b ±|llr_b|·bit b of v.
        weight = np.abs(self.llr[rows])
        hard = self.llr[rows] < 0
        signed = np.where(hard, -weight, weight)
        table: Floats = signed @ self.bits.T + (weight * hard).sum(axis=-1)[..., None]
        return table

    def costs(self, rows: NDArray[np.intp], p: NDArray[np.intp], v: Bytes,
              exact: bool = False) -> Floats:
        flips = np.unpackbits((v ^ self.hard[rows, p])[:, None], axis=-1, count=self.m,
                              bitorder="little")
        weight = np.abs(self.llr[rows, p])
        cost: Floats = np.zeros(len(p))
        for b in range(self.m):  # bit after bit: numpy's sum along an axis regroups the terms
            cost += np.where(flips[:, b] == 1, weight[:, b], 0.0)
        return cost


class Symbols:
    """Symbol likelihoods (N, n, 2^m): the hard decision is the most likely value (the least
    on a tie)."""

    def __init__(self, probs: Floats) -> None:
        self.probs = self.values = probs
        self.hard: Bytes = np.argmax(probs, axis=-1).astype(np.uint8)

    def runner_up(self, rows: NDArray[np.intp]) -> tuple[Bytes, Floats]:
        p = self.probs[rows]
        first = np.take_along_axis(p, self.hard[rows][..., None].astype(np.intp), -1)[..., 0]
        np.put_along_axis(p, self.hard[rows][..., None].astype(np.intp), -1.0, -1)
        second = np.argmax(p, axis=-1)
        with np.errstate(divide="ignore"):  # a second value of likelihood 0 is never chosen
            gap = first / np.take_along_axis(p, second[..., None], -1)[..., 0]
        return second.astype(np.uint8), gap

    def table(self, rows: NDArray[np.intp]) -> Floats:
        probs = self.probs[rows]
        first = np.take_along_axis(probs, self.hard[rows][..., None].astype(np.intp), -1)
        with np.errstate(divide="ignore"):  # a value of likelihood 0 is infinitely far
            table: Floats = np.log(first) - np.log(probs)
        return table

    def costs(self, rows: NDArray[np.intp], p: NDArray[np.intp], v: Bytes,
              exact: bool = False) -> Floats:
        with np.errstate(divide="ignore"):  # a value of likelihood 0 is infinitely far
            ratio = self.probs[rows, p, self.hard[rows, p]] / self.probs[rows, p, v]
        # numpy's vectorised log differs from the C library's in the last bit now and then;
        # exact takes the latter, as the native Chase decoder does, at 50 times the time.
        return np.asarray(_libm_log(ratio), dtype=np.float64) if exact else np.log(ratio)


Channel = Bits | Symbols


def channel(n: int, m: int, llr: Any, probs: Any, interleave: int = 1) -> tuple[Channel, bool]:
    """The checked channel of llr (N, n, m) or probs (N, n, 2^m), and whether it is one word;
    with interleave I, of the codewords of blocks (N, I·n, m) or (N, I·n, 2^m), block b's
    codeword i as word b·I + i. Errors name the word (block) and position given."""
    if (llr is None) == (probs is None):
        raise TypeError("pass exactly one of llr (bit LLRs) and probs (symbol likelihoods)")
    if llr is not None:
        values, single = real_array(llr, "llr", n, m, interleave)
        return Bits(_codewords(values, n, interleave)), single
    values, single = real_array(probs, "probs", n, 1 << m, interleave)
    if (values < 0).any():
        i, p, v = np.argwhere(values < 0)[0]
        raise ValueError(f"probs of word {i}, position {p}, value {v} is negative: "
                         f"{values[i, p, v]}")
    empty = ~values.any(axis=-1)
    if empty.any():
        i, p = np.argwhere(empty)[0]
        raise ValueError(f"probs of word {i}, position {p} are all zero")
    return Symbols(_codewords(values, n, interleave)), single


def _codewords(blocks: Floats, n: int, interleave: int) -> Floats:
    """Blocks (N, I·n, width) as their codewords (N·I, n, width): symbol j of a block's
    codeword i is its symbol j·I + i."""
    if interleave == 1:
        return blocks
    width = blocks.shape[-1]
    split = blocks.reshape(-1, n, interleave, width).transpose(0, 2, 1, 3)
    return np.ascontiguousarray(split.reshape(-1, n, width))
