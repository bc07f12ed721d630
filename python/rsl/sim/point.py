"""One channel point: decode chunks of frames until the stopping rule holds (`run_point`),
and what its counts come to (`Point`).

Frames are random messages, encoded, sent through a channel and decoded by each of the run's
decoders on the same received words: by `ReedSolomon.decode` (the list decoder; a frame is
decoded when the sent message is in its list), by `ReedSolomon.decode_classical` and by
`ReedSolomon.decode_soft`'s methods (decoded when it reports success with the sent message).
Everything else counts as a frame error. A point stops when every decoder has seen the run's
frame errors (or at its frame budget).

Symbol and bit error rates after decoding compare the delivered message with the sent one.
The classical and soft decoders deliver their decoded message, or the received message part
when they fail (the code is systematic). The list decoder delivers the sent message when it is
in the list, else the candidate whose codeword is nearest the received word (the first of
equals), else, for an empty list, the received message part.

A record also gives the mean list size (candidates per frame) and the seconds per frame: the
point's wall-clock time, channel and decoders on the run's threads, over its frames; and each
decoder's own seconds, frames per second and milliseconds per frame.
"""

from __future__ import annotations

import time
from collections.abc import Callable
from dataclasses import dataclass
from typing import Any

from .decoders import DEFAULT, HARD, prefix
from .run import Chunk, Counts, Run, chunk_sizes, least_errors
from .sources import ChunkSource, local_chunks
from .stats import fer_interval, tails

__all__ = ["Point", "run_point"]


_HARD_FIELDS = {"list": [f for f in Counts._fields if f.startswith("list_")],
                "classical": [f for f in Counts._fields if f.startswith("classical_")]}


@dataclass
class Point:
    """One channel point's counts and what follows from them."""

    value: float
    frames: int
    list_errors: int
    list_multi: int
    list_candidates: int
    list_symbols: int
    list_bits: int
    classical_errors: int
    classical_symbols: int
    classical_bits: int
    list_undetected: int
    classical_undetected: int
    ml_bound: int
    soft: tuple[tuple[int, int, int, int], ...]  #: as in Counts
    seconds: float
    decoder_seconds: tuple[float, ...] = ()  #: each decoder's, in the run's order

    @classmethod
    def of(cls, value: float, counts: Counts, seconds: float,
           decoder_seconds: tuple[float, ...] = ()) -> Point:
        return cls(value, *counts, seconds=seconds, decoder_seconds=decoder_seconds)

    @classmethod
    def from_record(cls, record: dict[str, Any]) -> Point:
        decoders = str(record.get("decoders", DEFAULT)).split(",")
        hard = [int(record.get(name, 0)) for name in Counts._fields[:-1]]
        # Files written before undetected errors were counted have none.
        soft = tuple(tuple(int(record.get(f"{prefix(who)}_{what}", 0))
                           for what in ("errors", "symbols", "bits", "undetected"))
                     for who in decoders if who not in HARD)
        seconds = tuple(float(record.get(f"{prefix(who)}_seconds", 0.0)) for who in decoders)
        return cls.of(float(record["value"]), Counts._make([*hard, soft]),
                      float(record["seconds"]), seconds)

    def counts(self) -> Counts:
        return Counts(*(getattr(self, name) for name in Counts._fields))

    def record(self, run: Run) -> dict[str, Any]:
        """The point as one flat record: run settings, raw counts, then derived figures, one
        group of columns per decoder (named by its prefix) in the run's order."""
        decoders = run.decoders.split(",")
        seconds = dict(zip(decoders, self.decoder_seconds))
        errors: dict[str, tuple[int, int, int, int]] = {}
        out: dict[str, Any] = {**run.settings(), "value": self.value, "frames": self.frames}
        soft = iter(self.soft)
        for who in decoders:
            if who in HARD:
                out |= {name: getattr(self, name) for name in _HARD_FIELDS[who]}
                errors[who] = tuple(out[f"{who}_{what}"]
                                    for what in ("errors", "symbols", "bits", "undetected"))
            else:
                errors[who] = next(soft, (0, 0, 0, 0))
                out |= dict(zip((f"{prefix(who)}_{what}"
                                 for what in ("errors", "symbols", "bits", "undetected")),
                                errors[who]))
        out["seconds"] = self.seconds
        out |= {f"{prefix(who)}_seconds": seconds.get(who, 0.0) for who in decoders}
        frames = max(self.frames, 1)
        if run.soft:
            fer, lo, hi = fer_interval(self.ml_bound, frames)
            out |= {"ml_bound": self.ml_bound, "ml_fer": fer, "ml_fer_low": lo, "ml_fer_high": hi}
        m = run.bits  # a symbol of GF(2^m) carries m bits
        for who in decoders:
            wrong, symbols, bits, undetected = errors[who]
            fer, lo, hi = fer_interval(wrong, frames)
            p, spent = prefix(who), seconds.get(who, 0.0)
            out |= {f"{p}_fer": fer, f"{p}_fer_low": lo, f"{p}_fer_high": hi,
                    f"{p}_ser": symbols / (frames * run.k), f"{p}_ber": bits / (frames * run.k * m),
                    f"{p}_frames_per_s": self.frames / spent if spent > 0 else 0.0,
                    f"{p}_ms_per_frame": spent / frames * 1e3,
                    f"{p}_undetected_share": undetected / wrong if wrong else 0.0}
            if run.soft:  # how far from maximum likelihood on the same frames
                out[f"{p}_vs_ml"] = wrong / self.ml_bound if self.ml_bound else float("nan")
        if "list" in decoders:
            out["mean_list"] = self.list_candidates / frames
        tail_c, tail_l = tails(run, self.value)
        out |= {"tail_classical": tail_c, "tail_list": tail_l}
        out["seconds_per_frame"] = self.seconds / frames
        out["mbps"] = self.frames * run.k * m / self.seconds / 1e6 if self.seconds > 0 else 0.0
        return out


def run_point(
    run: Run,
    value: float,
    source: ChunkSource | None = None,
    progress: Callable[[Counts], None] | None = None,
) -> Point:
    """Decode chunks of frames at one channel point until the stopping rule holds.

    >>> point = run_point(Run(15, 5, "exact", max_errors=20), 8)  # beyond the list radius
    >>> point.frames, point.list_errors, point.classical_errors
    (256, 256, 256)"""
    value = run.check_value(value)
    source = source or local_chunks()
    start = time.perf_counter()
    total = Chunk(Counts(soft=((0, 0, 0, 0),) * len(run.soft)), ())
    chunks = source(run, value, chunk_sizes(run))
    try:
        for part in chunks:
            total += part
            if progress is not None:
                progress(total.counts)
            if least_errors(run, total.counts) >= run.max_errors:
                break
    finally:
        # The point's own time: a source may wait, as it closes, for its cancelled chunks.
        elapsed = time.perf_counter() - start
        close = getattr(chunks, "close", None)
        if close is not None:
            close()
    seconds = total.seconds or (0.0,) * len(run.decoders.split(","))
    return Point.of(value, total.counts, elapsed, seconds)
