"""The (n, k) Reed–Solomon code as an object: batch encoding, list decoding and
errors-and-erasures decoding of numpy arrays, natively and on every core.

Words use rsl_engine's layout: n − k check symbols first, then the k message symbols; the
generator has the roots α^0 … α^(n−k−1), α = 2, in GF(2^8) modulo 0x11d; position p stands
for the locator α^p. A 1-D input is one word and gives one answer; a 2-D input (N, n) is a
batch and gives one answer per row.

>>> import numpy as np
>>> code = ReedSolomon(15, 5)
>>> code
ReedSolomon(n=15, k=5): classical radius 5, list radius 7 (max 7)
>>> word = code.encode([1, 2, 3, 4, 5])
>>> word[[0, 3, 6, 9, 12, 14]] ^= 7  # six errors, one more than the classical radius
>>> code.decode(word)
array([[1, 2, 3, 4, 5]], dtype=uint8)
>>> code.decode_classical(word)
(array([1, 2, 4, 4, 2], dtype=uint8), False)
"""

from __future__ import annotations

import functools
import math
import warnings
from collections.abc import Callable
from dataclasses import dataclass
from typing import Any, Literal, TypeVar, cast, overload

import numpy as np
from numpy.typing import ArrayLike, NDArray

from . import _native
from ._input import erasure_mask, symbol_rows
from ._within import callers_order, lists_within, split_lists
from .convention import DEFAULT_PRIM, Convention
from .conventions import ConventionProperties
from .params import LIST_BUDGET, check_code, classical_radius, integer
from .results import (Bytes, Candidates, Correction, Corrections, Many, ManySoft, One,
                      OneSoft, Rows, Word)
from .params import check_t_target as _t_target
from .params import check_threads as _threads
from .soft import ACCEPT, SoftDecoding, SoftDecodings, decode_soft

__all__ = ["CALL_BUDGET", "Candidates", "Correction", "Corrections", "RadiusCost",
           "RadiusCostWarning", "ReedSolomon"]

#: The predicted seconds of one decode call (all its words, on the threads it uses) past which
#: a radius beyond list_radius warns with RadiusCostWarning before the work starts.
CALL_BUDGET: float = 2.0

_F = TypeVar("_F", bound=Callable[..., Any])


def _refuse_erasures(method: _F) -> _F:
    # The list decoder has no use for erasures. A caller who passes them anyway is told where
    # they go rather than getting Python's bare unexpected-keyword error, and help(decode)
    # still shows decode's own signature (functools.wraps leaves it to inspect).
    @functools.wraps(method)
    def checked(*args: Any, **kwargs: Any) -> Any:
        if "erasures" in kwargs:
            raise TypeError(
                "decode does not take erasures: the list decoder has no use for them; "
                "decode_classical(words, erasures=...) corrects errors and erasures")
        return method(*args, **kwargs)

    return cast(_F, checked)


@dataclass(frozen=True)
class RadiusCost:
    """What decode(words, radius=r) is predicted to ask of one word on one core, before any
    word is decoded (ReedSolomon.radius_cost).

    seconds and bytes are those of the dearest word at the radius (the dearest outcome of
    Berlekamp–Massey), so they bound a word with any number of errors; bytes is the memory of
    the interpolation's basis. m, Ly and LQ are the multiplicity and degree bounds almost every
    word beyond the classical radius is interpolated with, None up to the classical radius,
    where decoding is classical. refused tells whether decode refuses the radius: past a few
    seconds a word, or past the decoder's multiplicity, memory or root search bounds, where the
    figures are those of the least multiplicity that has parameters, as the refusal names them.
    """

    radius: int
    seconds: float
    bytes: int
    m: int | None
    Ly: int | None
    LQ: int | None
    refused: bool

    def __str__(self) -> str:
        if self.m is None and not self.refused:
            return f"radius {self.radius}: classical decoding, {self.seconds * 1e6:.3g} µs a word"
        if math.isinf(self.seconds):
            return f"radius {self.radius}: no parameters within the decoder's bounds, refused"
        return (f"radius {self.radius}: {_seconds(self.seconds)} and "
                f"{self.bytes / 2**20:.3g} MiB a word on one core (m={self.m}, Ly={self.Ly}, "
                f"LQ={self.LQ}){', refused by decode' if self.refused else ''}")


