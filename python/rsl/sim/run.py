"""A run's settings, and how its frames are cut into chunks and seeded.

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
import math
from collections.abc import Iterator
from dataclasses import asdict, dataclass
from typing import NamedTuple

import numpy as np

from ..channels import CHANNELS
from ..code import ReedSolomon
from ..params import check_code, check_t_target, integer, list_radius, max_radius
from ..soft.channels import channel_snr, symbol_bits
from .decoders import DEFAULT, HARD, check_decoders, soft_labels

__all__ = ["CHANNEL_IMPLS", "FIRST_CHUNK", "MAX_CHUNK", "Chunk", "Counts", "Run", "block_rng",
           "channel_key", "chunk_rng", "chunk_sizes", "least_errors", "make_code"]

#: Where frames drawn as channel samples come from: "native", Philox streams drawn on the
#: decoding threads (rsl._native.channel_frames), or "numpy", the reference (soft_frames).
CHANNEL_IMPLS = ("native", "numpy")
FIRST_CHUNK = 256  # chunks double from here up to Run.chunk: cheap points stop early
# A chunk's arrays hold all its frames at once: 65536 frames of soft symbols of a (255, k) code
# are a gigabyte already, and larger chunks only cost memory.
MAX_CHUNK = 1 << 16
_INTEGERS = ("prim", "alpha", "fcr", "interleave")
_NAMES = ("layout", "basis")


@functools.lru_cache(maxsize=16)
def make_code(n: int, k: int, code: str = "") -> ReedSolomon:
    """The code object of a run's `code`: "" for rsl_engine's own, else a preset's name and
    the convention's options as key=value, comma-separated ("jt65", "dvb,fcr=1",
    "prim=0x13,alpha=2"). Made once per process.

    >>> make_code(63, 12, "jt65").prim, make_code(15, 5, "prim=0x13,fcr=1").fcr
    (67, 1)"""
    if not isinstance(code, str):
        raise TypeError(f"code must be a string, got {type(code).__name__}")
    if not code:
        return ReedSolomon(n, k)
    items = [item.strip() for item in code.split(",")]
    preset = None if "=" in items[0] else items.pop(0)
    options: dict[str, int | str] = {}
    for item in items:
        key, _, value = item.partition("=")
        if key not in _INTEGERS + _NAMES or key in options or not value:
            raise ValueError(f"code: expected PRESET,KEY=VALUE,... with keys "
                             f"{', '.join(_INTEGERS + _NAMES)} (each once), got {code!r:.80}")
        try:
            options[key] = int(value, 0) if key in _INTEGERS else value
        except ValueError:
            raise ValueError(f"code: {key} must be an integer, got {value!r:.20}") from None
    if preset is not None:
        return ReedSolomon.preset(preset, n=n, k=k, **options)
    return ReedSolomon(n, k, **options)  # type: ignore[arg-type]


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
    t_target: int = -1  #: other than -1: the list decoder is wu_decode at this t_target
    radius: int = -1  #: the complete list decoder's radius (-1: the code's list_radius)
    erasure_threshold: float = 0.0  #: awgn: erase a symbol when a bit's |y| is below this
    decoders: str = DEFAULT  #: the decoders side by side, as parse_decoders gives them
    code: str = ""  #: the code's preset and convention (make_code); "" for rsl_engine's own
    channel_impl: str = "native"  #: one of CHANNEL_IMPLS

    def __post_init__(self) -> None:
        check_code(self.n, self.k)
        coder = make_code(self.n, self.k, self.code)
        if coder.interleave != 1:
            raise ValueError("simulate sends one codeword per frame: interleave must be 1, got "
                             f"{coder.interleave}")
        if self.code and self.t_target != -1:
            raise ValueError("t_target is wu_decode's, which decodes rsl_engine's own code "
                             "only: give radius for another code")
        check_t_target(self.t_target)
        if self.radius != -1:
            if self.t_target != -1:
                raise ValueError("give t_target or radius, not both: t_target is wu_decode's, "
                                 "radius the complete list decoder's")
            top = max_radius(self.n, self.k)
            if not 0 <= integer(self.radius, "radius") <= top:
                raise ValueError(f"radius must be in 0..{top} (max_radius) for n={self.n}, "
                                 f"k={self.k}, got {self.radius}")
            if "list" not in self.decoders.split(","):
                raise ValueError(f"radius is the list decoder's, and the decoders "
                                 f"({self.decoders}) have none")
        if self.channel not in CHANNELS:
            raise ValueError(f"channel must be one of {', '.join(CHANNELS)}, got {self.channel!r}")
        if self.seed < 0:
            raise ValueError(f"the seed must be a non-negative integer, got {self.seed}")
        if self.max_errors < 1 or self.max_frames < 1:
            raise ValueError("the stopping rule needs at least one frame error and one frame")
        if not 1 <= self.chunk <= MAX_CHUNK:
            raise ValueError(f"the chunk must be 1..{MAX_CHUNK} frames, got {self.chunk}")
        if self.erasure_threshold and (self.channel != "awgn" or not self.erasure_threshold > 0):
            raise ValueError("erasures come from the awgn channel with a threshold above 0")
        check_decoders(self.decoders, self.channel, self.n, self.k)
        if self.channel_impl not in CHANNEL_IMPLS:
            raise ValueError(f"channel_impl must be one of {', '.join(CHANNEL_IMPLS)}, got "
                             f"{self.channel_impl!r:.40}")

    @property
    def bits(self) -> int:
        """The bits m of the code's symbols.

        >>> Run(15, 5, "qsc").bits, Run(63, 12, "qsc", code="jt65").bits
        (8, 6)"""
        return symbol_bits(make_code(self.n, self.k, self.code))

    def settings(self) -> dict[str, object]:
        """The run's fields as the points file keeps them: `code` only for another code than
        rsl_engine's own, and `channel_impl` only for the numpy reference, so that the files of
        the defaults keep their columns."""
        out = asdict(self)
        if not self.code:
            del out["code"]
        if self.channel_impl == CHANNEL_IMPLS[0]:
            del out["channel_impl"]
        return out

    @property
    def soft(self) -> list[str]:
        """The soft decoders, in the run's order."""
        return soft_labels(self.decoders)

    @property
    def samples(self) -> bool:
        """Whether frames are drawn as channel samples (soft decoders, or the fsk channel)
        rather than as hard error patterns."""
        return bool(self.soft) or self.channel == "fsk"

    def list_decoder_radius(self) -> int:
        """The radius the complete list decoder decodes within, -1 for wu_decode at t_target.

        >>> run = Run(15, 5, "exact")
        >>> run.list_decoder_radius(), Run(15, 5, "exact", radius=6).list_decoder_radius()
        (7, 6)"""
        if self.t_target != -1:
            return -1
        return list_radius(self.n, self.k) if self.radius == -1 else self.radius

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
    """What a chunk, and then a point, adds up. The list and classical fields stay 0 for a
    run without that decoder; `soft` holds each soft decoder's (frame errors, wrong message
    symbols, wrong message bits, undetected errors), in the run's order. An undetected error
    is a wrong message flagged decoded (for the list decoder: a list of candidates without
    the sent message). ml_bound counts the frames where some soft decoder delivered a
    codeword more likely than the one sent: a maximum-likelihood decoder errs there too."""

    frames: int = 0
    list_errors: int = 0  #: frames whose sent message is not in the list
    list_multi: int = 0  #: frames whose list held more than one candidate
    list_candidates: int = 0  #: candidates in all the lists (over frames: the mean list size)
    list_symbols: int = 0  #: wrong message symbols delivered by the list decoder
    list_bits: int = 0
    classical_errors: int = 0
    classical_symbols: int = 0
    classical_bits: int = 0
    list_undetected: int = 0
    classical_undetected: int = 0
    ml_bound: int = 0
    soft: tuple[tuple[int, int, int, int], ...] = ()

    def __add__(self, other: object) -> Counts:
        assert isinstance(other, Counts)
        mine, theirs = self.soft or ((0, 0, 0, 0),) * len(other.soft), other.soft
        soft = tuple(tuple(a + b for a, b in zip(x, y)) for x, y in
                     zip(mine, theirs or ((0, 0, 0, 0),) * len(mine)))
        return Counts._make([*(a + b for a, b in zip(self[:-1], other[:-1])), soft])


