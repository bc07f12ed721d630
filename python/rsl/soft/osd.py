"""Ordered-statistics decoding on the binary image (Fossorier and Lin, "Soft-decision decoding
of linear block codes based on ordered statistics", IEEE Trans. IT 41(5), 1995), the near
maximum-likelihood method of rsl.soft.

A Reed–Solomon code over GF(2^m) is, bit for bit, a binary linear code of length n·m and
dimension k·m. Each word's bits are ordered by |LLR|; the k·m most reliable independent bits
(the most reliable basis, MRB) fix a codeword, and the search flips up to `order` of them:
every single MRB bit, and the pairs (order 2) and triples (order 3, among the window/4 least
reliable) of the `window` least reliable MRB bits. The errors left in the MRB after ordering
are few and sit at its least reliable end, so a modest order finds the most likely codeword
on nearly every word. The native search (src/batch/osd.cpp) skips every flip set whose own
bits cost more than the best candidate so far, stops once the best is provably the most
likely codeword, and at `budget` candidates a word.

The parity checks are those of the code as the caller writes it: the bits of the caller's
symbols at the caller's positions, whatever its field, basis, first root and layout, as long as
its symbol maps are GF(2)-linear (every convention's are).
"""

from __future__ import annotations

from functools import lru_cache

import numpy as np
from numpy.typing import NDArray

from .. import _native
from .translate import Translation

__all__ = ["bit_llrs", "osd_candidates", "parity_checks", "search_size"]

Bytes = NDArray[np.uint8]
Floats = NDArray[np.float64]
Words64 = NDArray[np.uint64]


def _pack(bits: NDArray[np.bool_]) -> Words64:
    """Rows of bits (R, N) as rows of 64-bit words, bit j at word j // 64, bit j % 64."""
    words = (bits.shape[1] + 63) // 64
    packed = np.packbits(bits, axis=1, bitorder="little")
    out = np.zeros((bits.shape[0], words * 8), np.uint8)
    out[:, :packed.shape[1]] = packed
    return np.ascontiguousarray(out.view("<u8").astype(np.uint64))


def _unpack(rows: Words64, N: int) -> NDArray[np.bool_]:
    bits = np.unpackbits(rows.astype("<u8").view(np.uint8), axis=1, bitorder="little")
    return bits[:, :N].astype(bool)


def nullspace(G: NDArray[np.bool_]) -> NDArray[np.bool_]:
    """A basis of the binary vectors orthogonal to the rows of G (K × N, rank K), as rows.

    >>> nullspace(np.array([[1, 1, 0], [0, 1, 1]], bool)).astype(int)
    array([[1, 1, 1]])"""
    K, N = G.shape
    rows = _pack(G)
    pivots: list[int] = []
    rank = 0
    for c in range(N):
        w, b = divmod(c, 64)
        column = (rows[:, w] >> np.uint64(b)) & np.uint64(1)
        below = np.flatnonzero(column[rank:])
        if len(below) == 0:
            continue
        i = rank + int(below[0])
        rows[[rank, i]] = rows[[i, rank]]
        column[[rank, i]] = column[[i, rank]]
        mask = column.astype(bool)
        mask[rank] = False
        rows[mask] ^= rows[rank]
        pivots.append(c)
        rank += 1
        if rank == K:
            break
    if rank < K:
        raise ValueError(f"the generator has rank {rank}, not {K}")
    reduced = _unpack(rows, N)
    free = np.setdiff1d(np.arange(N), pivots)
    H = np.zeros((len(free), N), bool)
    H[np.arange(len(free)), free] = True
    H[:, pivots] = reduced[:, free].T
    return H


