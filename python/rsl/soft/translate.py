"""Soft decoding of a code whose words the caller writes otherwise than the native decoder
computes them: each caller symbol v at position p is the computation field's symbol
into[p, v] at position p, or at n − 1 − p when the word is reversed (a message-first layout).

The channel's reliabilities belong to the caller's symbols: its hard decisions, second most
likely values and symbol cost tables are taken there (for bit LLRs only there are they exact)
and then carried in, a table's entries permuted, a value looked up. Candidates come back out
the same way, so the decoder proper never knows about the translation.
"""

from __future__ import annotations

from typing import Any, Protocol

import numpy as np
from numpy.typing import NDArray

__all__ = ["Translated", "Translation"]

Bytes = NDArray[np.uint8]
Floats = NDArray[np.float64]


class Channel(Protocol):
    hard: Bytes

    def runner_up(self, rows: NDArray[np.intp]) -> tuple[Bytes, Floats]: ...
    def table(self, rows: NDArray[np.intp]) -> Floats: ...
    def costs(self, rows: NDArray[np.intp], p: NDArray[np.intp], v: Bytes,
              exact: bool = False) -> Floats: ...


class Translation:
    """A checked table into (n, q) of one bijection per position, with its inverses.

    >>> t = Translation(np.array([[1, 0], [0, 1], [1, 0]]), True, 3, 2)
    >>> t.words_in(np.array([[0, 0, 1]], np.uint8))
    array([[0, 0, 1]], dtype=uint8)
    """

    def __init__(self, table: Any, reverse: bool, n: int, q: int) -> None:
        if not isinstance(reverse, bool):
            raise TypeError(f"reverse must be True or False, got {reverse!r:.40}")
        if table is None:
            into = np.tile(np.arange(q, dtype=np.uint8), (n, 1))
        else:
            a = np.asarray(table)
            if a.dtype.kind not in "iu":
                raise TypeError(f"translation must hold integers, got an array of dtype "
                                f"{a.dtype}")
            if a.shape != (n, q):
                raise ValueError(f"translation must have shape ({n}, {q}): a symbol of the "
                                 f"field for each of the {q} symbols at each position, got "
                                 f"{a.shape}")
            # A row is a bijection exactly when it holds every symbol 0 … q − 1 once.
            wrong = (np.sort(a, axis=1) != np.arange(q)).any(axis=1)
            if wrong.any():
                p = int(np.flatnonzero(wrong)[0])
                raise ValueError(f"translation's row {p} is not a bijection of the symbols "
                                 f"0..{q - 1}")
            into = a.astype(np.uint8)
        self.reverse, self.n = reverse, n
        self.into = into
        self.outof = np.empty_like(into)
        np.put_along_axis(self.outof, into.astype(np.intp),
                          np.arange(q, dtype=np.uint8)[None, :].repeat(n, 0), 1)

    def _order(self, rows: NDArray[Any]) -> NDArray[Any]:
        return rows[..., ::-1] if self.reverse else rows

    def _lookup(self, table: Bytes, rows: Bytes) -> Bytes:
        """table[p, rows[:, p]] for every position p, flat: a fraction of 2-D indexing's time."""
        q = table.shape[1]
        at = np.add(rows, np.arange(0, self.n * q, q, dtype=np.intp), dtype=np.intp)
        return np.take(table.ravel(), at)

    def words_in(self, rows: Bytes) -> Bytes:
        """The caller's words (N, n) as the computation field's."""
        return np.ascontiguousarray(self._order(self._lookup(self.into, rows)))

    def words_out(self, rows: Bytes) -> Bytes:
        """The computation field's words (N, n) as the caller's."""
        return self._lookup(self.outof, np.ascontiguousarray(self._order(rows)))

    def messages_out(self, messages: Bytes) -> Bytes:
        """Messages (N, k) of the computation field's codewords, whose last k positions hold
        them, as the caller's: its codeword's symbols at those positions, in its order."""
        k = messages.shape[1]
        cols = np.arange(self.n - k, self.n)
        p = self.n - 1 - cols if self.reverse else cols
        back = self.outof[p[None, :], messages.astype(np.intp)]
        return np.ascontiguousarray(back[:, ::-1] if self.reverse else back)

    def table_in(self, table: Floats) -> Floats:
        """Tables (F, n, q) of the caller's symbols as the computation field's:
        inside[i, u] = table[p, outof[p, u]], p the caller's position of i."""
        inside = np.take_along_axis(table, self.outof[None].astype(np.intp), 2)
        return np.ascontiguousarray(self._order(inside.transpose(0, 2, 1)).transpose(0, 2, 1))

    def position(self, i: NDArray[np.intp]) -> NDArray[np.intp]:
        """The caller's position of each computation position (its own inverse)."""
        return self.n - 1 - i if self.reverse else i


class Translated:
    """A channel of the caller's symbols seen in the computation field."""

    def __init__(self, channel: Channel, translation: Translation) -> None:
        self.channel, self.t = channel, translation
        self.hard: Bytes = translation.words_in(channel.hard)

    def runner_up(self, rows: NDArray[np.intp]) -> tuple[Bytes, Floats]:
        second, gap = self.channel.runner_up(rows)
        return self.t.words_in(second), np.ascontiguousarray(self.t._order(gap))

    def table(self, rows: NDArray[np.intp]) -> Floats:
        return self.t.table_in(self.channel.table(rows))

    def costs(self, rows: NDArray[np.intp], p: NDArray[np.intp], v: Bytes,
              exact: bool = False) -> Floats:
        at = self.t.position(p)
        return self.channel.costs(rows, at, self.t.outof[at, v.astype(np.intp)], exact)
