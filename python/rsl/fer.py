"""Frame error rates of the list decoder beside the classical decoder, per channel point.

Frames are random messages, encoded, sent through a channel and decoded twice on the same
received words: by `ReedSolomon.decode` (the list decoder; a frame is decoded when the sent
message is in its list) and by `ReedSolomon.decode_classical` (decoded when it reports success
with the sent message). Everything else counts as a frame error.

The channels put symbol errors on the codeword:

- ``exact``: exactly t symbol errors per frame, at distinct uniform positions, each a uniform
  non-zero value (the `simulate` table's channel);
- ``qsc``: the q-ary symmetric channel; each symbol independently in error with probability p,
  the error a uniform non-zero value;
- ``awgn``: BPSK over AWGN with hard decisions at Eb/N0 in dB, 8 bits per symbol. A code bit
  carries Ec = (k/n)·Eb, so a bit flips with pb = Q(√(2·Ec/N0)) and a symbol is in error when
  any of its 8 bits is. The flips are drawn per symbol from their exact distribution (one of
  the 255 non-zero 8-bit patterns, weighted pb^w·(1 − pb)^(8 − w)), not from Gaussian samples.
  With an erasure threshold τ, a symbol is also erased when some bit's received amplitude
  |y| (signal ±1) is below τ, drawn the same way from the joint distribution of pattern and
  erasure; the classical decoder gets the erasures, the list decoder the hard decisions alone.

Symbol and bit error rates after decoding compare the delivered message with the sent one.
The classical decoder delivers its decoded message, or the received message part when it
fails (the code is systematic). The list decoder delivers the sent message when it is in the
list, else the candidate whose codeword is nearest the received word (the first of equals),
else, for an empty list, the received message part.

Frames run in chunks; chunk c of a point draws from its own stream, numpy's
SeedSequence(entropy=(seed, point key), spawn_key=(c,)) — the c-th child that spawning from
the point's sequence gives — and chunk sizes are fixed by c alone. The stopping rule (enough
list-decoder frame errors, or the frame budget) is checked after each chunk in chunk order,
so a point's numbers depend on the seed, the code, the channel point and the run's limits
only: not on threads, on the order chunks finish in, nor on the machines that ran them.
"""

from __future__ import annotations

import functools
import hashlib
import importlib
import math
from collections.abc import Callable, Iterator, Sequence
from concurrent.futures import ThreadPoolExecutor
from dataclasses import asdict, dataclass
from typing import Any, NamedTuple

import numpy as np

from .codec import check_code

__all__ = [
    "CHANNELS",
    "Counts",
    "Point",
    "Run",
    "chunk_counts",
    "chunk_sizes",
    "corrupt",
    "frames",
    "random_messages",
    "run_point",
    "symbol_error_probability",
]

CHANNELS = ("exact", "qsc", "awgn")
FIRST_CHUNK = 256  # chunks double from here up to Run.chunk: cheap points stop early


@dataclass(frozen=True)
class Run:
    """Everything besides the channel point that decides a point's numbers."""

    n: int
    k: int
    channel: str
    seed: int = 0
    max_errors: int = 100  #: stop a point after this many list-decoder frame errors
    max_frames: int = 1_000_000  #: ... or after this many frames
    chunk: int = 8192  #: the largest chunk, in frames
    t_target: int = -1  #: passed to decode
    erasure_threshold: float = 0.0  #: awgn: erase a symbol when a bit's |y| is below this

    def __post_init__(self) -> None:
        check_code(self.n, self.k)
        if self.channel not in CHANNELS:
            raise ValueError(f"channel must be one of {', '.join(CHANNELS)}, got {self.channel!r}")
        if self.seed < 0:
            raise ValueError(f"the seed must be a non-negative integer, got {self.seed}")
        if self.max_errors < 1 or self.max_frames < 1:
            raise ValueError("the stopping rule needs at least one frame error and one frame")
        if self.chunk < 1:
            raise ValueError(f"chunks need at least one frame, got {self.chunk}")
        if self.erasure_threshold and (self.channel != "awgn" or not self.erasure_threshold > 0):
            raise ValueError("erasures come from the awgn channel with a threshold above 0")

    def check_value(self, value: float) -> float:
        """The channel point as the run keys it (rounded to 12 digits), or ValueError."""
        if self.channel == "exact":
            if value != int(value) or not 0 <= value <= self.n:
                raise ValueError(f"error counts must be integers in 0..n = 0..{self.n}, got {value}")
            return int(value)
        if not math.isfinite(value):
            raise ValueError(f"channel points must be finite numbers, got {value}")
        if self.channel == "qsc" and not 0 <= value <= 1:
            raise ValueError(f"symbol error probabilities lie in 0..1, got {value}")
        return float(f"{value:.12g}")  # 0.25 + 3·0.05 keys as 0.4


