"""Where a point's chunks run: one after the other in this process (`local_chunks`), or as
tasks on a Dask cluster (`dask_chunks`). A chunk is drawn from its own stream, sent through
the channel and decoded by the run's decoders (`chunk_result`): its counts are a pure function
of its arguments, the same wherever it runs; each decoder's seconds on it come along.

The list decoder's frames are tallied natively, and its seconds are those of that tally,
which decodes each frame classically too (so a run of both gets the classical counts from
it, and times the classical decoder on the first frames of each chunk alone); a run without
the list decoder decodes classically on its own. A run with soft decoders, or on the fsk channel,
draws its frames as channel samples: natively by default (`native_soft_chunk`), or, with the
run's channel_impl "numpy", the reference, a block of frames at a time (`soft_chunk`).
"""

from __future__ import annotations

import itertools
import time
from collections import deque
from collections.abc import Callable, Iterable, Iterator
from concurrent.futures import CancelledError, Future, ThreadPoolExecutor
from typing import Any

import numpy as np

from .. import _native
from ..channels import frames
from ..code import ReedSolomon
from ..params import check_threads
from ..soft_channels import channel_snr, soft_frames, symbol_bits
from .decoders import reads_every_word
from .run import Chunk, Counts, Run, block_rng, channel_key, chunk_rng, make_code

__all__ = [
    "chunk_counts",
    "chunk_frames",
    "chunk_result",
    "code_of",
    "dask_chunks",
    "decode_and_count",
    "local_chunks",
    "native_frames",
    "native_soft_chunk",
    "soft_chunk",
]

_BLOCK_VALUES = 1 << 21  # channel samples of a soft block: 16 MB of doubles
_TIMED_SAMPLE = 256  # frames the classical decoder is timed on beside the list decoder


def code_of(n: int, k: int, code: str = "") -> ReedSolomon:
    """The batch coder of the (n, k) code in the convention `code` (rsl.sim.run.make_code),
    made once per process.

    >>> code_of(15, 5) is code_of(15, 5)
    True"""
    return make_code(n, k, code)


Frames = tuple[np.ndarray, np.ndarray, np.ndarray | None]  # messages, received, erasures


def chunk_frames(run: Run, value: float, chunk: int, size: int) -> Frames:
    """The frames of chunk `chunk` (`size` of them) at one channel point.

    >>> msgs, received, erased = chunk_frames(Run(15, 5, "exact"), 3, 0, 4)
    >>> msgs.shape, received.shape, erased
    ((4, 5), (4, 15), None)"""
    return frames(code_of(run.n, run.k, run.code), run, value, size, chunk_rng(run, value, chunk))


def _wrong(delivered: np.ndarray, decoded: np.ndarray, msgs: np.ndarray
           ) -> tuple[int, int, int]:
    """(frame errors, wrong message symbols, wrong message bits) of delivered messages."""
    bad = ~decoded | (delivered != msgs).any(axis=1)
    diff = delivered[bad] ^ msgs[bad]
    return (int(bad.sum()), int(np.count_nonzero(diff)),
            int(np.bitwise_count(diff).sum(dtype=np.int64)))


def _timed(seconds: dict[str, float], who: str, call: Callable[[], Any]) -> Any:
    start = time.perf_counter()
    out = call()
    seconds[who] = seconds.get(who, 0.0) + time.perf_counter() - start
    return out


