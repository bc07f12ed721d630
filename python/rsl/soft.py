"""Soft-decision decoding: the channel's reliabilities take the classical errors-and-erasures
decoder past ⌊(n − k)/2⌋ errors.

Four decoders, all run only on the words whose hard decisions the classical decoder cannot
decode; gmd has all its trial words decoded together by the native batch decoder, chase,
erasures and kv (rsl.soft_trials) weigh their candidates natively:

- gmd, Forney's generalized minimum distance decoding: erase the 2, 4, … n − k least reliable
  symbols (1, 3, … n − k when n − k is odd: one more erasure costs nothing then) and decode
  errors and erasures for each count. The k symbols left by n − k erasures always make a
  codeword, so gmd decodes every word; whether it is the one sent is for the metric to say.
- chase (the default), the low-complexity Chase decoder of Bellorado and Kavčić: over the η
  least reliable symbols, each of the 2^η test words keeps the hard decision or puts the second
  most likely value there; every test word is decoded for errors only. Nothing is erased: an
  erasure spends a check symbol on a position whose second value is often right. A word is
  not decoded when no test word is.

Symbols equally reliable are taken in the order of their positions, the same on every machine,
run and number of threads.

The delivered codeword is the most likely candidate for the channel (rsl.soft_metric); a
symbol's reliability is how much less likely its second most likely value is.

Any code over GF(2^m) = GF(2)[x]/prim: llr has m bits a symbol, probs 2^m values. A caller who
writes the code's symbols or positions otherwise than the decoder computes them passes the
translation (rsl.soft_translate): the reliabilities are read in the caller's symbols, and
messages, codewords and positions come back there. Interleaved blocks are split into their
codewords, decoded one by one, and put back together.
"""

from __future__ import annotations

from typing import Any, NamedTuple

import numpy as np
from numpy.typing import NDArray

from . import _native
from .params import check_threads, integer
from . import soft_metric
from .soft_metric import Channel, Symbols
from .soft_translate import Translated, Translation
from .soft_trials import native_candidates, native_chase

__all__ = ["METHODS", "SoftDecoding", "SoftDecodings", "decode_soft"]

Bytes = NDArray[np.uint8]
Floats = NDArray[np.float64]
Metric = Channel | Translated
Word = np.ndarray[tuple[int], np.dtype[np.uint8]]
Rows = np.ndarray[tuple[int, int], np.dtype[np.uint8]]

# Each method's parameters: name → (least, most, default); eta's upper end also stops at n.
METHODS: dict[str, dict[str, tuple[int, int, int]]] = {
    "chase": {"eta": (1, 16, 4)}, "gmd": {},
    "erasures": {"trials": (1, 10**6, 1000), "seed": (0, 2**64 - 1, 0)},
    "kv": {"multiplicity": (1, 8, 4)}}

# The failing words are worked on in blocks of about 2^14 symbols (64 words of 255, whose LLRs
# take 1 MB): numpy's passes over them then stay in the cache, two to three times faster than
# over the whole batch at once. A block's trials, at most 2^16 words of n symbols and their
# masks, go to the native decoder in one call.
_SYMBOLS_PER_BLOCK = 1 << 14
_TRIALS_PER_CALL = 1 << 16
# erasures and kv take a table of n × 2^m costs per word: 2^20 of them (8 MB) a call.
_COSTS_PER_BLOCK = 1 << 20

# How Chase runs on the failing words. True: natively, in one call over the batch, from the
# channel's values to each word's choice. "trials": the test words decoded natively from each
# word's syndromes, updated one changed symbol at a time, with the reliabilities and the choice
# in numpy (the decoder before the one-call path, which the benchmark still times). False:
# numpy builds the test words, which are decoded one by one, and weighs the candidates; the
# plain path the others are checked against.
_NATIVE_CHASE: bool | str = True

_Symbols = Symbols  # the tests build a channel of likelihoods directly


class SoftDecoding(NamedTuple):
    """decode_soft(one word, with_codewords=True): the message, whether it was decoded, the
    delivered codeword (the hard decisions when not decoded), its distance from the received
    word in the channel's metric (nan when not decoded) and the sorted positions where it
    differs from the hard decisions (none when not decoded). One block of an interleaved code
    has one decoded flag and distance per codeword: arrays (I,)."""

    messages: Word
    decoded: bool
    codewords: Word
    distances: float
    positions: NDArray[np.intp]


