"""How another implementation writes its Reed–Solomon words, and the translation of its words
to and from the native decoder's, which computes with α = 2, first root α^0 and the check
symbols first.

A convention is a field GF(2)[x]/prim, a primitive element alpha, the first root alpha^fcr
of the generator (roots alpha^(fcr+j), j = 0 … n−k−1), a layout, a basis of each symbol and
an interleaving depth. Three facts carry any such code onto a native one:

- the field with alpha is isomorphic to GF(2)[x]/p, p alpha's minimal polynomial, with alpha
  going to x = 2: a symbol-by-symbol table (GF(2)-linear, an 8×8 bit matrix natively), into
  which the CCSDS dual basis is folded;
- the native encoder and decoder take the roots alpha^(fcr+j); equivalently (a table per
  position), scaling x^i's coefficient by alpha^(fcr·i) moves them to alpha^j, errors in place;
- "message-first" (message, then parity, highest power first: reedsolo's, galois', libfec's)
  is the native word reversed, its message reversed too.

Interleaving to depth I puts symbol j of codeword i at j·I + i of a block of I·n symbols
(messages likewise, I·k symbols), and every array of ReedSolomon holds blocks: encode takes
(N, I·k) and gives (N, I·n); decode_classical gives the blocks' messages (N, I·k) and decoded
(N, I) (one block: (I·k,) and (I,)), with_errors the errata positions of each block and
error counts (N, I); decode and decode_flat list each codeword of each block on its own, block
b's codeword i as word b·I + i (one block gives I lists), with messages (L, k), codewords
(L, n) and error positions of that codeword alone. Positions (erasures, errata) are the
caller's, and a word decode_classical cannot decode keeps its received message symbols,
wherever its layout puts them.

>>> c = Convention(7, 3, prim=0xb, alpha=2, fcr=1, layout="message-first")
>>> c.native_prim, c.identity
(11, False)
>>> Convention(7, 3, prim=0xb, alpha=1)
Traceback (most recent call last):
...
ValueError: alpha=1 is not a primitive element of GF(2^3) modulo prim=0xb
"""

from __future__ import annotations

import functools
from collections.abc import Callable
from typing import Any, TypeVar

import numpy as np
from numpy.typing import NDArray

from . import _native
from ._input import symbol_rows
from .field import Field, dual_basis_table
from .params import integer, list_radius
from .results import Correction, Corrections

__all__ = ["BASES", "CCSDS_BETA_LOG", "DEFAULT_PRIM", "LAYOUTS", "Convention"]

Bytes = NDArray[np.uint8]
_S = TypeVar("_S", bound=np.generic)
LAYOUTS = ("parity-first", "message-first")
BASES = ("conventional", "dual")
DEFAULT_PRIM = 0x11d
# The dual basis of CCSDS is the one of 1, β, …, β^7 with β = α^117 in GF(2)[x]/0x187.
CCSDS_PRIM = 0x187
CCSDS_BETA_LOG = 117
# How encode and decode_classical translate: "native" (one table each way, and fcr), or the plain
# paths it is checked against, "per-position" (tables, fcr 0 natively) and "numpy" (in Python).
_TRANSLATION = "native"


def _lookup(table: Bytes, rows: NDArray[np.uint8], start: int, stop: int) -> Bytes:
    """table[(start + j)·256 + rows[:, j]]: each column through the table of its position."""
    offsets = np.arange(start * 256, stop * 256, 256, dtype=np.intp)
    # Every index is in range (a byte plus a row's offset): "clip" only skips the checks.
    return np.take(table, np.add(rows, offsets, dtype=np.intp), mode="clip")