def _decode_hard(run: Run, msgs: np.ndarray, received: np.ndarray, erased: np.ndarray | None,
                 threads: int, seconds: dict[str, float]) -> Counts:
    """The hard decoders of the run on the frames."""
    names = run.decoders.split(",")
    if run.code:
        return _decode_by_object(run, msgs, received, erased, threads, seconds)
    n, k = run.n, run.k
    mask = None if erased is None else erased.view(np.uint8)
    tally: tuple[int, ...] = (0,) * 8
    if "list" in names:
        tally = _timed(seconds, "list", lambda: _native.tally(
            n, k, msgs, received, mask, run.t_target, threads, run.list_decoder_radius()))
        if "classical" in names:
            # The tally has decoded classically too: decoding all frames again for the time
            # alone would cost a third of a high-rate run; a sample tells the time per frame.
            few = min(len(msgs), _TIMED_SAMPLE)
            start = time.perf_counter()
            _native.decode_classical(n, k, received[:few], None if mask is None else mask[:few],
                                     threads)
            spent = (time.perf_counter() - start) * len(msgs) / max(few, 1)
            seconds["classical"] = seconds.get("classical", 0.0) + spent
        else:
            tally = (*tally[:5], 0, 0, 0)
    elif "classical" in names:
        got, ok = _timed(seconds, "classical", lambda: _native.decode_classical(
            n, k, received, mask, threads))
        tally = (*tally[:5], *_wrong(got, ok, msgs))
    return Counts._make([len(msgs), *tally, ()])


def _decode_by_object(run: Run, msgs: np.ndarray, received: np.ndarray,
                      erased: np.ndarray | None, threads: int, seconds: dict[str, float]
                      ) -> Counts:
    """The hard decoders of a run on another code than rsl_engine's own, through the code
    object's methods, counted as the native tally counts: a list decoder's frame error is a
    list without the sent message, and it delivers the nearest candidate (the list's first),
    or with an empty list the received message part."""
    names = run.decoders.split(",")
    code = code_of(run.n, run.k, run.code)
    got, ok = _timed(seconds, "classical", lambda: code.decode_classical(
        received, erasures=erased, threads=threads))
    tally = [0] * 8
    if "list" in names:
        lists = _timed(seconds, "list", lambda: code.decode(
            received, radius=run.list_decoder_radius(), threads=threads))
        sizes = np.fromiter(map(len, lists), dtype=np.int64, count=len(lists))
        found = np.fromiter(((cands == sent).all(axis=1).any() for cands, sent in
                             zip(lists, msgs, strict=True)), dtype=bool, count=len(lists))
        # An empty list delivers the received message part: classical decoding's answer
        # where it fails, which without erasures it does on every such word (nothing lies
        # within its radius); the few words erasures let it decode are asked again without.
        fallback = got.copy()
        again = np.flatnonzero((sizes == 0) & ok)
        if again.size:
            fallback[again] = code.decode_classical(received[again], threads=threads)[0]
        delivered = np.array([cands[0] if len(cands) else other for cands, other in
                              zip(lists, fallback, strict=True)], dtype=np.uint8
                             ).reshape(msgs.shape)
        errors, symbols, bits = _wrong(delivered[~found], np.zeros((~found).sum(), dtype=bool),
                                       msgs[~found])
        tally[:5] = [errors, int((sizes > 1).sum()), int(sizes.sum()), symbols, bits]
    if "classical" in names:
        tally[5:] = _wrong(got, ok, msgs)
    return Counts._make([len(msgs), *tally, ()])


def decode_and_count(run: Run, sent: Frames, threads: int | None) -> Counts:
    """The run's hard decoders on the frames, frame by frame (the list decoder sees the hard
    decisions alone).

    >>> run = Run(15, 5, "exact")
    >>> decode_and_count(run, chunk_frames(run, 8, 0, 10), 1).list_errors
    10"""
    return _decode_hard(run, *sent, check_threads(threads), {})


def _seconds(run: Run, seconds: dict[str, float]) -> tuple[float, ...]:
    return tuple(seconds.get(who, 0.0) for who in run.decoders.split(","))


