"""Soft-decision decoding: the channel's reliabilities take the classical errors-and-erasures
decoder past ⌊(n − k)/2⌋ errors.

Every word's hard decisions are decoded classically first. That codeword is one candidate: a
word whose classical codeword is provably the most likely (others_bound) is delivered at once;
every other word goes to the method, and its most likely candidate, the classical one included,
is delivered. Five methods; gmd has all its trial words decoded together by the native batch
decoder, chase, erasures and kv (rsl.soft.trials) and osd (rsl.soft.osd) weigh their
candidates natively:

- gmd, Forney's generalized minimum distance decoding: erase the 2, 4, … n − k least reliable
  symbols (1, 3, … n − k when n − k is odd: one more erasure costs nothing then) and decode
  errors and erasures for each count. The k symbols left by n − k erasures always make a
  codeword, so gmd decodes every word; whether it is the one sent is for the metric to say.
- chase (the default), the low-complexity Chase decoder of Bellorado and Kavčić: over the η
  least reliable symbols, each of the 2^η test words keeps the hard decision or puts the second
  most likely value there; every test word is decoded for errors only. Nothing is erased: an
  erasure spends a check symbol on a position whose second value is often right. A word is
  not decoded when no test word is.
- erasures and kv: stochastic erasures and Koetter–Vardy (rsl.soft.trials).
- osd, ordered-statistics decoding of the binary image (rsl.soft.osd), near maximum
  likelihood: flips of up to three of the most reliable basis's bits.

A delivered codeword is decoded when it passes the acceptance test: it is provably the most
likely codeword, or its distance is at most `accept` times the word's scale, the sum of its
n − k + 1 least symbol gaps.

Symbols equally reliable are taken in the order of their positions, the same on every machine,
run and number of threads.

The delivered codeword is the most likely candidate for the channel (rsl.soft.metric); a
symbol's reliability is how much less likely its second most likely value is.

Any code over GF(2^m) = GF(2)[x]/prim: llr has m bits a symbol, probs 2^m values. A caller who
writes the code's symbols or positions otherwise than the decoder computes them passes the
translation (rsl.soft.translate): the reliabilities are read in the caller's symbols, and
messages, codewords and positions come back there. Interleaved blocks are split into their
codewords, decoded one by one, and put back together.
"""

from __future__ import annotations

from typing import Any, NamedTuple

import numpy as np
from numpy.typing import NDArray

from .. import _native
from ..params import check_threads, integer
from . import metric as soft_metric, osd as soft_osd
from .metric import Bits, Channel, Symbols
from .translate import Translated, Translation
from .trials import native_candidates, native_chase

__all__ = ["ACCEPT", "METHODS", "SoftDecoding", "SoftDecodings", "decode_soft", "others_bound"]

Bytes = NDArray[np.uint8]
Floats = NDArray[np.float64]
Metric = Channel | Translated
Word = np.ndarray[tuple[int], np.dtype[np.uint8]]
Rows = np.ndarray[tuple[int, int], np.dtype[np.uint8]]

# Each method's parameters: name → (least, most, default); eta's upper end also stops at n.
METHODS: dict[str, dict[str, tuple[int, int, int]]] = {
    "chase": {"eta": (1, 16, 4)}, "gmd": {},
    "erasures": {"trials": (1, 10**6, 1000), "seed": (0, 2**64 - 1, 0)},
    "kv": {"multiplicity": (1, 8, 4)},
    "osd": {"order": (0, 3, 3), "window": (0, 4096, 0), "budget": (0, 10**9, 0)}}

