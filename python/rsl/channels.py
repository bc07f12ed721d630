"""What corrupts words: one word's exact-t channel (`add_errors`, `noisy_word`), and the
channels that frames of the error-rate simulator go through, in batches.

The frame channels put symbol errors on the codeword:

- ``exact``: exactly t symbol errors per frame, at distinct uniform positions, each a uniform
  non-zero value (the `simulate` table's channel);
- ``qsc``: the q-ary symmetric channel; each symbol independently in error with probability p,
  the error a uniform non-zero value;
- ``awgn``: BPSK over AWGN with hard decisions at Eb/N0 in dB, m bits per symbol (the
  code's: GF(2^m)). A code bit carries Ec = (k/n)·Eb, so a bit flips with
  pb = Q(√(2·Ec/N0)) and a symbol is in error when any of its m bits is. The flips are
  drawn per symbol from their exact distribution (one of the 2^m − 1 non-zero m-bit
  patterns, weighted pb^w·(1 − pb)^(m − w)), not from Gaussian samples.
  With an erasure threshold τ, a symbol is also erased when some bit's received amplitude
  |y| (signal ±1) is below τ, drawn the same way from the joint distribution of pattern and
  erasure; the classical decoder gets the erasures, the list decoder the hard decisions alone.

Frames for soft-decision decoders, and the ``fsk`` channel (noncoherent M-FSK), are drawn as
channel samples instead: rsl.soft.channels.
"""

from __future__ import annotations

import functools
import math
import random
import warnings
from collections.abc import Iterable
from typing import Any, Protocol

import numpy as np

from .params import check_code, integer
from .words import encode, symbols

__all__ = [
    "CHANNELS",
    "Channel",
    "add_errors",
    "bit_error_probability",
    "corrupt",
    "fsk_symbol_error_probability",
    "frames",
    "noisy_word",
    "random_messages",
    "symbol_error_probability",
    "symbol_outcomes",
]

CHANNELS = ("exact", "qsc", "awgn", "fsk")
SNR_RANGE = (1e-30, 1e30)  #: SNR ratios beyond these are no noisier or cleaner in doubles


class Channel(Protocol):
    """What a frame channel reads of a run's settings (rsl.sim.Run has it all)."""

    @property
    def n(self) -> int: ...
    @property
    def k(self) -> int: ...
    @property
    def channel(self) -> str: ...  # one of CHANNELS
    @property
    def erasure_threshold(self) -> float: ...
    @property
    def bits(self) -> int: ...  # m: the code's symbols are m bits, GF(2^m)
    def __hash__(self) -> int: ...  # the awgn outcome table is cached per run


def add_errors(word: Iterable[int], t: int, rng: random.Random) -> list[int]:
    """A copy of the word with exactly t errors: t distinct random positions, each changed by
    a random non-zero value.

    >>> word = [0] * 10
    >>> noisy = add_errors(word, 3, random.Random(1))
    >>> sum(a != b for a, b in zip(word, noisy))
    3
    >>> add_errors(word, 11, random.Random(1))
    Traceback (most recent call last):
    ...
    ValueError: cannot put 11 errors in a word of 10 symbols
    """
    out = symbols(word, "word", "word")
    t = integer(t, "t")
    if not 0 <= t <= len(out):
        raise ValueError(f"cannot put {t} errors in a word of {len(out)} symbols")
    for p in rng.sample(range(len(out)), t):
        out[p] ^= rng.randrange(1, 256)
    return out


def noisy_word(n: int, k: int, t: int, rng: random.Random) -> tuple[list[int], list[int]]:
    """(message, received): a random message and its codeword hit by exactly t errors.

    >>> msg, received = noisy_word(15, 5, 6, random.Random(7))
    >>> len(msg), len(received), received[10:] != msg
    (5, 15, True)
    """
    n, k = check_code(n, k)
    t = integer(t, "t")
    msg = [rng.randrange(256) for _ in range(k)]
    return msg, add_errors(encode(n, k, msg), t, rng)