def soft_chunk(run: Run, value: float, chunk: int, size: int, threads: int | None = 1) -> Chunk:
    """Chunk `chunk` of a run drawn as channel samples, a block of frames at a time, each
    block from its own stream: the hard decoders get the samples' hard decisions, the soft
    decoders their reliabilities (`ReedSolomon.decode_soft`).

    >>> run = Run(15, 7, "awgn", decoders="classical,gmd")
    >>> soft_chunk(run, 12.0, 0, 100).counts.soft  # (errors, symbols, bits) of gmd
    ((0, 0, 0),)"""
    from .decoders import soft_call

    code, count = code_of(run.n, run.k, run.code), check_threads(threads)
    width = symbol_bits(code) if run.channel == "awgn" else 2 << symbol_bits(code)
    block = max(1, _BLOCK_VALUES // (run.n * width))
    total = Counts(soft=((0, 0, 0),) * len(run.soft))
    seconds: dict[str, float] = {}
    for b, start in enumerate(range(0, size, block)):
        rng = block_rng(run, value, chunk, b)
        msgs, hard, soft, erased = soft_frames(code, run, value, min(block, size - start), rng)
        part = _decode_hard(run, msgs, hard, erased, count, seconds)
        tallies = []
        llr, probs = (soft, None) if run.channel == "awgn" else (None, soft)
        for who in run.soft:
            method, params = soft_call(who)
            got, ok = _timed(seconds, who, lambda: code.decode_soft(
                llr, probs=probs, method=method, threads=count, **params))
            tallies.append(_wrong(got, ok, msgs))
        total += part._replace(soft=tuple(tallies))
    return Chunk(total, _seconds(run, seconds))


def _classical(run: Run, received: np.ndarray, erased: np.ndarray | None, threads: int
               ) -> tuple[np.ndarray, np.ndarray]:
    if run.code:
        code = code_of(run.n, run.k, run.code)
        got, ok = code.decode_classical(received, erasures=erased, threads=threads)
        return got, np.asarray(ok)
    mask = None if erased is None else erased.view(np.uint8)
    return _native.decode_classical(run.n, run.k, received, mask, threads)


def _wrong_at(delivered: np.ndarray, msgs: np.ndarray, bad: np.ndarray) -> tuple[int, int, int]:
    """_wrong's counts where the rows `bad` are the frame errors."""
    diff = delivered[bad] ^ msgs[bad]
    return (len(bad), int(np.count_nonzero(diff)),
            int(np.bitwise_count(diff).sum(dtype=np.int64)))


def native_frames(run: Run, value: float, chunk: int, size: int, threads: int | None = 1
                  ) -> Frames:
    """The frames of chunk `chunk` at one channel point drawn by the native channel: (messages,
    received words, erasures or None).

    >>> msgs, received, erased = native_frames(Run(15, 5, "awgn", decoders="gmd"), 30.0, 0, 4)
    >>> bool((received == code_of(15, 5).encode(msgs)).all()), erased
    (True, None)"""
    code, count = code_of(run.n, run.k, run.code), check_threads(threads)
    m = symbol_bits(code)
    msgs, received, erased = _native.channel_frames(
        run.channel, run.n, run.k, m, channel_snr(run, value, m), channel_key(run, value), chunk,
        0, size, count, run.erasure_threshold, encode=not run.code)
    if run.code:  # the code object writes the codewords in its convention
        received ^= code.encode(msgs, threads=count)
    return msgs, received, erased


def native_soft_chunk(run: Run, value: float, chunk: int, size: int, threads: int | None = 1,
                      sent: Frames | None = None) -> Chunk:
    """Chunk `chunk` of a run drawn as channel samples by the native channel: the hard
    decisions of every frame first (`sent`, when native_frames has drawn them already), then
    the reliabilities of the frames a soft decoder reads, a block at a time. Soft decoders that
    work after the classical decoder alone (rsl.sim.decoders.AFTER_CLASSICAL) read the frames
    it fails on; otherwise, or with erasures (which the soft decoders' own classical pass does
    not take), every frame. A frame's reliabilities do not depend on which frames are read.

    >>> run = Run(15, 7, "awgn", decoders="classical,gmd")
    >>> native_soft_chunk(run, 12.0, 0, 100).counts.soft  # (errors, symbols, bits) of gmd
    ((0, 0, 0),)"""
    from .decoders import soft_call

    code, count = code_of(run.n, run.k, run.code), check_threads(threads)
    n, m = run.n, symbol_bits(code)
    snr, key = channel_snr(run, value, m), channel_key(run, value)
    seconds: dict[str, float] = {}
    if sent is None:
        sent = _timed(seconds, "channel", lambda: native_frames(run, value, chunk, size, count))
    msgs, received, erased = sent
    names = run.decoders.split(",")
    if "list" in names or run.code:
        counts = _decode_hard(run, msgs, received, erased, count, seconds)
        if not run.soft:
            return Chunk(counts, _seconds(run, seconds))
        got, ok = _classical(run, received, None, count)
        differs = (got != msgs).any(axis=1)
    else:
        got, ok = _timed(seconds, "classical", lambda: _classical(run, received, erased, count))
        differs = (got != msgs).any(axis=1)  # one pass over the chunk, for every tally below
        wrong = (_wrong_at(got, msgs, np.flatnonzero(~ok | differs)) if "classical" in names
                 else (0, 0, 0))
        counts = Counts(len(msgs), 0, 0, 0, 0, 0, *wrong)
        if not run.soft:
            return Chunk(counts, _seconds(run, seconds))
    every = reads_every_word(run.decoders) or bool(run.erasure_threshold)
    rows = np.arange(size) if every else np.flatnonzero(~ok)
    # What the classical decoder delivers is every soft decoder's on the frames it decodes.
    base = (0, 0, 0) if every else _wrong_at(got, msgs, np.flatnonzero(ok & differs))
    tallies: list[tuple[int, int, int]] = [base] * len(run.soft)
    width = m if run.channel == "awgn" else 1 << m
    step = max(1, _BLOCK_VALUES // (n * width))
    for begin in range(0, len(rows), step):
        block = rows[begin:begin + step]
        values = _timed(seconds, "channel", lambda: _native.channel_values(
            run.channel, n, m, snr, key, chunk, block, received[block], count))
        llr, probs = (values, None) if run.channel == "awgn" else (None, values)
        for i, who in enumerate(run.soft):
            method, params = soft_call(who)
            got_s, ok_s = _timed(seconds, who, lambda: code.decode_soft(
                llr, probs=probs, method=method, threads=count, **params))
            errors, symbols, bits = _wrong(got_s, ok_s, msgs[block])
            tallies[i] = (tallies[i][0] + errors, tallies[i][1] + symbols, tallies[i][2] + bits)
    return Chunk(counts._replace(soft=tuple(tallies)), _seconds(run, seconds))


def chunk_result(run: Run, value: float, chunk: int, size: int, threads: int | None = 1
                 ) -> Chunk:
    """Chunk `chunk` (of `size` frames) at one channel point, decoded by the run's decoders,
    with each one's seconds. The unit of work for threads and for Dask workers alike.

    >>> chunk = chunk_result(Run(15, 5, "exact", decoders="list"), 8, 0, 10)
    >>> chunk.counts.list_errors, len(chunk.seconds)
    (10, 1)"""
    if run.samples:
        sampled = native_soft_chunk if run.channel_impl == "native" else soft_chunk
        return sampled(run, value, chunk, size, threads)
    seconds: dict[str, float] = {}
    msgs, received, erased = chunk_frames(run, value, chunk, size)
    counts = _decode_hard(run, msgs, received, erased, check_threads(threads), seconds)
    return Chunk(counts, _seconds(run, seconds))


def chunk_counts(run: Run, value: float, chunk: int, size: int, threads: int | None = 1) -> Counts:
    """The counts of chunk_result: a pure function of its arguments.

    >>> chunk_counts(Run(15, 5, "exact"), 5, 0, 64)  # within the classical radius
    Counts(frames=64, list_errors=0, list_multi=0, list_candidates=64, list_symbols=0, \
list_bits=0, classical_errors=0, classical_symbols=0, classical_bits=0, soft=())"""
    return chunk_result(run, value, chunk, size, threads).counts


# A source of chunk results in chunk order: (run, value, sizes) -> iterator of Counts. The
# sizes come lazily, and a source takes only as many as it is about to run: a budget of 10^11
# frames costs nothing until its frames run.
ChunkSource = Callable[[Run, float, Iterable[int]], Iterator[Chunk]]


def local_chunks(threads: int | None = None) -> ChunkSource:
    """Chunks one after the other in this process, each decoded on `threads` threads
    (None: every core). With more than one thread, a helper thread draws the next chunk's
    frames while this one decodes (the decoder releases the GIL), so that work leaves no
    core idle; a point that stops wastes one chunk's frames, never a decode. The decode
    stays on the calling thread, where Ctrl-C reaches it.

    A run drawn as channel samples by the native channel goes the same way: the helper draws
    the next chunk's hard decisions natively while this thread decodes, and the reliabilities
    of the frames its soft decoders read. One drawn by numpy draws and decodes each block in
    turn on this thread (the decoders are then a small part of a block's time).

    >>> source = local_chunks(threads=1)
    >>> [c.counts.frames for c in source(Run(15, 5, "exact"), 3, [4, 2])]
    [4, 2]"""

    def source(run: Run, value: float, sizes: Iterable[int]) -> Iterator[Chunk]:
        numbered = enumerate(sizes)
        native = run.samples and run.channel_impl == "native"
        if threads == 1 or (run.samples and not native):
            for c, size in numbered:
                yield chunk_result(run, value, c, size, threads)
            return
        count = check_threads(threads)

        def draw(run: Run, value: float, chunk: int, size: int) -> Frames:
            if native:
                return native_frames(run, value, chunk, size, count)
            return chunk_frames(run, value, chunk, size)

        with ThreadPoolExecutor(1, thread_name_prefix="rsl-frames") as helper:

            def draw_next() -> tuple[int, int, Future[Frames]] | None:
                chunk = next(numbered, None)
                return None if chunk is None else (*chunk, helper.submit(draw, run, value,
                                                                         *chunk))

            ahead = draw_next()
            while ahead is not None:
                c, size, drawn = ahead
                sent = drawn.result()
                ahead = draw_next()
                if native:
                    yield native_soft_chunk(run, value, c, size, count, sent)
                    continue
                seconds: dict[str, float] = {}
                counts = _decode_hard(run, *sent, count, seconds)
                yield Chunk(counts, _seconds(run, seconds))

    return source


def dask_chunks(client: Any, ahead: int | None = None) -> ChunkSource:
    """Chunks as tasks on a Dask cluster, `ahead` in flight (default: twice the workers'
    threads), results taken in chunk order; the ones still running when a point stops are
    cancelled. Each task decodes on one thread: the workers' threads are the parallelism.
    A cluster lost on the way (its scheduler gone) ends the point in a RuntimeError.

    >>> from distributed import Client  # doctest: +SKIP
    >>> from rsl.sim import run_point
    >>> with Client("tcp://scheduler:8786") as client:  # doctest: +SKIP
    ...     point = run_point(Run(31, 11, "qsc"), 0.3, dask_chunks(client))"""

    def in_order(run: Run, value: float, sizes: Iterable[int]) -> Iterator[Chunk]:
        depth = ahead or max(2, 2 * sum(client.nthreads().values()))
        numbered = enumerate(sizes)
        pending: deque[Any] = deque()
        try:
            while True:
                for c, size in itertools.islice(numbered, depth - len(pending)):
                    pending.append(client.submit(chunk_result, run, value, c, size, 1,
                                                 pure=False))
                if not pending:
                    return
                counts, seconds = pending.popleft().result()
                yield Chunk(Counts(*counts), tuple(seconds))
        finally:
            client.cancel(list(pending))

    def source(run: Run, value: float, sizes: Iterable[int]) -> Iterator[Chunk]:
        try:
            yield from in_order(run, value, sizes)
        except (CancelledError, OSError) as e:
            # A scheduler that goes away shows as a broken connection, or, once the client
            # stops reconnecting, as every task cancelled: either way the cluster is gone.
            why = getattr(e, "reason", None) or str(e).split("\n")[0] or type(e).__name__
            raise RuntimeError(f"lost the Dask cluster: {why}") from e

    return source