# decode_soft's acceptance test by default: a delivered codeword is decoded when it is proven the
# most likely, or no farther than ACCEPT times the word's cheapest n − k + 1 symbol changes. On
# (255, 239) over BPSK/AWGN from 5.5 to 6.5 dB the right codewords of every method came within
# 6.1 times that scale, the wrong ones of gmd and erasures no nearer than 18 times.
ACCEPT = 8.0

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
    differs from the hard decisions. A word with no candidate at all keeps its hard decisions,
    distance nan; one whose best candidate fails the acceptance test gets that candidate,
    flagged not decoded. certified: no codeword is more likely than the one delivered (its
    distance is within others_bound); stopped: the method's budget ended its search. One block
    of an interleaved code has one decoded flag, distance, certified and stopped flag per
    codeword: arrays (I,)."""

    messages: Word
    decoded: bool
    codewords: Word
    distances: float
    positions: NDArray[np.intp]
    certified: bool
    stopped: bool


class SoftDecodings(NamedTuple):
    """decode_soft(a batch, with_codewords=True): the fields of SoftDecoding, one per word."""

    messages: Rows
    decoded: NDArray[np.bool_]
    codewords: Rows
    distances: Floats
    positions: tuple[NDArray[np.intp], ...]
    certified: NDArray[np.bool_]
    stopped: NDArray[np.bool_]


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


def _accept(value: Any) -> float:
    """The acceptance factor, checked: a real number of at least 0 (0 accepts only codewords
    proven the most likely, inf every candidate)."""
    if isinstance(value, bool) or not isinstance(value, (int, float, np.integer, np.floating)):
        raise TypeError(f"accept must be a real number, got {type(value).__name__}")
    a = float(value)
    if not a >= 0:
        raise ValueError(f"accept must be at least 0 (0: only codewords proven the most "
                         f"likely), got {a}")
    return a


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


def _gaps(channel: Metric, rows: NDArray[np.intp]) -> Floats:
    """Each symbol's gap as a cost, (len(rows), n): what its cheapest value other than the
    hard decision adds to a codeword's distance (for symbol likelihoods, the log of their
    ratio)."""
    _, gap = channel.runner_up(rows)
    if isinstance(channel, Symbols) or (isinstance(channel, Translated) and
                                        isinstance(channel.channel, Symbols)):
        with np.errstate(divide="ignore"):
            gap = np.log(gap)
    return np.asarray(gap, np.float64)


def others_bound(codewords: Bytes, hard: Bytes, gaps: Floats, checks: int) -> Floats:
    """The least distance any codeword other than each of codewords (F, n) can have: it
    differs from the codeword in more than `checks` = n − k positions, and wherever the codeword
    keeps the hard decision it pays at least that symbol's gap; 0 when the codeword leaves the
    hard decisions in more than `checks` positions (Taipale and Pursley, 1991).

    >>> hard = np.zeros((1, 7), np.uint8)
    >>> gaps = np.array([[0.5, 0.1, 2.0, 3.0, 0.2, 4.0, 1.0]])
    >>> codeword = hard.copy(); codeword[0, 1] = 6  # one symbol changed, at the gap 0.1
    >>> others_bound(codeword, hard, gaps, checks=4)  # the 4 least gaps of the other 6
    array([3.7])"""
    changed = codewords != hard
    w = np.count_nonzero(changed, axis=1)
    take = checks + 1 - w
    kept = np.where(changed, np.inf, gaps)
    smallest = np.sort(np.partition(kept, min(checks, kept.shape[1] - 1), axis=1)
                       [:, :checks + 1], axis=1)
    sums = np.concatenate([np.zeros((len(kept), 1)), np.cumsum(smallest, axis=1)], axis=1)
    bound = np.take_along_axis(sums, np.clip(take, 0, checks + 1)[:, None], 1)[:, 0]
    return np.where(take > 0, bound, 0.0)


class _Weights:
    """Codewords weighed against the channel: each one's distance from its word's hard
    decisions, the least distance any other codeword can have (others_bound), and the word's
    scale, the sum of its n − k + 1 least symbol gaps. Natively by default; with
    _NATIVE_BOUNDS False, in numpy, the plain path the native one is checked against."""

    def __init__(self, n: int, k: int, channel: Metric, given: Channel, t: Translation | None,
                 reverse: bool, threads: int, prim: int) -> None:
        self.n, self.k, self.channel, self.given, self.t = n, k, channel, given, t
        self.reverse, self.threads, self.prim = reverse, threads, prim

    def __call__(self, rows: NDArray[np.intp], codewords: Bytes
                 ) -> tuple[Floats, Floats, Floats]:
        n, k = self.n, self.k
        if _NATIVE_BOUNDS:
            out: tuple[Floats, Floats, Floats] = _native.soft_bounds(
                n, k, self.given.values, np.ascontiguousarray(rows, np.int64),
                np.ascontiguousarray(codewords), self.threads, prim=self.prim,
                symbols_in=None if self.t is None else self.t.into, reverse=self.reverse)
            return out
        gaps = _gaps(self.channel, rows)
        hard = self.channel.hard[rows]
        distances = np.asarray(_weigh(self.channel, rows, codewords, exact=True), np.float64)
        scale = np.sort(np.partition(gaps, n - k, axis=1)[:, :n - k + 1], axis=1).sum(axis=1)
        return distances, others_bound(codewords, hard, gaps, n - k), scale


# Whether codewords are weighed natively (True) or by numpy's plain path.
_NATIVE_BOUNDS = True


def _method_candidates(n: int, k: int, channel: Metric, given: Channel, t: Translation | None,
                       reverse: bool, rows: NDArray[np.intp], method: str,
                       checked: dict[str, int], threads: int, prim: int, bound: Floats
                       ) -> tuple[NDArray[np.intp], Bytes, NDArray[np.intp]]:
    """The words (of rows) for which the method finds a candidate, those candidates'
    messages (computation field), and the words whose search its budget stopped."""
    none = rows[:0]
    eta = checked.get("eta", 0)
    hard = channel.hard
    if method in ("erasures", "kv"):
        out_rows, out_msgs = [], []
        for start in range(0, len(rows), step := max(1, _COSTS_PER_BLOCK // (n * 256))):
            part = rows[start:start + step]
            found, ok = native_candidates(n, k, method, hard[part], channel.table(part),
                                          checked, threads, prim)
            out_rows.append(part[ok])
            out_msgs.append(found[ok])
        return np.concatenate(out_rows), np.concatenate(out_msgs), none
    if method == "chase" and _NATIVE_CHASE is True:
        found, ok, _ = native_chase(n, k, given.values, rows, eta, threads, prim,
                                    None if t is None else t.into, reverse)
        return rows[ok], found[ok], none
    if method == "osd":
        m = prim.bit_length() - 1
        llr = soft_osd.bit_llrs(given.values[rows], m)
        checked = soft_osd.search_size(n, k, m, checked)
        into = None if t is None else t.into
        exact = isinstance(given, Bits)
        words, _, hit, stopped = soft_osd.osd_candidates(
            n, k, prim, into, reverse, llr, bound if exact else None, checked, threads)
        native = words[hit] if t is None else t.words_in(words[hit])
        # A codeword of the computation field holds its message in its last k symbols.
        return rows[hit], np.ascontiguousarray(native[:, n - k:]), rows[stopped]
    per = (1 << eta) - 1 if method == "chase" else (n - k + 1) // 2
    step = max(1, min(_SYMBOLS_PER_BLOCK // n, _TRIALS_PER_CALL // per))
    out_rows, out_msgs = [], []
    for start in range(0, len(rows), step):
        got, found, _ = _decode_failing(n, k, channel, rows[start:start + step], method, eta,
                                        threads, prim)
        out_rows.append(got)
        out_msgs.append(found)
    if not out_rows:
        return none, np.zeros((0, k), np.uint8), none
    return np.concatenate(out_rows), np.concatenate(out_msgs), none


def decode_soft(n: int, k: int, llr: Any, probs: Any, method: str, threads: int | None,
                with_codewords: bool, parameters: dict[str, Any], *, prim: int = 0x11D,
                translation: Any = None, reverse: bool = False, interleave: int = 1,
                accept: float = ACCEPT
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

    Every word's classical codeword is a candidate; unless it is provably the most likely
    codeword (others_bound), the method searches for more, and the most likely candidate is
    delivered. A word is decoded when that candidate passes the acceptance test: it is proven
    the most likely (certified), or its distance is at most `accept` times the word's scale, the
    sum of its n − k + 1 smallest symbol gaps (what the cheapest n − k + 1 symbol changes
    cost). A codeword the channel made is rarely farther; a wrong one that a method forces out
    of a noisy word pays for changing reliable symbols. accept = 0 flags only certified words.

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
    accept = _accept(accept)
    count = check_threads(threads)
    m = _field(n, prim)
    plain = translation is None and reverse is False
    t = None if plain else Translation(translation, reverse, n, 1 << m)
    given, single = soft_metric.channel(n, m, llr, probs, interleave)
    channel: Metric = given if t is None else Translated(given, t)
    hard = np.ascontiguousarray(channel.hard)
    N = len(hard)
    messages, decoded = _native.decode_classical(n, k, hard, None, count, prim=prim)
    weigh = _Weights(n, k, channel, given, t, reverse, count, prim)
    # The classical codeword of each word it decodes, weighed; words without one stay at the
    # hard decisions, infinitely far.
    codewords = hard.copy()
    got = np.flatnonzero(decoded)
    codewords[got] = _native.encode(n, k, np.ascontiguousarray(messages[got]), count, prim=prim)
    every = np.arange(N, dtype=np.int64)
    distances, bound, scale = weigh(every, codewords)
    distances[~decoded] = np.inf
    # A word without a classical codeword is searched even when no codeword could beat the
    # hard decisions (a bound of inf: too few symbols in doubt).
    search = np.flatnonzero(~decoded | ~(distances <= bound))
    stopped = np.zeros(N, bool)
    if len(search):
        rows, found, halted = _method_candidates(n, k, channel, given, t, reverse, search, method,
                                                 checked, count, prim, distances[search])
        stopped[halted] = True
        if len(rows):
            cw = _native.encode(n, k, np.ascontiguousarray(found), count, prim=prim)
            dist, others, _ = weigh(rows, cw)
            # A word's own candidates may repeat; the nearest wins, the classical one on a tie.
            order = np.lexsort((np.arange(len(rows)), dist))
            pick = order[np.unique(rows[order], return_index=True)[1]]
            pick = pick[dist[pick] < distances[rows[pick]]]
            r = rows[pick]
            messages[r], codewords[r] = found[pick], cw[pick]
            distances[r], bound[r] = dist[pick], others[pick]
    candidate = np.isfinite(distances)
    # A word whose candidates are all impossible has none: it keeps its hard decisions.
    none = np.flatnonzero(~candidate)
    messages[none], codewords[none] = hard[none, n - k:], hard[none]
    certified = candidate & (distances <= bound)
    with np.errstate(invalid="ignore"):  # inf · 0
        decoded = certified | (candidate & (distances <= accept * scale))
    messages = messages if t is None else t.messages_out(messages)
    flags = _blocks(decoded, 1, interleave)
    if not with_codewords:
        messages = _blocks(messages, k, interleave)
        return (messages[0], _first(flags)) if single else (messages, flags)
    distances = np.where(candidate, distances, np.nan)
    if t is not None:
        codewords, hard = t.words_out(codewords), given.hard
    codewords, hard = _blocks(codewords, n, interleave), _blocks(hard, n, interleave)
    messages, distances = _blocks(messages, k, interleave), _blocks(distances, 1, interleave)
    certified, stopped = _blocks(certified, 1, interleave), _blocks(stopped, 1, interleave)
    changed = codewords != hard
    ends = np.cumsum(np.count_nonzero(changed, axis=1)).tolist()
    cols = np.nonzero(changed)[1]
    positions = tuple(cols[a:b] for a, b in zip([0, *ends], ends))
    if single:
        return SoftDecoding(messages[0], _first(flags), codewords[0], _first(distances),
                            positions[0], _first(certified), _first(stopped))
    return SoftDecodings(messages, flags, codewords, distances, positions, certified, stopped)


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