def bit_error_probability(run: Channel, ebn0_db: float) -> float:
    """pb = Q(√(2·R·Eb/N0)) = erfc(√(R·Eb/N0))/2 with R = k/n.

    >>> from rsl.sim import Run
    >>> round(bit_error_probability(Run(31, 11, "awgn"), 6.0), 4)
    0.0464"""
    return 0.5 * math.erfc(math.sqrt(_snr(run, ebn0_db)))


def _snr(run: Channel, ebn0_db: float) -> float:
    """R·Eb/N0 as a ratio; beyond the floats it is infinite (a clean channel), not an error."""
    try:
        return run.k / run.n * math.pow(10.0, ebn0_db / 10)
    except OverflowError:
        return math.inf


def _q(x: float) -> float:
    """Q(x) = P(N(0, 1) > x)."""
    return 0.5 * math.erfc(x / math.sqrt(2))


def _powers(x: float) -> np.ndarray:
    """x^0 .. x^8 (enough for every m) by repeated products. Each product is one rounded
    IEEE operation, the same on every CPU, where numpy's vectorised power differs in the last
    bits between instruction sets (and a worker of another machine would then draw other frames)."""
    out = [1.0]
    for _ in range(8):
        out.append(out[-1] * x)
    return np.array(out)


@functools.lru_cache(maxsize=64)
def _awgn_symbol(run: Channel, ebn0_db: float) -> np.ndarray:
    """The probabilities of a symbol's 2·2^m outcomes on the awgn channel: code e for the hard
    decision's error pattern e (m bits) with every bit reliable, 2^m + e with the symbol erased
    (some bit's |y| below the threshold; with amplitude 1, noise σ = 1/√(2·R·Eb/N0))."""
    m = run.bits
    inv_sigma = math.sqrt(2 * _snr(run, ebn0_db))  # 0 (all noise) up to inf (no noise)

    def beyond(shift: float) -> float:  # Q(shift/σ), where 0·∞ means the shift is 0
        return _q(shift if math.isinf(shift) else shift * inv_sigma if shift else 0.0)

    tau = run.erasure_threshold
    flip, flip_sure, keep_sure = beyond(1.0), beyond(1 + tau), 1 - beyond(1 - tau)
    w = np.bitwise_count(np.arange(1 << m, dtype=np.uint8))
    pattern = _powers(flip)[w] * _powers(1 - flip)[m - w]
    sure = _powers(flip_sure)[w] * _powers(keep_sure)[m - w]  # P(pattern, no bit unreliable)
    return np.concatenate([sure, np.maximum(pattern - sure, 0)])


def symbol_outcomes(run: Channel, value: float) -> tuple[float, float]:
    """(P(a symbol is in error and not erased), P(a symbol is erased)) at a channel point.

    >>> from rsl.sim import Run
    >>> symbol_outcomes(Run(20, 10, "exact"), 3)
    (0.15, 0.0)"""
    if run.channel == "awgn":
        prob = _awgn_symbol(run, value)
        q = 1 << run.bits
        return math.fsum(prob[1:q]), math.fsum(prob[q:])
    if run.channel == "fsk":
        return symbol_error_probability(run, value), 0.0
    return (value if run.channel == "qsc" else value / run.n), 0.0


def symbol_error_probability(run: Channel, value: float) -> float:
    """The chance that a symbol's hard decision is wrong at this channel point (exact: t/n).

    >>> from rsl.sim import Run
    >>> symbol_error_probability(Run(31, 11, "qsc"), 0.25)
    0.25
    >>> round(symbol_error_probability(Run(31, 11, "awgn"), 6.0), 4)  # 1 − (1 − pb)^8
    0.3162"""
    if run.channel == "awgn":
        return -math.expm1(run.bits * math.log1p(-bit_error_probability(run, value)))
    if run.channel == "fsk":
        return fsk_symbol_error_probability(run.bits, run.bits * _snr(run, value))
    return symbol_outcomes(run, value)[0]