class SoftDecodings(NamedTuple):
    """decode_soft(a batch, with_codewords=True): the fields of SoftDecoding, one per word."""

    messages: Rows
    decoded: NDArray[np.bool_]
    codewords: Rows
    distances: Floats
    positions: tuple[NDArray[np.intp], ...]


def _parameters(n: int, method: str, parameters: dict[str, Any]) -> dict[str, int]:
    if method not in METHODS:
        raise ValueError(f"method must be one of {', '.join(map(repr, METHODS))}, "
                         f"got {method!r}")
    known = METHODS[method]
    for name in parameters:
        if name not in known:
            takes = f"takes {', '.join(known)}" if known else "takes no parameters"
            raise TypeError(f"method {method!r} {takes}, got {name}={parameters[name]!r}")
    out = {}
    for name, (low, high, default) in known.items():
        value = integer(parameters.get(name, default), name)
        high = min(high, n) if name == "eta" else high
        if not low <= value <= high:
            raise ValueError(f"{name} must be in {low}..{high}, got {value}")
        out[name] = value
    return out


def _least_reliable(gap: Floats, count: int) -> NDArray[np.intp]:
    """Each word's count least reliable positions, least reliable first, (F, count).

    numpy leaves the order of equal keys to its partition and sort kernels, which differ
    between instruction sets: the keys are made distinct first, the gap's bits with the
    position in the lowest byte (non-negative doubles order as their bit patterns do), so that
    the choice and its order are the same on every machine."""
    bits = (gap + 0.0).view(np.int64)  # + 0.0: no -0.0, whose sign bit would sort it last
    keys = (bits & ~np.int64(0xFF)) | np.arange(gap.shape[1], dtype=np.int64)
    chosen = np.argpartition(keys, count - 1, axis=1)[:, :count]
    return np.take_along_axis(chosen, np.argsort(np.take_along_axis(keys, chosen, 1), axis=1), 1)


def _gmd_trials(n: int, k: int, hard: Bytes, gap: Floats) -> tuple[Bytes, Bytes]:
    """Each word's hard decisions with its s least reliable symbols erased, s = n − k, n − k − 2,
    … down to 1 or 2: the trial words and masks, (F, T, n) each."""
    counts = np.arange(n - k, 0, -2)[::-1]
    weak = _least_reliable(gap, n - k)
    words, trials = np.arange(len(hard))[:, None, None], np.arange(len(counts))[:, None]
    masks = np.zeros((len(hard), len(counts), n), np.uint8)
    masks[words, trials, weak[:, None, :]] = np.arange(n - k) < counts[:, None]
    return np.repeat(hard[:, None, :], len(counts), axis=1), masks


def _chase_trials(hard: Bytes, second: Bytes, gap: Floats, eta: int) -> Bytes:
    """The 2^η − 1 test words of each word besides its hard decisions, (F, T, n): pattern bit j
    puts the second most likely value on the j-th least reliable symbol."""
    weak = _least_reliable(gap, eta)
    patterns = (np.arange(1, 1 << eta)[:, None] >> np.arange(eta)) & 1 == 1
    firsts = np.take_along_axis(hard, weak, 1)[:, None, :]
    seconds = np.take_along_axis(second, weak, 1)[:, None, :]
    words, tests = np.arange(len(hard))[:, None, None], np.arange(len(patterns))[:, None]
    trials = np.repeat(hard[:, None, :], len(patterns), axis=1)
    trials[words, tests, weak[:, None, :]] = np.where(patterns[None], seconds, firsts)
    return trials


def _weigh(channel: Metric, rows: NDArray[np.intp], codewords: Bytes, exact: bool = False
           ) -> Floats:
    """Each codeword's distance from the hard decisions of its word (of rows), summed over the
    positions where they differ in their order (exact: as the native Chase decoder sums)."""
    r, p = np.nonzero(codewords != channel.hard[rows])
    costs = channel.costs(rows[r], p, codewords[r, p], exact)
    return np.bincount(r, weights=costs, minlength=len(rows))