class Chunk(NamedTuple):
    """A chunk's counts, and each decoder's seconds on it (in the run's order): the counts
    are a function of the chunk's stream, the seconds what this machine took."""

    counts: Counts
    seconds: tuple[float, ...]

    def __add__(self, other: object) -> Chunk:
        assert isinstance(other, Chunk)
        seconds = self.seconds or (0.0,) * len(other.seconds)
        return Chunk(self.counts + other.counts, tuple(a + b for a, b in zip(seconds,
                                                                             other.seconds)))


def least_errors(run: Run, counts: Counts) -> int:
    """The frame errors of the run's best decoder: the stopping rule waits for each decoder's
    (the list decoder never has more than the classical one, so that one stops a run of
    both).

    >>> least_errors(Run(15, 7, "awgn", decoders="classical,gmd"),
    ...              Counts(classical_errors=9, soft=((4, 6, 7, 0),)))
    4"""
    by_name = {"classical": counts.classical_errors, "list": counts.list_errors}
    hard = [by_name[d] for d in run.decoders.split(",") if d in HARD]
    return min(hard + [soft[0] for soft in counts.soft])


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
    """Chunk `chunk`'s own stream at this point: the same on every machine.

    >>> run = Run(15, 5, "qsc", seed=3)
    >>> chunk_rng(run, 0.1, 2).integers(256, size=4).tolist()  # the same in every run
    [182, 122, 118, 158]"""
    seq = np.random.SeedSequence(entropy=(run.seed, _point_key(run, value)), spawn_key=(chunk,))
    return np.random.Generator(np.random.PCG64(seq))


def channel_key(run: Run, value: float) -> tuple[int, int]:
    """The Philox key of the native channel's frames at this point: (seed, point), the seed
    folded to 64 bits.

    >>> channel_key(Run(15, 5, "awgn", seed=3), 4.0)[0], channel_key(Run(15, 5, "awgn"), 4.0)[1]
    (3, 2141952876253539946)"""
    seed = run.seed
    if seed >> 64:
        seed = int.from_bytes(hashlib.blake2b(str(seed).encode(), digest_size=8).digest(),
                              "little")
    return seed, _point_key(run, value)


def block_rng(run: Run, value: float, chunk: int, block: int) -> np.random.Generator:
    """The stream of block `block` of chunk `chunk`: soft frames are drawn and decoded a
    block at a time (their samples take far more memory than their words), each block from
    its own stream, so the numbers do not depend on the order blocks run in.

    >>> run = Run(15, 5, "awgn", seed=3)
    >>> a, b = (block_rng(run, 4.0, 2, 1).integers(256, size=2) for _ in range(2))
    >>> (a == b).all(), (a != block_rng(run, 4.0, 2, 0).integers(256, size=2)).any()
    (np.True_, np.True_)"""
    seq = np.random.SeedSequence(entropy=(run.seed, _point_key(run, value)),
                                 spawn_key=(chunk, block))
    return np.random.Generator(np.random.PCG64(seq))