def fsk_symbol_error_probability(m: int, esn0: float) -> float:
    """The chance that noncoherent 2^m-FSK's strongest tone is not the one sent, at Es/N0
    (a ratio): 1 − E[(1 − e^(−E))^(q − 1)] over the sent tone's energy E, integrated
    numerically (the textbook alternating sum cancels catastrophically for large q).

    >>> round(fsk_symbol_error_probability(1, 10.0), 6)  # binary: e^(−Es/2N0) / 2
    0.003369"""
    from scipy import integrate
    from scipy.special import i0e

    q = 1 << m
    esn0 = min(max(esn0, SNR_RANGE[0]), SNR_RANGE[1])
    # Beyond this the sum's first term holds the others below 1e-4 of it (and quadrature, not
    # the sum, would lose digits).
    if esn0 > 6 * math.log(max(q - 2, 1) / 3 * 1e4):
        return float((q - 1) / 2 * math.exp(-esn0 / 2))
    a = math.sqrt(esn0)

    def wrong(e: float) -> float:  # P(some other tone is stronger | the sent tone's energy e)
        below = -math.expm1(-e)  # P(a noise tone is weaker)
        miss = 1.0 if below <= 0 else -math.expm1((q - 1) * math.log(below))
        root = math.sqrt(e)  # the Rician density of |a + CN(0, 1)|², in I0's scaled form
        return miss * math.exp(-(root - a) ** 2) * float(i0e(2 * a * root))

    # From 0: a weak sent tone, however unlikely, is where the errors of a strong signal are.
    hi = (a + 27) ** 2  # e^(-27²) is below the doubles
    with warnings.catch_warnings():  # a tiny tail's last digits are of no concern
        warnings.simplefilter("ignore", integrate.IntegrationWarning)
        value, _ = integrate.quad(wrong, 0.0, hi, points=sorted({math.log(q), esn0}),
                                  limit=400, epsabs=0.0, epsrel=1e-8)
    return float(min(1.0, max(0.0, value)))


_MOST_GAPS = 1 << 24  # gaps drawn at once: memory stays bounded, sums stay below 2^63


def _bernoulli_positions(rng: np.random.Generator, p: float, total: int) -> np.ndarray:
    """The indices below `total` of a Bernoulli(p) process, from geometric gaps: the cost
    follows the number of errors, not the number of symbols."""
    if p <= 0:
        return np.empty(0, dtype=np.int64)
    if p >= 1:
        return np.arange(total, dtype=np.int64)
    parts, last = [], -1
    while last < total:
        left = total - 1 - last
        draw = min(int(left * p + 6 * math.sqrt(left * p) + 16), _MOST_GAPS)
        # A gap past the end ends the process whatever its length: cut there, the running
        # sum cannot overflow (tiny p draws gaps up to 2^63 - 1).
        gaps = np.minimum(rng.geometric(p, draw), left + 1)
        pos = last + np.cumsum(gaps)
        parts.append(pos)
        last = int(pos[-1])
    out = np.concatenate(parts)
    return out[: np.searchsorted(out, total)]


def _distinct_positions(rng: np.random.Generator, count: int, n: int, t: int) -> np.ndarray:
    """t distinct uniform positions below n (n <= 256) per row, in increasing order.

    Each position gets a random 64-bit key whose low byte is the position itself, so the keys
    of a row differ and its t smallest are one set, whichever selection numpy's kernels run;
    the positions come back sorted, so the order the selection leaves them in (which numpy
    leaves open, and its SIMD kernels change) never reaches the frames.

    >>> _distinct_positions(np.random.default_rng(0), 2, 15, 4).shape
    (2, 4)"""
    keys = rng.bit_generator.random_raw((count, n)) & ~np.uint64(0xFF) | np.arange(
        n, dtype=np.uint64)
    chosen = np.partition(keys, t - 1, axis=1)[:, :t] & np.uint64(0xFF)
    return np.sort(chosen.astype(np.intp), axis=1)