class Convention:
    """The checked parameters of a convention and its translation tables for an (n, k) code
    (n, k checked already)."""

    __slots__ = ("_into", "_map", "_outof", "alpha", "basis", "fcr", "field", "identity",
                 "interleave", "k", "layout", "n", "native_prim", "prim")

    def __init__(self, n: int, k: int, *, prim: int = DEFAULT_PRIM, alpha: int = 2,
                 fcr: int = 0, layout: str = "parity-first", interleave: int = 1,
                 basis: str = "conventional") -> None:
        field = Field(prim)
        q = field.size
        alpha = integer(alpha, "alpha")
        if not field.is_primitive(alpha):
            raise ValueError(f"alpha={alpha} is not a primitive element of GF(2^{field.m}) "
                             f"modulo prim={field.prim:#x}")
        fcr = integer(fcr, "fcr")
        if not 0 <= fcr <= q - 2:
            raise ValueError(f"fcr must be in 0..{q - 2} for GF(2^{field.m}), got {fcr}")
        if layout not in LAYOUTS:
            raise ValueError(f"layout must be one of {', '.join(LAYOUTS)}; got {layout!r:.40}")
        interleave = integer(interleave, "interleave")
        if not 1 <= interleave <= 255:
            raise ValueError(f"interleave must be in 1..255, got {interleave}")
        if basis not in BASES:
            raise ValueError(f"basis must be one of {', '.join(BASES)}; got {basis!r:.40}")
        if basis == "dual" and field.prim != CCSDS_PRIM:
            raise ValueError(f"basis='dual' is the CCSDS dual basis of GF(2)[x]/0x187: prim "
                             f"must be 0x187, got {field.prim:#x}")
        if n > q - 1:
            raise ValueError(f"n must be at most 2^{field.m} - 1 = {q - 1} for prim="
                             f"{field.prim:#x}, got {n}")
        self.n, self.k, self.field = n, k, field
        self.prim, self.alpha, self.fcr = field.prim, alpha, fcr
        self.layout, self.interleave, self.basis = layout, interleave, basis
        self.native_prim = field.minimal_polynomial(alpha)
        native = Field(self.native_prim)
        self.identity = (field.prim == DEFAULT_PRIM and alpha == 2 and fcr == 0 and basis ==
                         "conventional" and layout == "parity-first" and interleave == 1)
        # Symbol s of the caller ↦ phi[s] in the native field; dual-basis symbols first go to
        # their conventional form.
        phi = field.isomorphism(alpha, native)
        if basis == "dual":
            to_dual = dual_basis_table(field, field.power(2, CCSDS_BETA_LOG))
            from_dual = np.empty_like(to_dual)
            from_dual[to_dual] = np.arange(q, dtype=np.uint8)
            phi = phi[from_dual]
        # Native position i scaled by x^(fcr·i) on the way in, by its inverse on the way out.
        logs = (fcr * np.arange(n)) % (q - 1)
        scale_in = native.exp[logs]
        scale_out = native.exp[(q - 1 - logs) % (q - 1)]
        # Both tables take any byte (n, 256), though symbols at and above q never get there.
        into = np.zeros((n, 256), dtype=np.uint8)
        into[:, :q] = native.mul(phi[None, :], scale_in[:, None])
        outof = np.zeros((n, 256), dtype=np.uint8)
        inverse = np.empty(q, dtype=np.uint8)
        inverse[phi] = np.arange(q, dtype=np.uint8)
        outof[:, :q] = inverse[native.mul(np.arange(q)[None, :], scale_out[:, None])]
        # Flat, for np.take at row·256 + symbol: a fraction of the time of 2-D fancy indexing.
        self._into, self._outof = into.ravel(), outof.ravel()
        # The native keywords of each _TRANSLATION (no shared table where it is the identity).
        order = {"reverse": self.reversed, "interleave": interleave, **self.native_kw}
        shared = {} if np.array_equal(phi, np.arange(q)) else {
            "symbols_in": phi.astype(np.uint8), "symbols_out": inverse}
        self._map: dict[str, dict[str, Any]] = {
            "native": {**shared, **order, "fcr": fcr},
            "per-position": {"symbols_in": np.ascontiguousarray(into[:, :q]),
                             "symbols_out": np.ascontiguousarray(outof[:, :q]), **order}}

    @property
    def reversed(self) -> bool:
        return self.layout == "message-first"

    @property
    def native_kw(self) -> dict[str, Any]:
        """The keyword that tells the native functions their field, when it is not 0x11d."""
        return {} if self.native_prim == DEFAULT_PRIM else {"prim": self.native_prim}

    def _split(self, rows: Bytes, width: int) -> Bytes:
        """Blocks (N, I·width) → codewords (N·I, width), each in the caller's order."""
        i = self.interleave
        if i == 1:
            return rows
        return rows.reshape(-1, width, i).transpose(0, 2, 1).reshape(-1, width)

    def merge(self, rows: NDArray[_S], width: int) -> NDArray[_S]:
        """Codewords (N·I, width) → blocks (N, I·width), undoing _split."""
        i = self.interleave
        if i == 1:
            return rows
        return rows.reshape(-1, i, width).transpose(0, 2, 1).reshape(-1, i * width)

    def _order(self, rows: NDArray[_S]) -> NDArray[_S]:
        return rows[:, ::-1] if self.reversed else rows

    def words_in(self, rows: Bytes) -> Bytes:
        """The caller's blocks of words (N, I·n) as native words (N·I, n)."""
        if self.identity:
            return rows
        native = self._order(self._split(rows, self.n))
        return _lookup(self._into, native, 0, self.n)

    def messages_in(self, rows: Bytes) -> Bytes:
        """The caller's blocks of messages (N, I·k) as native messages (N·I, k)."""
        if self.identity:
            return rows
        native = self._order(self._split(rows, self.k))
        return _lookup(self._into, native, self.n - self.k, self.n)

    def words_out(self, native: Bytes) -> Bytes:
        """Native codewords (M, n) as the caller's codewords (M, n), not merged into blocks."""
        if self.identity:
            return native
        return np.ascontiguousarray(self._order(_lookup(self._outof, native, 0, self.n)))

    def encoded_out(self, native: Bytes, messages: Bytes) -> Bytes:
        """The caller's blocks of codewords (N, I·n) from the native systematic codewords of its
        blocks of messages (N, I·k): only the check symbols need the tables."""
        if self.identity:
            return native
        n, r = self.n, self.n - self.k
        out = np.empty_like(native)
        check = _lookup(self._outof, native[:, :r], 0, r)
        if self.reversed:
            out[:, :self.k], out[:, self.k:] = self._split(messages, self.k), check[:, ::-1]
        else:
            out[:, :r], out[:, r:] = check, self._split(messages, self.k)
        return self.merge(out, n)

    def messages_out(self, native: Bytes) -> Bytes:
        """Native messages (M, k) as the caller's messages (M, k), not merged into blocks."""
        if self.identity:
            return native
        return np.ascontiguousarray(
            self._order(_lookup(self._outof, native, self.n - self.k, self.n)))

    def positions_out(self, native: NDArray[np.bool_]) -> NDArray[np.bool_]:
        """Marks at native positions (N·I, n) at the caller's positions (N, I·n)."""
        if self.identity:
            return native
        return np.ascontiguousarray(self.merge(self._order(native), self.n))

    def words_of(self, rows: Bytes) -> Bytes:
        """The caller's blocks (N, I·n) as its codewords (N·I, n), each in its own order."""
        return self._split(rows, self.n)

    def check_symbols(self, rows: Bytes, what: str) -> None:
        """ValueError for the first symbol of rows (already uint8) outside the field."""
        q = self.field.size
        if q == 256:
            return
        bad = rows >= q
        if bad.any():
            i, p = np.argwhere(bad)[0]
            raise ValueError(f"{what} {i}, position {p}: symbol {rows[i, p]} is not in "
                             f"{self.symbol_range}")

    @property
    def symbol_range(self) -> str:
        """The field's symbols as errors name them: 0..255, or 0..15 (GF(2^4))."""
        q = self.field.size
        return "0..255" if q == 256 else f"0..{q - 1} (GF(2^{self.field.m}))"

    def words(self, data: object) -> tuple[Bytes, bool]:
        """The caller's blocks of received words, checked: (N, I·n) and whether one was given."""
        rows, single = symbol_rows(data, self.interleave * self.n, "word", self.symbol_range)
        self.check_symbols(rows, "word")
        return rows, single

    def list_radius(self, t_target: int | None, radius: int | None, list_radius: int
                    ) -> int | None:
        """The radius a decode call asks for: None for wu_decode's own lists (t_target given
        alone), which exist in GF(2)[x]/0x11d only; list_radius when neither is given."""
        if t_target is None or radius is not None:
            return list_radius if radius is None else radius
        if self.native_kw:
            raise ValueError(f"t_target is wu_decode's, which computes in GF(2)[x]/0x11d only; "
                             f"this code computes in GF(2)[x]/{self.native_prim:#x}: use "
                             f"ReedSolomon(...).decode(words, radius=r) with r up to "
                             f"max_radius instead")
        return None

    def lists_out(self, found: list[Any]) -> list[Any]:
        """The native decoder's lists (messages, or messages and codewords) in the caller's
        convention."""
        if self.identity:
            return found
        if found and isinstance(found[0], tuple):
            return [(self.messages_out(m), self.words_out(c)) for m, c in found]
        return [self.messages_out(m) for m in found]

    def per_block(self, values: NDArray[Any]) -> NDArray[Any]:
        """One value per codeword (N·I,) as (N, I) when interleaved."""
        return values if self.interleave == 1 else values.reshape(-1, self.interleave)

    def first(self, values: NDArray[Any]) -> Any:
        """The first block's value(s) of per_block: a Python scalar without interleaving."""
        return values[0].item() if self.interleave == 1 else values[0]

    def soft_keywords(self) -> dict[str, Any]:
        """decode_soft's keywords: the native field, each caller position's symbol table into
        it (_into's rows are native positions), whether the positions run backwards and the
        interleaving depth."""
        into = self._into.reshape(self.n, 256)[:, :self.field.size]
        translated = {"prim": self.native_prim, "reverse": self.reversed,
                      "translation": into[::-1] if self.reversed else into}
        # Interleaving alone leaves each codeword as the native decoder writes it.
        plain = (self.prim == DEFAULT_PRIM and self.alpha == 2 and self.fcr == 0 and
                 self.basis == "conventional" and not self.reversed)
        return {"interleave": self.interleave, **({} if plain else translated)}

    def refuse(self, what: str) -> None:
        """ValueError for what works in the default convention only."""
        if not self.identity:
            raise ValueError(f"{what} works in the default convention only (GF(2)[x]/0x11d, "
                             f"alpha 2, fcr 0, parity first); this code has {self.describe()}")

    def radii(self) -> tuple[int, int]:
        """list_radius and max_radius of the code: the list decoder's cost depends on (n, k)
        alone, whatever field it computes in."""
        return list_radius(self.n, self.k), int(_native.max_radius(self.n, self.k,
                                                                    **self.native_kw))

    def within(self) -> Callable[[int, int, Bytes, int, int],
                                 tuple[NDArray[np.int64], Bytes]] | None:
        """The native search for every codeword within a radius in this code's field; None for
        the default one."""
        if not self.native_kw:
            return None
        return functools.partial(_native.decode_within, prim=self.native_prim)

    def encode(self, rows: Bytes, count: int) -> Bytes:
        """The caller's blocks of codewords (N, I·n) of its blocks of messages (N, I·k)."""
        if self.identity or _TRANSLATION == "numpy":
            native = _native.encode(self.n, self.k, self.messages_in(rows), count,
                                    **self.native_kw)
            return self.encoded_out(native, rows)
        return _native.encode(self.n, self.k, rows, count, **self._map[_TRANSLATION])

    def decode_classical(self, rows: Bytes, mask: Bytes | None, count: int, single: bool,
                         with_errors: bool
                         ) -> tuple[Bytes, bool | NDArray[np.bool_]] | Correction | Corrections:
        """ReedSolomon.decode_classical's answer for the caller's blocks and erasure mask."""
        n, k = self.n, self.k
        if self.identity or _TRANSLATION == "numpy":
            native = self.words_in(rows)
            native_mask = None if mask is None else np.ascontiguousarray(
                self._order(self._split(mask, n)))
            messages, decoded = _native.decode_classical(n, k, native, native_mask, count,
                                                         **self.native_kw)
            messages = self.merge(self.messages_out(messages), k)
        else:
            messages, decoded = _native.decode_classical(n, k, rows, mask, count,
                                                         **self._map[_TRANSLATION])
        decoded = self.per_block(decoded)
        if not with_errors:
            return (messages[0], self.first(decoded)) if single else (messages, decoded)
        # Re-encoding the decoded messages gives the corrected codewords at a fraction of what
        # the list decoder's with_codewords costs; compared in the caller's blocks, a codeword's
        # symbols are (N, n, I)[:, :, i].
        shape = (len(rows), n, self.interleave)
        changed = (self.encode(messages, count) != rows).reshape(shape)
        changed &= decoded.reshape(len(rows), 1, self.interleave)  # no -1: there may be no rows
        errors = np.count_nonzero(changed if mask is None else changed & (mask == 0).reshape(shape),
                                  axis=1)
        errors = self.per_block(errors.reshape(-1))
        errors[~decoded] = -1
        changed = changed.reshape(len(rows), n * self.interleave)
        ends = np.cumsum(np.count_nonzero(changed, axis=1)).tolist()
        cols = np.nonzero(changed)[1]  # slices of one array: half the cost of one per word
        positions = tuple(cols[a:b] for a, b in zip([0, *ends], ends))
        if single:
            return Correction(messages[0], self.first(decoded), positions[0], self.first(errors))
        return Corrections(messages, decoded, positions, errors)

    def describe(self) -> str:
        """The parameters that differ from the default convention, as keywords."""
        parts = []
        if self.prim != DEFAULT_PRIM:
            parts.append(f"prim={self.prim:#x}")
        if self.alpha != 2:
            parts.append(f"alpha={self.alpha}")
        if self.fcr:
            parts.append(f"fcr={self.fcr}")
        if self.layout != "parity-first":
            parts.append(f"layout={self.layout!r}")
        if self.interleave != 1:
            parts.append(f"interleave={self.interleave}")
        if self.basis != "conventional":
            parts.append(f"basis={self.basis!r}")
        return ", ".join(parts)