@lru_cache(maxsize=16)
def _checks(n: int, k: int, prim: int, into: bytes | None, reverse: bool, m: int) -> Words64:
    q = 1 << m
    # The native message with 2^b at symbol j, for each (j, b), and its codeword.
    messages = np.zeros((k * m, k), np.uint8)
    messages[np.arange(k * m), np.arange(k * m) // m] = 1 << (np.arange(k * m) % m)
    codewords = _native.encode(n, k, messages, 1, prim=prim)
    if into is not None:
        table = np.frombuffer(into, np.uint8).reshape(n, q)
        codewords = Translation(table, reverse, n, q).words_out(codewords)
    bits = np.unpackbits(codewords[:, :, None], axis=2, count=m, bitorder="little")
    H = nullspace(bits.reshape(k * m, n * m).astype(bool))
    return _pack(H)


def parity_checks(n: int, k: int, prim: int, into: Bytes | None = None, reverse: bool = False
                  ) -> Words64:
    """The binary image's parity checks ((n − k)·m rows of n·m bits, packed in 64-bit words)
    of the code computed in GF(2)[x]/prim, as the caller writes its words: its symbol v at its
    position p is the field's into[p, v], at position n − 1 − p when reverse. ValueError when a
    symbol map is not GF(2)-linear, as the binary image is then no linear code.

    >>> H = parity_checks(7, 3, 0xB)
    >>> H.shape
    (12, 1)"""
    m = prim.bit_length() - 1
    if into is not None:
        q = 1 << m
        v = np.arange(q)
        powers = into[:, 1 << np.arange(m)]  # each position's images of the basis
        span = np.bitwise_xor.reduce(
            np.where(((v[:, None] >> np.arange(m)) & 1)[None].astype(bool), powers[:, None, :],
                     0), axis=2)
        if (span != into).any():
            raise ValueError("method 'osd' needs symbol maps that are GF(2)-linear: the code's "
                             "binary image is otherwise not a linear code")
        return _checks(n, k, prim, np.ascontiguousarray(into, np.uint8).tobytes(), reverse, m)
    return _checks(n, k, prim, None, False, m)


def bit_llrs(values: Floats, m: int) -> Floats:
    """Bit LLRs (F, n, m) of a channel's values: LLRs as they are, symbol likelihoods
    (F, n, 2^m) marginalised, ln Σ P(v: bit b of v is 0) / Σ P(v: bit b is 1)."""
    if values.shape[-1] == m:
        return values
    ones = ((np.arange(1 << m)[:, None] >> np.arange(m)) & 1).astype(np.float64)
    p1 = values @ ones
    p0 = values.sum(axis=-1, keepdims=True) - p1
    with np.errstate(divide="ignore"):
        llr: Floats = np.log(p0) - np.log(p1)
    # A bit certain either way: as sure as the format allows, never infinite.
    return np.clip(np.nan_to_num(llr), -1e300, 1e300)


def search_size(n: int, k: int, m: int, parameters: dict[str, int]) -> dict[str, int]:
    """The parameters with window and budget 0 (their defaults) made the code's own: a window
    of 4·(n − k)·m MRB bits (at most 4096), four times the LRB's bits, and a budget of 10^6
    candidates for every 512² the window's pairs span. The MRB's errors spread over a range
    that grows with the LRB: on (255, 223) at 5.17 dB a window of 1024 left a third of the frame
    errors of 512.

    >>> search_size(255, 223, 8, {"order": 3, "window": 0, "budget": 0})
    {'order': 3, 'window': 1024, 'budget': 4000000}"""
    out = dict(parameters)
    if out["window"] == 0:
        out["window"] = min(4096, 4 * (n - k) * m)
    if out["budget"] == 0:
        out["budget"] = 10**6 * max(1, -(-out["window"] ** 2 // 512**2))
    return out


def osd_candidates(n: int, k: int, prim: int, into: Bytes | None, reverse: bool,
                   llr: Floats, bound: Floats | None, parameters: dict[str, int], threads: int
                   ) -> tuple[Bytes, Floats, NDArray[np.bool_], NDArray[np.bool_]]:
    """Each word's best candidate (caller's symbols, (F, n)), its bit distance, whether it is
    nearer than bound, and whether the budget stopped the search; llr (F, n, m)."""
    m = llr.shape[-1]
    H = parity_checks(n, k, prim, into, reverse)
    flat = np.ascontiguousarray(llr.reshape(len(llr), n * m))
    limit = None if bound is None else np.ascontiguousarray(bound, np.float64)
    codewords, dist, found, stopped = _native.osd_decode(
        H, n, m, n - k, flat, limit, parameters["order"], parameters["window"],
        parameters["budget"], threads)
    return codewords, dist, found, stopped