class Counts(NamedTuple):
    """What a chunk, and then a point, adds up."""

    frames: int = 0
    list_errors: int = 0  #: frames whose sent message is not in the list
    list_multi: int = 0  #: frames whose list held more than one candidate
    list_symbols: int = 0  #: wrong message symbols delivered by the list decoder
    list_bits: int = 0
    classical_errors: int = 0
    classical_symbols: int = 0
    classical_bits: int = 0

    def __add__(self, other: object) -> Counts:
        assert isinstance(other, Counts)
        return Counts(*(a + b for a, b in zip(self, other)))


def chunk_sizes(run: Run) -> Iterator[int]:
    """The frames of chunk 0, 1, ...: doubling from FIRST_CHUNK up to run.chunk, the last one
    cut to the frame budget.

    >>> list(chunk_sizes(Run(31, 11, "qsc", max_frames=3000, chunk=1024)))
    [256, 512, 1024, 1024, 184]
    """
    done, size = 0, min(FIRST_CHUNK, run.chunk)
    while done < run.max_frames:
        step = min(size, run.max_frames - done)
        yield step
        done += step
        size = min(2 * size, run.chunk)


def _point_key(run: Run, value: float) -> int:
    digest = hashlib.blake2b(f"{run.channel}|{value!r}".encode(), digest_size=8).digest()
    return int.from_bytes(digest, "little")


def chunk_rng(run: Run, value: float, chunk: int) -> np.random.Generator:
    """Chunk `chunk`'s own stream at this point: the same on every machine."""
    seq = np.random.SeedSequence(entropy=(run.seed, _point_key(run, value)), spawn_key=(chunk,))
    return np.random.Generator(np.random.PCG64(seq))


def bit_error_probability(run: Run, ebn0_db: float) -> float:
    """pb = Q(√(2·R·Eb/N0)) = erfc(√(R·Eb/N0))/2 with R = k/n."""
    return 0.5 * math.erfc(math.sqrt(run.k / run.n * 10 ** (ebn0_db / 10)))


def _q(x: float) -> float:
    """Q(x) = P(N(0, 1) > x)."""
    return 0.5 * math.erfc(x / math.sqrt(2))


@functools.lru_cache(maxsize=64)
def _awgn_symbol(run: Run, ebn0_db: float) -> np.ndarray:
    """The probabilities of a symbol's 512 outcomes on the awgn channel: code e for the hard
    decision's error pattern e (8 bits) with every bit reliable, 256 + e with the symbol erased
    (some bit's |y| below the threshold; with amplitude 1, noise σ = 1/√(2·R·Eb/N0))."""
    sigma = 1 / math.sqrt(2 * run.k / run.n * 10 ** (ebn0_db / 10))
    tau = run.erasure_threshold
    flip, flip_sure, keep_sure = _q(1 / sigma), _q((1 + tau) / sigma), 1 - _q((1 - tau) / sigma)
    w = np.bitwise_count(np.arange(256, dtype=np.uint8)).astype(float)
    pattern = flip**w * (1 - flip) ** (8 - w)
    sure = flip_sure**w * keep_sure ** (8 - w)  # P(pattern, and no bit unreliable)
    return np.concatenate([sure, np.maximum(pattern - sure, 0)])


def symbol_outcomes(run: Run, value: float) -> tuple[float, float]:
    """(P(a symbol is in error and not erased), P(a symbol is erased)) at a channel point."""
    if run.channel == "awgn":
        prob = _awgn_symbol(run, value)
        return float(prob[1:256].sum()), float(prob[256:].sum())
    return (value if run.channel == "qsc" else value / run.n), 0.0


def symbol_error_probability(run: Run, value: float) -> float:
    """The chance that a symbol's hard decision is wrong at this channel point (exact: t/n).

    >>> symbol_error_probability(Run(31, 11, "qsc"), 0.25)
    0.25
    >>> round(symbol_error_probability(Run(31, 11, "awgn"), 6.0), 4)  # 1 − (1 − pb)^8
    0.3162"""
    if run.channel == "awgn":
        return 1 - (1 - bit_error_probability(run, value)) ** 8
    return symbol_outcomes(run, value)[0]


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
        draw = int(left * p + 6 * math.sqrt(left * p) + 16)
        pos = last + np.cumsum(rng.geometric(p, draw))
        parts.append(pos)
        last = int(pos[-1])
    out = np.concatenate(parts)
    return out[: np.searchsorted(out, total)]