def random_messages(rng: np.random.Generator, count: int, k: int, bits: int = 8) -> np.ndarray:
    """count uniform messages of k symbols of `bits` bits, straight from the bit generator,
    8 bytes a draw (read little-endian on every machine): a quarter of the cost of
    Generator.integers. A symbol is a byte's low bits, uniform as the byte is.

    >>> random_messages(np.random.default_rng(0), 2, 3).shape
    (2, 3)
    >>> int(random_messages(np.random.default_rng(0), 100, 9, bits=6).max()) < 64
    True"""
    raw = rng.bit_generator.random_raw((count * k + 7) // 8).astype("<u8", copy=False)
    out = raw.view(np.uint8)[: count * k].reshape(count, k)
    return out if bits == 8 else out & np.uint8((1 << bits) - 1)


def frames(
    code: Any, run: Channel, value: float, count: int, rng: np.random.Generator
) -> tuple[np.ndarray, np.ndarray, np.ndarray | None]:
    """(messages (count, k), received words (count, n), erasure mask or None) at this
    channel point.

    >>> from rsl import ReedSolomon
    >>> from rsl.sim import Run
    >>> code = ReedSolomon(15, 5)
    >>> msgs, received, erased = frames(code, Run(15, 5, "exact"), 2, 3, np.random.default_rng(0))
    >>> np.count_nonzero(received != code.encode(msgs), axis=1).tolist(), erased
    ([2, 2, 2], None)"""
    msgs = random_messages(rng, count, run.k, run.bits)
    received = code.encode(msgs)  # a new writable array: the channel writes in it
    erased = corrupt(run, value, received, rng)
    return msgs, received, erased


def corrupt(
    run: Channel, value: float, words: np.ndarray, rng: np.random.Generator
) -> np.ndarray | None:
    """Send the words (a C-contiguous uint8 array (count, n)) through the channel, in place;
    returns the erasure mask when the run has an erasure threshold.

    >>> from rsl.sim import Run
    >>> words = np.zeros((2, 15), dtype=np.uint8)
    >>> corrupt(Run(15, 5, "exact"), 3, words, np.random.default_rng(0))
    >>> np.count_nonzero(words, axis=1).tolist()
    [3, 3]"""
    count, n = words.shape
    q = 1 << run.bits  # error values are the field's non-zero elements, 1 .. q − 1
    if run.channel == "fsk":
        raise ValueError("the fsk channel's frames are samples: rsl.soft.channels.soft_frames")
    if run.channel == "exact":
        t = int(value)
        if t:
            where = _distinct_positions(rng, count, n, t)
            hits = rng.integers(1, q, (count, t), dtype=np.uint8)
            words[np.arange(count)[:, None], where] ^= hits
        return None
    flat = words.reshape(-1)
    if run.channel == "qsc":
        pos = _bernoulli_positions(rng, value, flat.size)
        flat[pos] ^= rng.integers(1, q, pos.size, dtype=np.uint8)
        return None
    # awgn: the symbols with some outcome other than "right and reliable", then which one.
    prob = _awgn_symbol(run, value)
    # The sum, not 1 − P(clean), which rounds a tiny probability off to 0 or far from it.
    pos = _bernoulli_positions(rng, math.fsum(prob[1:]), flat.size)
    if not pos.size:  # also where the channel is clean to the last bit: no CDF to draw from
        return np.zeros_like(words, dtype=bool) if run.erasure_threshold else None
    cdf = np.cumsum(prob[1:])
    codes = 1 + np.searchsorted(cdf / cdf[-1], rng.random(pos.size), side="right")
    codes = codes.clip(0, 2 * q - 2)
    flat[pos] ^= (codes & (q - 1)).astype(np.uint8)
    if not run.erasure_threshold:
        return None
    erased = np.zeros(flat.size, dtype=bool)
    erased[pos[codes >= q]] = True
    return erased.reshape(count, n)


