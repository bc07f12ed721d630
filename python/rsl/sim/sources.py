"""Where a point's chunks run: one after the other in this process (`local_chunks`), or as
tasks on a Dask cluster (`dask_chunks`). A chunk is drawn from its own stream, sent through
the channel and decoded by the run's decoders (`chunk_result`): its counts are a pure function
of its arguments, the same wherever it runs; each decoder's seconds on it come along.

The list decoder's frames are tallied natively, and its seconds are those of that tally,
which decodes each frame classically too (so a run of both gets the classical counts from
it, and times the classical decoder on the first frames of each chunk alone); a run without
the list decoder decodes classically on its own. A run with soft decoders, or on the fsk channel,
draws and decodes its chunks a block of frames at a time (`soft_chunk`).
"""

from __future__ import annotations

import itertools
import time
from collections import deque
from collections.abc import Callable, Iterable, Iterator, Sequence
from concurrent.futures import CancelledError, Future, ThreadPoolExecutor
from typing import Any

import numpy as np

from .. import _native
from ..channels import frames
from ..code import ReedSolomon
from ..params import check_threads
from ..soft_channels import soft_frames, symbol_bits
from .run import Chunk, Counts, Run, block_rng, chunk_rng, make_code

__all__ = [
    "chunk_counts",
    "chunk_frames",
    "chunk_result",
    "code_of",
    "dask_chunks",
    "decode_and_count",
    "local_chunks",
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


def chunk_result(run: Run, value: float, chunk: int, size: int, threads: int | None = 1
                 ) -> Chunk:
    """Chunk `chunk` (of `size` frames) at one channel point, decoded by the run's decoders,
    with each one's seconds. The unit of work for threads and for Dask workers alike.

    >>> chunk = chunk_result(Run(15, 5, "exact", decoders="list"), 8, 0, 10)
    >>> chunk.counts.list_errors, len(chunk.seconds)
    (10, 1)"""
    if run.samples:
        return soft_chunk(run, value, chunk, size, threads)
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

    A run drawn as channel samples draws and decodes each block in turn on this thread
    (the decoders are then a small part of a block's time).

    >>> source = local_chunks(threads=1)
    >>> [c.counts.frames for c in source(Run(15, 5, "exact"), 3, [4, 2])]
    [4, 2]"""

    def source(run: Run, value: float, sizes: Iterable[int]) -> Iterator[Chunk]:
        numbered = enumerate(sizes)
        if threads == 1 or run.samples:
            for c, size in numbered:
                yield chunk_result(run, value, c, size, threads)
            return
        with ThreadPoolExecutor(1, thread_name_prefix="rsl-frames") as helper:

            def draw_next() -> Future[Frames] | None:
                chunk = next(numbered, None)
                return None if chunk is None else helper.submit(chunk_frames, run, value, *chunk)

            ahead = draw_next()
            count = check_threads(threads)
            while ahead is not None:
                msgs, received, erased = ahead.result()
                ahead = draw_next()
                seconds: dict[str, float] = {}
                counts = _decode_hard(run, msgs, received, erased, count, seconds)
                yield Chunk(counts, _seconds(run, seconds))

    return source


def _executing(dask_worker: Any) -> int:
    """The tasks a worker runs now, cancelled ones included (run on the worker)."""
    return int(dask_worker.state.executing_count)


def _drain(client: Any, cancelled: Sequence[Any], limit: float = 600.0) -> None:
    """Wait until the workers run nothing: a cancelled task that had started runs to its end
    (the scheduler forgets it at once, its worker does not), and the next point's chunks would
    queue behind it, their time counted as the next point's."""
    deadline = time.monotonic() + limit
    while cancelled and time.monotonic() < deadline:
        if not any(client.run(_executing).values()):
            return
        time.sleep(0.05)


def dask_chunks(client: Any, ahead: int | None = None) -> ChunkSource:
    """Chunks as tasks on a Dask cluster, `ahead` in flight (default: twice the workers'
    threads), results taken in chunk order; the ones still queued when a point stops are
    cancelled, and the point waits for the ones already running (they cannot be stopped
    midway), outside its own time, so that the next point's time is its own too. Each task
    decodes on one thread: the workers' threads are the parallelism. A cluster lost on the
    way (its scheduler gone) ends the point in a RuntimeError.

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
        except GeneratorExit:  # the point stopped; a lost cluster has nothing left to wait for
            client.cancel(list(pending))
            _drain(client, list(pending))
            raise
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