def random_messages(rng: np.random.Generator, count: int, k: int) -> np.ndarray:
    """count uniform messages of k bytes, straight from the bit generator, 8 bytes a draw
    (read little-endian on every machine): a quarter of the cost of Generator.integers.

    >>> random_messages(np.random.default_rng(0), 2, 3).shape
    (2, 3)"""
    raw = rng.bit_generator.random_raw((count * k + 7) // 8).astype("<u8", copy=False)
    return raw.view(np.uint8)[: count * k].reshape(count, k)


def frames(
    code: Any, run: Run, value: float, count: int, rng: np.random.Generator
) -> tuple[np.ndarray, np.ndarray, np.ndarray | None]:
    """(messages (count, k), received words (count, n), erasure mask or None) at this
    channel point.

    >>> from rsl import ReedSolomon
    >>> code = ReedSolomon(15, 5)
    >>> msgs, received, erased = frames(code, Run(15, 5, "exact"), 2, 3, np.random.default_rng(0))
    >>> np.count_nonzero(received != code.encode(msgs), axis=1).tolist(), erased
    ([2, 2, 2], None)"""
    msgs = random_messages(rng, count, run.k)
    received = code.encode(msgs)  # a new writable array: the channel writes in it
    erased = corrupt(run, value, received, rng)
    return msgs, received, erased


def corrupt(
    run: Run, value: float, words: np.ndarray, rng: np.random.Generator
) -> np.ndarray | None:
    """Send the words (a C-contiguous uint8 array (count, n)) through the channel, in place;
    returns the erasure mask when the run has an erasure threshold.

    >>> words = np.zeros((2, 15), dtype=np.uint8)
    >>> corrupt(Run(15, 5, "exact"), 3, words, np.random.default_rng(0))
    >>> np.count_nonzero(words, axis=1).tolist()
    [3, 3]"""
    count, n = words.shape
    if run.channel == "exact":
        t = int(value)
        if t:
            where = np.argpartition(rng.random((count, n)), t - 1, axis=1)[:, :t]
            hits = rng.integers(1, 256, (count, t), dtype=np.uint8)
            words[np.arange(count)[:, None], where] ^= hits
        return None
    flat = words.reshape(-1)
    if run.channel == "qsc":
        pos = _bernoulli_positions(rng, value, flat.size)
        flat[pos] ^= rng.integers(1, 256, pos.size, dtype=np.uint8)
        return None
    # awgn: the symbols with some outcome other than "right and reliable", then which one.
    prob = _awgn_symbol(run, value)
    pos = _bernoulli_positions(rng, 1 - float(prob[0]), flat.size)
    if not pos.size:  # also where the channel is clean to the last bit: no CDF to draw from
        return np.zeros_like(words, dtype=bool) if run.erasure_threshold else None
    cdf = np.cumsum(prob[1:])
    codes = 1 + np.searchsorted(cdf / cdf[-1], rng.random(pos.size), side="right").clip(0, 510)
    flat[pos] ^= (codes & 0xFF).astype(np.uint8)
    if not run.erasure_threshold:
        return None
    erased = np.zeros(flat.size, dtype=bool)
    erased[pos[codes >= 256]] = True
    return erased.reshape(count, n)


def _wrong(delivered: np.ndarray, msgs: np.ndarray) -> tuple[int, int]:
    """Wrong symbols and bits of the delivered messages."""
    diff = delivered ^ msgs
    diff = diff[diff != 0]
    return int(diff.size), int(np.bitwise_count(diff).sum(dtype=np.int64))


def count(
    code: Any,
    msgs: np.ndarray,
    received: np.ndarray,
    lists: tuple[np.ndarray, np.ndarray],
    classical: tuple[np.ndarray, np.ndarray],
) -> Counts:
    """Tally one chunk from both decoders' separate answers, vectorised over its frames; only
    the frames a decoder got wrong are looked at symbol by symbol. `lists` is the list
    decoder's answer as ReedSolomon.decode_flat gives it: each frame's number of candidates,
    and all candidates one after the other. The simulator tallies natively while it decodes
    (decode_and_count), by these rules, and is tested against this function."""
    m, k = msgs.shape
    sizes, cands = lists
    owner = np.repeat(np.arange(m), sizes)
    found = np.zeros(m, dtype=bool)
    found[owner[~(cands != msgs[owner]).any(axis=1)]] = True

    missed = np.flatnonzero(~found)
    delivered = received[missed, received.shape[1] - k :]
    other = ~found[owner]  # candidates of the frames whose sent message is not in the list
    if other.any():
        rows, picks = owner[other], cands[other]
        dist = np.count_nonzero(code.encode(picks) != received[rows], axis=1)
        order = np.lexsort((np.arange(rows.size), dist, rows))
        first = order[np.r_[True, rows[order][1:] != rows[order][:-1]]]
        delivered[np.searchsorted(missed, rows[first])] = picks[first]
    list_symbols, list_bits = _wrong(delivered, msgs[missed])

    cmsgs, ok = classical
    cwrong = np.flatnonzero(~np.asarray(ok, dtype=bool) | (cmsgs != msgs).any(axis=1))
    classical_symbols, classical_bits = _wrong(np.asarray(cmsgs)[cwrong], msgs[cwrong])
    return Counts(
        frames=m,
        list_errors=missed.size,
        list_multi=int(np.count_nonzero(sizes > 1)),
        list_symbols=list_symbols,
        list_bits=list_bits,
        classical_errors=cwrong.size,
        classical_symbols=classical_symbols,
        classical_bits=classical_bits,
    )


@functools.lru_cache(maxsize=8)
def _code(n: int, k: int) -> Any:
    # The batch decoder, looked up when first needed: rsl's __init__ may import this module.
    return importlib.import_module("rsl").ReedSolomon(n, k)


Frames = tuple[np.ndarray, np.ndarray, np.ndarray | None]  # messages, received, erasures


def chunk_frames(run: Run, value: float, chunk: int, size: int) -> Frames:
    """The frames of chunk `chunk` (`size` of them) at one channel point."""
    return frames(_code(run.n, run.k), run, value, size, chunk_rng(run, value, chunk))


def decode_and_count(run: Run, sent: Frames, threads: int | None) -> Counts:
    """Both decoders on the frames, tallied natively, frame by frame, as `count` tallies
    their separate answers (the list decoder sees the hard decisions alone)."""
    from . import _native
    from .code import _threads

    msgs, received, erased = sent
    mask = None if erased is None else erased.view(np.uint8)
    tally = _native.tally(run.n, run.k, msgs, received, mask, run.t_target, _threads(threads))
    return Counts(len(msgs), *tally)


def chunk_counts(run: Run, value: float, chunk: int, size: int, threads: int | None = 1) -> Counts:
    """Chunk `chunk` (of `size` frames) at one channel point, decoded both ways. A pure
    function of its arguments: the unit of work for threads and for Dask workers alike.

    >>> chunk_counts(Run(15, 5, "exact"), 5, 0, 64)  # within the classical radius
    Counts(frames=64, list_errors=0, list_multi=0, list_symbols=0, list_bits=0, \
classical_errors=0, classical_symbols=0, classical_bits=0)"""
    return decode_and_count(run, chunk_frames(run, value, chunk, size), threads)


# A source of chunk results in chunk order: (run, value, sizes) -> iterator of Counts.
ChunkSource = Callable[[Run, float, Sequence[int]], Iterator[Counts]]


def local_chunks(threads: int | None = None) -> ChunkSource:
    """Chunks one after the other in this process, each decoded on `threads` threads
    (None: every core). With more than one thread, a helper thread draws the next chunk's
    frames while this one decodes (the decoder releases the GIL), so that work leaves no
    core idle; a point that stops wastes one chunk's frames, never a decode. The decode
    stays on the calling thread, where Ctrl-C reaches it."""

    def source(run: Run, value: float, sizes: Sequence[int]) -> Iterator[Counts]:
        if threads == 1:
            for c, size in enumerate(sizes):
                yield chunk_counts(run, value, c, size, threads)
            return
        with ThreadPoolExecutor(1, thread_name_prefix="rsl-frames") as helper:
            ahead = helper.submit(chunk_frames, run, value, 0, sizes[0]) if sizes else None
            for c in range(len(sizes)):
                assert ahead is not None
                sent = ahead.result()
                if c + 1 < len(sizes):
                    ahead = helper.submit(chunk_frames, run, value, c + 1, sizes[c + 1])
                yield decode_and_count(run, sent, threads)

    return source


def dask_chunks(client: Any, ahead: int | None = None) -> ChunkSource:
    """Chunks as tasks on a Dask cluster, `ahead` in flight (default: twice the workers'
    threads), results taken in chunk order; the ones still running when a point stops are
    cancelled. Each task decodes on one thread: the workers' threads are the parallelism."""

    def source(run: Run, value: float, sizes: Sequence[int]) -> Iterator[Counts]:
        depth = ahead or max(2, 2 * sum(client.nthreads().values()))
        pending: dict[int, Any] = {}
        try:
            for c in range(len(sizes)):
                for d in range(c, min(c + depth, len(sizes))):
                    if d not in pending:
                        pending[d] = client.submit(
                            chunk_counts, run, value, d, sizes[d], 1, pure=False
                        )
                yield Counts(*pending.pop(c).result())
        finally:
            client.cancel(list(pending.values()))

    return source


@dataclass
class Point:
    """One channel point's counts and what follows from them."""

    value: float
    frames: int
    list_errors: int
    list_multi: int
    list_symbols: int
    list_bits: int
    classical_errors: int
    classical_symbols: int
    classical_bits: int
    seconds: float

    @classmethod
    def of(cls, value: float, counts: Counts, seconds: float) -> Point:
        return cls(value, *counts, seconds=seconds)

    @classmethod
    def from_record(cls, record: dict[str, Any]) -> Point:
        counts = Counts(*(int(record[name]) for name in Counts._fields))
        return cls.of(float(record["value"]), counts, float(record["seconds"]))

    def counts(self) -> Counts:
        return Counts(*(getattr(self, name) for name in Counts._fields))

    def record(self, run: Run) -> dict[str, Any]:
        """The point as one flat record: run settings, raw counts, then derived figures."""
        out: dict[str, Any] = {**asdict(run), **asdict(self)}
        for who in ("list", "classical"):
            fer, lo, hi = fer_interval(getattr(self, f"{who}_errors"), self.frames)
            out |= {f"{who}_fer": fer, f"{who}_fer_low": lo, f"{who}_fer_high": hi}
            out[f"{who}_ser"] = getattr(self, f"{who}_symbols") / (self.frames * run.k)
            out[f"{who}_ber"] = getattr(self, f"{who}_bits") / (self.frames * run.k * 8)
        tail_c, tail_l = tails(run, self.value)
        out |= {"tail_classical": tail_c, "tail_list": tail_l}
        out["mbps"] = self.frames * run.k * 8 / self.seconds / 1e6 if self.seconds > 0 else 0.0
        return out


def fer_interval(errors: int, frames: int, level: float = 0.95) -> tuple[float, float, float]:
    """(FER, low, high): the Clopper–Pearson interval of the frame error rate.

    >>> [round(x, 4) for x in fer_interval(10, 100)]
    [0.1, 0.049, 0.1762]
    """
    from scipy.stats import binomtest

    ci = binomtest(errors, frames).proportion_ci(level, method="exact")
    return errors / frames, float(ci.low), float(ci.high)


def list_radius_or_none(run: Run) -> int | None:
    """The list decoder's radius, or None when its list path never runs for the code."""
    code = _code(run.n, run.k)
    return int(code.list_radius) if code.list_decodable else None


def tails(run: Run, value: float) -> tuple[float, float | None]:
    """The FER of a decoder that reaches exactly its radius: P(more than ⌊(n − k)/2⌋ symbol
    errors) in a frame — with erasures, P(2·errors + erasures > n − k) — and P(more than the
    list radius) errors in the hard decisions (None: no list path for the code)."""
    from scipy.stats import binom

    n, t0, tl = run.n, (run.n - run.k) // 2, list_radius_or_none(run)
    if run.channel == "exact":
        return float(value > t0), None if tl is None else float(value > tl)
    ps = symbol_error_probability(run, value)
    beyond_list = None if tl is None else float(binom.sf(tl, n, ps))
    if not run.erasure_threshold:
        return float(binom.sf(t0, n, ps)), beyond_list
    wrong, erased = symbol_outcomes(run, value)
    f = np.arange(n - run.k + 1)  # erasures the decoder can take; more always fail
    wrong_given = wrong / (1 - erased) if erased < 1 else 0.0
    fine = binom.pmf(f, n, erased) * binom.cdf((n - run.k - f) // 2, n - f, wrong_given)
    return float(max(0.0, 1 - fine.sum())), beyond_list


def run_point(
    run: Run,
    value: float,
    source: ChunkSource | None = None,
    progress: Callable[[Counts], None] | None = None,
) -> Point:
    """Decode chunks of frames at one channel point until the stopping rule holds.

    >>> point = run_point(Run(15, 5, "exact", max_errors=20), 7)  # beyond the list radius
    >>> point.frames, point.list_errors, point.classical_errors
    (256, 256, 256)"""
    import time

    value = run.check_value(value)
    source = source or local_chunks()
    start = time.perf_counter()
    total = Counts()
    chunks = source(run, value, list(chunk_sizes(run)))
    try:
        for part in chunks:
            total += part
            if progress is not None:
                progress(total)
            if total.list_errors >= run.max_errors:
                break
    finally:
        close = getattr(chunks, "close", None)
        if close is not None:
            close()
    return Point.of(value, total, time.perf_counter() - start)