def _decode_failing(n: int, k: int, channel: Metric, rows: NDArray[np.intp], method: str,
                    eta: int, threads: int, prim: int
                    ) -> tuple[NDArray[np.intp], Bytes, Floats]:
    """The words (of rows) that a trial decodes, and the message of each one's most likely
    candidate and its distance."""
    second, gap = channel.runner_up(rows)
    hard = channel.hard[rows]
    masks: Bytes | None = None
    if method == "chase" and _NATIVE_CHASE == "trials":
        weak = _least_reliable(gap, eta)
        count, per = len(rows), (1 << eta) - 1
        messages, decoded = _native.chase_trials(
            n, k, np.ascontiguousarray(hard), np.ascontiguousarray(weak, dtype=np.int64),
            np.ascontiguousarray(np.take_along_axis(second, weak, 1)), threads, prim=prim)
    else:
        if method == "gmd":
            trials, masks = _gmd_trials(n, k, hard, gap)
        else:
            trials = _chase_trials(hard, second, gap, eta)
        count, per = trials.shape[:2]
        words = np.ascontiguousarray(trials.reshape(-1, n))
        flat = None if masks is None else np.ascontiguousarray(masks.reshape(-1, n))
        messages, decoded = _native.decode_classical(n, k, words, flat, threads, prim=prim)
    found = np.flatnonzero(decoded)
    # Trials of one word often decode to the same codeword: encode and weigh each one once.
    key = np.concatenate([(found // per).astype("<i8").view(np.uint8).reshape(-1, 8),
                          messages[found]], axis=1)
    _, first, inverse = np.unique(key.view(np.dtype((np.void, key.shape[1]))).ravel(),
                                  return_index=True, return_inverse=True)
    unique = found[first]
    codewords = _native.encode(n, k, np.ascontiguousarray(messages[unique]), threads, prim=prim)
    dist = _weigh(channel, rows[unique // per], codewords, exact=method == "chase")
    table = np.full((count, per), np.inf)
    table.flat[found] = dist[inverse]
    ok = decoded.reshape(count, per)
    best = np.argmin(table, axis=1)
    # A word all of whose candidates are infinitely far still delivers its first candidate.
    best = np.where(ok[np.arange(count), best], best, np.argmax(ok, axis=1))
    hit = ok.any(axis=1)
    chosen = (np.arange(count) * per + best)[hit]
    return rows[hit], messages[chosen], table.ravel()[chosen]


def _field(n: int, prim: Any) -> int:
    """The degree m of prim, checked for a code of length n (its primitivity natively)."""
    value = integer(prim, "prim")
    if not 0x8 <= value <= 0x1FF:
        raise ValueError(f"prim must be a polynomial of degree 3 to 8 (0x8..0x1ff), got "
                         f"{value:#x}")
    m: int = value.bit_length() - 1
    if n > (1 << m) - 1:
        raise ValueError(f"n must be at most 2^{m} - 1 = {(1 << m) - 1} for prim={value:#x}, "
                         f"got {n}")
    return m


def decode_soft(n: int, k: int, llr: Any, probs: Any, method: str, threads: int | None,
                with_codewords: bool, parameters: dict[str, Any], *, prim: int = 0x11D,
                translation: Any = None, reverse: bool = False, interleave: int = 1
                ) -> tuple[Bytes, bool | NDArray[np.bool_]] | SoftDecoding | SoftDecodings:
    """ReedSolomon(n, k).decode_soft's work, on a code (n, k) already checked, computed in
    GF(2)[x]/prim with α = x, first root α^0, check symbols first.

    The caller's words may be written otherwise: translation (n, 2^m), a bijection of the
    symbols per position, gives the computation field's symbol translation[p, v] for the
    caller's symbol v at the caller's position p, and reverse=True puts that position at
    n − 1 − p (the caller's message is then its first k symbols, else its last k). llr's bits
    and probs' values are the caller's symbols; so are the messages, codewords and positions
    returned.

    With interleave I, each word is a block of I codewords, symbol j of codeword i at j·I + i:
    llr (N, I·n, m), probs (N, I·n, 2^m). Each codeword is decoded on its own, and the results
    are per block as decode_classical gives them: messages (N, I·k) in the same order, decoded
    (N, I) one flag per codeword, codewords (N, I·n), distances (N, I) and positions in the
    block; one block gives (I·k,), (I,), (I·n,), (I,) and its positions.

    >>> import numpy as np
    >>> from rsl import ReedSolomon
    >>> word = ReedSolomon(7, 3).encode([1, 2, 3])
    >>> bits = np.unpackbits(word[:, None], axis=1, bitorder="little")
    >>> llr = np.where(bits == 1, -4.0, 4.0)
    >>> llr[[0, 1, 2], 0] *= -0.1  # three errors for a code that corrects two, on weak bits
    >>> decode_soft(7, 3, llr, None, "chase", 1, False, {"eta": 3})
    (array([1, 2, 3], dtype=uint8), True)
    """
    checked = _parameters(n, method, parameters)
    eta = checked.get("eta", 0)
    count = check_threads(threads)
    m = _field(n, prim)
    plain = translation is None and reverse is False
    t = None if plain else Translation(translation, reverse, n, 1 << m)
    given, single = soft_metric.channel(n, m, llr, probs, interleave)
    channel: Metric = given if t is None else Translated(given, t)
    hard = np.ascontiguousarray(channel.hard)
    messages, decoded = _native.decode_classical(n, k, hard, None, count, prim=prim)
    failing = np.flatnonzero(~decoded)
    distances = np.full(len(hard), np.nan)  # those the soft decoders chose by
    if len(failing) and method in ("erasures", "kv"):
        for start in range(0, len(failing), step := max(1, _COSTS_PER_BLOCK // (n << m))):
            rows = failing[start:start + step]
            found, ok = native_candidates(n, k, method, hard[rows], channel.table(rows),
                                          checked, count, prim)
            messages[rows[ok]], decoded[rows[ok]] = found[ok], True
    elif len(failing) and method == "chase" and _NATIVE_CHASE is True:
        found, ok, dist = native_chase(n, k, given.values, failing, eta, count, prim,
                                       None if t is None else t.into, reverse)
        messages[failing[ok]], decoded[failing[ok]], distances[failing[ok]] = found[ok], True, \
            dist[ok]
    elif len(failing):
        per = (1 << eta) - 1 if method == "chase" else (n - k + 1) // 2
        step = max(1, min(_SYMBOLS_PER_BLOCK // n, _TRIALS_PER_CALL // per))
        for start in range(0, len(failing), step):
            rows, found, dist = _decode_failing(n, k, channel, failing[start:start + step],
                                                method, eta, count, prim)
            messages[rows], decoded[rows], distances[rows] = found, True, dist
    inside, messages = messages, messages if t is None else t.messages_out(messages)
    flags = _blocks(decoded, 1, interleave)
    if not with_codewords:
        messages = _blocks(messages, k, interleave)
        return (messages[0], _first(flags)) if single else (messages, flags)
    got = np.flatnonzero(decoded)
    codewords = hard.copy()
    codewords[got] = _native.encode(n, k, np.ascontiguousarray(inside[got]), count, prim=prim)
    unknown = got[np.isnan(distances[got])]
    distances[unknown] = _weigh(channel, unknown, codewords[unknown])
    if t is not None:
        codewords, hard = t.words_out(codewords), given.hard
    codewords, hard = _blocks(codewords, n, interleave), _blocks(hard, n, interleave)
    messages, distances = _blocks(messages, k, interleave), _blocks(distances, 1, interleave)
    changed = codewords != hard
    ends = np.cumsum(np.count_nonzero(changed, axis=1)).tolist()
    cols = np.nonzero(changed)[1]
    positions = tuple(cols[a:b] for a, b in zip([0, *ends], ends))
    if single:
        return SoftDecoding(messages[0], _first(flags), codewords[0], _first(distances),
                            positions[0])
    return SoftDecodings(messages, flags, codewords, distances, positions)


def _blocks(rows: NDArray[Any], width: int, interleave: int) -> NDArray[Any]:
    """Values of codewords (N·I, width) as blocks (N, I·width), codeword i's value j at
    j·I + i; one value a codeword (width 1) as (N, I) and, without interleaving, as (N,)."""
    if interleave == 1:
        return rows
    if width == 1:
        return rows.reshape(-1, interleave)
    return rows.reshape(-1, interleave, width).transpose(0, 2, 1).reshape(-1, interleave * width)


def _first(values: NDArray[Any]) -> Any:
    """The first word's value of one a codeword: a Python scalar, or (I,) for a block."""
    return values[0].item() if values.ndim == 1 else values[0]