class RadiusCostWarning(UserWarning):
    """decode(words, radius=r) is predicted to take longer than CALL_BUDGET seconds; warned
    once per call, before the work starts. Silence it with warnings.filterwarnings("ignore",
    category=rsl.RadiusCostWarning)."""


def _seconds(value: float) -> str:
    if math.isinf(value):
        return "no parameters within the decoder's bounds"
    return f"{value:.3g} s" if value >= 0.1 else f"{value * 1e3:.3g} ms"


class ReedSolomon(ConventionProperties):
    """The (n, k) Reed–Solomon code over GF(2^8) in rsl_engine's layout, or in the convention
    of another implementation that the keywords give (rsl.convention), or a standard's code
    (ReedSolomon.preset(name), rsl.conventions).

    >>> ReedSolomon(255, 223)
    ReedSolomon(n=255, k=223): classical radius 16, no list decoding by default (max 17)
    >>> ReedSolomon(256, 10)
    Traceback (most recent call last):
    ...
    ValueError: n must be in 2..255, got 256
    """

    __slots__ = ("_conv", "_k", "_list_radius", "_max_radius", "_n", "_symbol")

    def __init__(self, n: int, k: int, *, prim: int = DEFAULT_PRIM, alpha: int = 2,
                 fcr: int = 0, layout: str = "parity-first", interleave: int = 1,
                 basis: str = "conventional") -> None:
        n, k = check_code(n, k)
        self._conv = Convention(n, k, prim=prim, alpha=alpha, fcr=fcr, layout=layout,
                                interleave=interleave, basis=basis)
        self._n, self._k = n, k
        self._list_radius, self._max_radius = self._conv.radii()
        self._symbol = None

    @property
    def n(self) -> int:
        """The code length."""
        return self._n

    @property
    def k(self) -> int:
        """The number of message symbols."""
        return self._k

    @property
    def classical_radius(self) -> int:
        """⌊(n − k)/2⌋: the errors decode_classical always corrects (without erasures)."""
        return classical_radius(self._n, self._k)

    @property
    def list_radius(self) -> int:
        """The radius decode(words) lists every codeword within: the largest whose predicted
        cost per word on one core stays within rsl.params.LIST_BUDGET (30 ms) whatever the
        word's number of errors, at least classical_radius (ReedSolomon(255, 127): 74)."""
        return self._list_radius

    @property
    def list_decodable(self) -> bool:
        """Whether list_radius is past classical_radius; when False, decode(words) finds the
        classical candidate alone."""
        return self._list_radius > self.classical_radius

    @property
    def max_radius(self) -> int:
        """The largest radius decode(words, radius=r) takes, each r listing every codeword
        within it: below n − √(n(k − 1)), at most n − k, at least classical_radius. Past
        list_radius a word may cost more than the budget; a radius past a few seconds a word,
        or the decoder's memory or root search bounds, is refused with a ValueError naming
        the predicted seconds, memory and root search steps a word with the parameters."""
        return self._max_radius

    def radius_cost(self, r: int) -> RadiusCost:
        """What decode(words, radius=r) is predicted to cost a word on one core (seconds) and
        in memory (bytes), with the interpolation parameters m, Ly, LQ; nothing is decoded,
        and the answer takes milliseconds. ValueError past max_radius.

        >>> code = ReedSolomon(255, 223)
        >>> cost = code.radius_cost(17)
        >>> cost.seconds > 1000 * code.radius_cost(16).seconds, cost.m > 1, cost.refused
        (True, True, False)
        >>> code.radius_cost(16)  # classical decoding
        RadiusCost(radius=16, seconds=..., bytes=0, m=None, Ly=None, LQ=None, refused=False)
        >>> code.radius_cost(18)
        Traceback (most recent call last):
        ...
        ValueError: radius must be in 0..17 (max_radius) for n=255, k=223, got 18
        """
        r = integer(r, "radius")
        if not 0 <= r <= self._max_radius:
            raise ValueError(f"radius must be in 0..{self._max_radius} (max_radius) for "
                             f"n={self._n}, k={self._k}, got {r}")
        return _radius_cost(self._n, self._k, r)

    def _warn_cost(self, radius: int | None, t_target: int | None, count: int,
                   threads: int | None) -> None:
        # The default radius stays within its budget by design; an explicit one past it may
        # cost hours: say so once, before the work, with the figure.
        if radius is None or t_target is not None or count == 0:
            return
        try:
            r = integer(radius, "radius")
        except TypeError:
            return  # refused with its message by the decoder
        if not self._list_radius < r <= self._max_radius:
            return
        cost = _radius_cost(self._n, self._k, r)
        if cost.refused:
            return  # the decoder's own ValueError names the cost
        cores = min(_threads(threads), count)
        total = cost.seconds * count / cores
        if total > CALL_BUDGET:
            warnings.warn(
                f"decoding {count} word{'s' if count != 1 else ''} at radius {r} is predicted "
                f"to take {_seconds(total)} on {cores} thread{'s' if cores != 1 else ''} "
                f"({_seconds(cost.seconds)} a word; list_radius {self._list_radius} costs at "
                f"most {_seconds(LIST_BUDGET)})", RadiusCostWarning, stacklevel=3)

    def __repr__(self) -> str:
        more = self._conv.describe()
        head = (f"ReedSolomon(n={self._n}, k={self._k}{', ' if more else ''}{more}): "
                f"classical radius {self.classical_radius}")
        if not self.list_decodable:
            head = f"{head}, no list decoding by default (max {self._max_radius})"
        else:
            head = f"{head}, list radius {self._list_radius} (max {self._max_radius})"
        return head if self._symbol is None else f"{head}; {self._symbol}"

    @overload
    def encode(self, messages: Many, *, threads: int | None = None) -> Rows: ...
    @overload
    def encode(self, messages: One, *, threads: int | None = None) -> Word: ...
    @overload
    def encode(self, messages: ArrayLike, *, threads: int | None = None) -> Bytes: ...

    def encode(self, messages: ArrayLike, *, threads: int | None = None) -> Bytes:
        """The systematic codewords: (k,) → (n,), (N, k) → (N, n).

        >>> ReedSolomon(7, 3).encode([[1, 2, 3], [0, 0, 1]])
        array([[161,  29, 145,  45,   1,   2,   3],
               [229, 191,   7,  92,   0,   0,   1]], dtype=uint8)
        """
        conv = self._conv
        rows, single = symbol_rows(messages, conv.interleave * self._k, "message",
                                   conv.symbol_range)
        conv.check_symbols(rows, "message")
        out = conv.encode(rows, _threads(threads))
        return out[0] if single else out

    @overload
    def decode(self, words: Many, t_target: int | None = None, *, radius: int | None = None,
               threads: int | None = None, with_codewords: Literal[False] = False
               ) -> list[Rows]: ...
    @overload
    def decode(self, words: Many, t_target: int | None = None, *, radius: int | None = None,
               threads: int | None = None, with_codewords: Literal[True]) -> list[Candidates]: ...
    @overload
    def decode(self, words: One, t_target: int | None = None, *, radius: int | None = None,
               threads: int | None = None, with_codewords: Literal[False] = False) -> Rows: ...
    @overload
    def decode(self, words: One, t_target: int | None = None, *, radius: int | None = None,
               threads: int | None = None, with_codewords: Literal[True]) -> Candidates: ...
    @overload
    def decode(self, words: ArrayLike, t_target: int | None = None, *, radius: int | None = None,
               threads: int | None = None, with_codewords: bool = False
               ) -> Rows | list[Rows] | Candidates | list[Candidates]: ...

    @_refuse_erasures
    def decode(self, words: ArrayLike, t_target: int | None = None, *, radius: int | None = None,
               threads: int | None = None, with_codewords: bool = False
               ) -> Rows | list[Rows] | Candidates | list[Candidates]:
        """Each word's candidate messages (L, k): every codeword at distance ≤ radius of the
        word, nearest first and equal distances by message bytes, each once; radius defaults to
        list_radius, and up to classical_radius this is classical decoding (at most one
        candidate). One word gives an array, a batch a list of them; with_codewords=True gives
        Candidates instead. Erasures are refused: only decode_classical has a use for them.

        With t_target instead of radius (positionally or by keyword), the lists are exactly
        rsl_engine.wu_decode(n, k, word, t_target)'s, in its order, without writing
        debug.txt; wu_decode can miss codewords within its radius.

        >>> code = ReedSolomon(15, 5)
        >>> word = code.encode([9, 8, 7, 6, 5])
        >>> word[:6] ^= 1
        >>> found = code.decode(word, with_codewords=True)
        >>> found.messages, found.error_positions
        (array([[9, 8, 7, 6, 5]], dtype=uint8), (array([0, 1, 2, 3, 4, 5]),))
        >>> word = [70, 18, 212, 95, 91, 24, 101, 80, 157, 200, 55, 7, 151, 103, 22]
        >>> code.decode(word, -1), code.decode(word, radius=6)  # 6 from two codewords
        (array([[ 55,   7, 151,  55,  95]], dtype=uint8), array([[ 55,   7, 151,  55,  95],
               [149,   7, 197, 103, 106]], dtype=uint8))
        """
        conv = self._conv
        rows, single = conv.words(words)
        self._warn_cost(radius, t_target, len(rows), threads)
        radius = conv.list_radius(t_target, radius, self._list_radius)
        found: Any
        if radius is None:
            found = conv.lists_out(_native.decode(
                self._n, self._k, conv.words_in(rows), _t_target(cast(int, t_target)),
                _threads(threads), with_codewords))
        else:
            native_words = conv.words_in(rows)
            sizes, messages = lists_within(self._n, self._k, native_words, t_target,
                                           radius, self._max_radius, threads, conv.within())
            caller = conv.messages_out(messages)
            found = split_lists(sizes, caller)
            if with_codewords or not conv.identity:
                codewords = _native.encode(self._n, self._k, messages, _threads(threads),
                                           **conv.native_kw)
                if not conv.identity:
                    order = callers_order(sizes, native_words, codewords, caller)
                    caller, codewords = caller[order], codewords[order]
                    found = split_lists(sizes, caller)
                if with_codewords:
                    found = list(zip(found, split_lists(sizes, conv.words_out(codewords))))
        rows, single = conv.words_of(rows), single and conv.interleave == 1
        if not with_codewords:
            lists = cast(list[Rows], found)
            return lists[0] if single else lists
        pairs = cast(list[tuple[Rows, Rows]], found)
        cands = [Candidates(m, c, tuple(np.flatnonzero(row != w) for row in c))
                 for (m, c), w in zip(pairs, rows, strict=True)]
        return cands[0] if single else cands

    def decode_flat(self, words: ArrayLike, t_target: int | None = None, *,
                    radius: int | None = None, threads: int | None = None
                    ) -> tuple[NDArray[np.int64], Bytes]:
        """The same lists as decode (t_target= and radius= included), for a batch, in one
        piece: each word's number of candidates (N,) and all candidates one after the other
        (total, k). A tally over many words needs no Python object per word this way.

        >>> code = ReedSolomon(15, 5)
        >>> words = code.encode([[9, 8, 7, 6, 5], [1, 2, 3, 4, 5]])
        >>> words[0, :7] ^= 1
        >>> code.decode_flat(words)
        (array([1, 1]), array([[9, 8, 7, 6, 5],
               [1, 2, 3, 4, 5]], dtype=uint8))
        """
        conv = self._conv
        rows = conv.words_in(conv.words(words)[0])
        self._warn_cost(radius, t_target, len(rows), threads)
        radius = conv.list_radius(t_target, radius, self._list_radius)
        if radius is not None:
            sizes, messages = lists_within(self._n, self._k, rows, t_target, radius,
                                           self._max_radius, threads, conv.within())
            if not conv.identity:
                codewords = _native.encode(self._n, self._k, messages, _threads(threads),
                                           **conv.native_kw)
                caller = conv.messages_out(messages)
                return sizes, caller[callers_order(sizes, rows, codewords, caller)]
        else:
            sizes, messages = _native.decode_flat(self._n, self._k, rows,
                                                  _t_target(cast(int, t_target)),
                                                  _threads(threads))
        return sizes, conv.messages_out(messages)

    @overload
    def decode_classical(self, words: Many, *, erasures: Any = None, threads: int | None = None,
                         with_errors: Literal[False] = False
                         ) -> tuple[Rows, NDArray[np.bool_]]: ...
    @overload
    def decode_classical(self, words: Many, *, erasures: Any = None, threads: int | None = None,
                         with_errors: Literal[True]) -> Corrections: ...
    @overload
    def decode_classical(self, words: One, *, erasures: Any = None, threads: int | None = None,
                         with_errors: Literal[False] = False) -> tuple[Word, bool]: ...
    @overload
    def decode_classical(self, words: One, *, erasures: Any = None, threads: int | None = None,
                         with_errors: Literal[True]) -> Correction: ...
    @overload
    def decode_classical(self, words: ArrayLike, *, erasures: Any = None,
                         threads: int | None = None, with_errors: bool = False
                         ) -> tuple[Bytes, bool | NDArray[np.bool_]] | Correction | Corrections:
        ...

    def decode_classical(self, words: ArrayLike, *, erasures: Any = None,
                         threads: int | None = None, with_errors: bool = False
                         ) -> tuple[Bytes, bool | NDArray[np.bool_]] | Correction | Corrections:
        """Bounded-distance decoding of errors and erasures: any e errors and f erasures with
        2e + f ≤ n − k are corrected. Returns the messages and whether each word was decoded;
        a word that was not keeps its received message part (words[..., n − k:]).
        with_errors=True gives a Correction (Corrections for a batch) that adds where the word
        was corrected and how many errors it had.

        erasures: a boolean mask shaped like words, or the erased positions (one list per word
        for a batch). Integers are always positions, so an integer array shaped like words that
        holds only 0 and 1 is refused rather than guessed at: read as positions it would repeat
        them (or, for n = 2, mean something else than the mask it looks like).

        >>> code = ReedSolomon(15, 5)
        >>> word = code.encode([1, 2, 3, 4, 5])
        >>> word[[2, 7, 9, 11, 12, 13, 14]] = 0  # 7 wrong symbols, 4 of them known
        >>> code.decode_classical(word, erasures=[11, 12, 13, 14])
        (array([1, 2, 3, 4, 5], dtype=uint8), True)
        >>> code.decode_classical(word, erasures=[11, 12, 13, 14], with_errors=True)
        Correction(messages=array([1, 2, 3, 4, 5], dtype=uint8), decoded=True, \
errata_positions=array([ 2,  7,  9, 11, 12, 13, 14]), error_count=3)
        """
        conv = self._conv
        rows, single = conv.words(words)
        mask = None if erasures is None else erasure_mask(erasures, rows.shape[1], len(rows),
                                                          single)
        return conv.decode_classical(rows, mask, _threads(threads), single, with_errors)

    @overload
    def decode_soft(self, llr: ManySoft | None = None, *, probs: ManySoft | None = None,
                    method: str = "chase", threads: int | None = None,
                    with_codewords: Literal[False] = False, accept: float = ACCEPT,
                    **parameters: int
                    ) -> tuple[Rows, NDArray[np.bool_]]: ...
    @overload
    def decode_soft(self, llr: ManySoft | None = None, *, probs: ManySoft | None = None,
                    method: str = "chase", threads: int | None = None,
                    with_codewords: Literal[True], accept: float = ACCEPT,
                    **parameters: int) -> SoftDecodings: ...
    @overload
    def decode_soft(self, llr: OneSoft | None = None, *, probs: OneSoft | None = None,
                    method: str = "chase", threads: int | None = None,
                    with_codewords: Literal[False] = False, accept: float = ACCEPT,
                    **parameters: int
                    ) -> tuple[Word, bool]: ...
    @overload
    def decode_soft(self, llr: OneSoft | None = None, *, probs: OneSoft | None = None,
                    method: str = "chase", threads: int | None = None,
                    with_codewords: Literal[True], accept: float = ACCEPT,
                    **parameters: int) -> SoftDecoding: ...
    @overload
    def decode_soft(self, llr: ArrayLike | None = None, *, probs: ArrayLike | None = None,
                    method: str = "chase", threads: int | None = None,
                    with_codewords: bool = False, accept: float = ACCEPT,
                    **parameters: int
                    ) -> tuple[Bytes, bool | NDArray[np.bool_]] | SoftDecoding | SoftDecodings:
        ...

    def decode_soft(self, llr: ArrayLike | None = None, *, probs: ArrayLike | None = None,
                    method: str = "chase", threads: int | None = None,
                    with_codewords: bool = False, accept: float = ACCEPT,
                    **parameters: int
                    ) -> tuple[Bytes, bool | NDArray[np.bool_]] | SoftDecoding | SoftDecodings:
        """Soft-decision decoding from the channel's reliabilities: decode_classical on the hard
        decisions first, then, for the words it cannot decode, trials that change or erase the
        least reliable symbols; each word gets its most likely candidate. Returns the messages
        and whether each word was decoded, as decode_classical does (a word that was not keeps
        the message part of its hard decisions); with_codewords=True gives a SoftDecoding
        (SoftDecodings for a batch) that adds the codewords, their distances and the positions
        where each differs from the hard decisions.

        Exactly one of llr: bit log-likelihood ratios (n, m) or (N, n, m), GF(2^m) the code's
        field, llr[p, b] = ln P(bit b of symbol p is 0) / P(it is 1), hard decision 1 where
        negative; probs: symbol likelihoods (n, 2^m) or (N, n, 2^m), any positive scale per
        position, hard decision the most likely value. Symbols, bits and positions are the
        convention's. Interleaved to depth I, each word is a block of I·n symbols, llr
        (N, I·n, m) or probs (N, I·n, 2^m), whose I codewords are decoded on their own: the
        messages (N, I·k) and the codewords come in the block's order, decoded and the distances
        (N, I) one per codeword, as decode_classical gives them.

        method="chase" (the default): the 2^eta test words over the eta least reliable symbols
        (eta = 4; 1..16), each symbol kept or replaced by its second most likely value, decoded
        for errors. method="gmd": Forney's generalized minimum distance decoding, the 2, 4, …
        n − k least reliable symbols erased. method="erasures": Franke and Taylor's stochastic
        erasures, trials = 1000 (1..10^6) random erasure patterns that favour the least
        reliable symbols, drawn from seed = 0 (0..2^64 − 1). method="kv": Koetter–Vardy
        algebraic soft-decision decoding with total multiplicity multiplicity · n
        (multiplicity = 4; 1..8). method="osd": ordered-statistics decoding of the binary
        image, near maximum likelihood: flips of up to order = 3 (0..3) of the most reliable
        basis's bits, pairs among its window (0..4096; 0, the default: 4·(n − k)·m) least
        reliable and triples among a quarter of them, at most budget (0..10^9; 0, the default:
        10^6 for every 512² of the window's pairs) candidates a word. See rsl.soft,
        rsl.soft.trials and rsl.soft.osd.

        The classical codeword is one candidate among the method's; the search is skipped
        when it is provably the most likely codeword (rsl.soft.others_bound, after Taipale and
        Pursley). The most likely candidate is delivered, decoded when proven the most likely
        or when its distance is at most accept (8.0; at least 0) times the sum of the word's
        n − k + 1 smallest symbol gaps: accept=0 flags only proven words. with_codewords=True
        gives which words are proven (certified) and where the budget ended a search
        (stopped).

        >>> import numpy as np
        >>> code = ReedSolomon(15, 11)
        >>> word = code.encode([1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11])
        >>> received = word.copy()
        >>> received[[1, 4, 9]] ^= 4  # three symbols wrong, one past the classical radius,
        >>> bits = np.unpackbits(received[:, None], axis=1, bitorder="little")
        >>> llr = np.where(bits == 1, -5.0, 5.0)
        >>> llr[[1, 4, 9], 2] /= 10  # but each by a bit the channel was unsure of
        >>> code.decode_classical(received)[1]
        False
        >>> code.decode_soft(llr)
        (array([ 1,  2,  3,  4,  5,  6,  7,  8,  9, 10, 11], dtype=uint8), True)
        """
        if not isinstance(with_codewords, bool):
            raise TypeError(f"with_codewords must be True or False, got {with_codewords!r:.40}")
        return decode_soft(self._n, self._k, llr, probs, method, threads, with_codewords,
                           parameters, accept=accept, **self._conv.soft_keywords())


@functools.cache
def _radius_cost(n: int, k: int, r: int) -> RadiusCost:
    seconds, size, m, Ly, LQ, refused = _native.radius_cost(n, k, r)
    return RadiusCost(r, seconds, int(size), m, Ly, LQ, refused)
