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
from collections.abc import Callable, Iterable, Iterator, Sequence
from concurrent.futures import CancelledError, Future, ThreadPoolExecutor
from typing import Any

import numpy as np

from .. import _native
from ..channels import frames
from ..code import ReedSolomon
from ..params import check_threads
from ..soft.channels import channel_snr, soft_frames, symbol_bits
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
           ) -> tuple[int, int, int, int]:
    """(frame errors, wrong message symbols, wrong message bits, undetected errors: wrong
    and flagged decoded) of delivered messages."""
    wrong = (delivered != msgs).any(axis=1)
    bad = ~decoded | wrong
    diff = delivered[bad] ^ msgs[bad]
    return (int(bad.sum()), int(np.count_nonzero(diff)),
            int(np.bitwise_count(diff).sum(dtype=np.int64)), int((decoded & wrong).sum()))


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
    # The native tally's order: list errors, multi, candidates, symbols, bits; classical
    # errors, symbols, bits; list and classical undetected errors.
    tally: tuple[int, ...] = (0,) * 10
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
            tally = (*tally[:5], 0, 0, 0, tally[8], 0)
    elif "classical" in names:
        got, ok = _timed(seconds, "classical", lambda: _native.decode_classical(
            n, k, received, mask, threads))
        errors, symbols, bits, undetected = _wrong(got, ok, msgs)
        tally = (*tally[:5], errors, symbols, bits, 0, undetected)
    return Counts._make([len(msgs), *tally, 0, ()])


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
    tally = [0] * 10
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
        errors, symbols, bits, _ = _wrong(delivered[~found],
                                          np.zeros((~found).sum(), dtype=bool), msgs[~found])
        tally[:5] = [errors, int((sizes > 1).sum()), int(sizes.sum()), symbols, bits]
        tally[8] = int(((sizes > 0) & ~found).sum())
    if "classical" in names:
        errors, symbols, bits, undetected = _wrong(got, ok, msgs)
        tally[5:8], tally[9] = [errors, symbols, bits], undetected
    return Counts._make([len(msgs), *tally, 0, ()])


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
    >>> soft_chunk(run, 12.0, 0, 100).counts.soft  # (errors, symbols, bits, undetected)
    ((0, 0, 0, 0),)"""
    code, count = code_of(run.n, run.k, run.code), check_threads(threads)
    width = symbol_bits(code) if run.channel == "awgn" else 2 << symbol_bits(code)
    block = max(1, _BLOCK_VALUES // (run.n * width))
    total = Counts(soft=((0, 0, 0, 0),) * len(run.soft))
    seconds: dict[str, float] = {}
    for b, start in enumerate(range(0, size, block)):
        rng = block_rng(run, value, chunk, b)
        msgs, hard, soft, erased = soft_frames(code, run, value, min(block, size - start), rng)
        part = _decode_hard(run, msgs, hard, erased, count, seconds)
        tallies, likelier = _decode_soft(run, code, msgs, soft, count, seconds)
        total += part._replace(soft=tallies, ml_bound=likelier)
    return Chunk(total, _seconds(run, seconds))


def _decode_soft(run: Run, code: ReedSolomon, msgs: np.ndarray, soft: np.ndarray, threads: int,
                 seconds: dict[str, float]) -> tuple[tuple[tuple[int, int, int, int], ...], int]:
    """Each soft decoder's tally on the frames, and the frames where some decoder delivered a
    codeword more likely than the one sent: a maximum-likelihood decoder errs on those too."""
    from .decoders import soft_call

    llr, probs = (soft, None) if run.channel == "awgn" else (None, soft)
    sent = _sent_distances(code, msgs, soft, run.channel == "awgn")
    tallies = []
    likelier = np.zeros(len(msgs), bool)
    for who in run.soft:
        method, params = soft_call(who)
        got = _timed(seconds, who, lambda: code.decode_soft(
            llr, probs=probs, method=method, threads=threads, with_codewords=True, **params))
        tallies.append(_wrong(got.messages, _per_frame(got.decoded), msgs))
        wrong = (got.messages != msgs).any(axis=1)
        # Distances are equal to the last bits on the sent codeword itself: a margin keeps a
        # right answer from counting.
        nearer = got.distances < sent - 1e-9 * np.maximum(1.0, np.abs(sent))
        likelier |= wrong & (nearer if nearer.ndim == 1 else nearer.any(axis=1))
    return tuple(tallies), int(likelier.sum())


def _per_frame(flags: np.ndarray) -> np.ndarray:
    """One flag a frame from one a codeword: all of an interleaved block's."""
    return flags if flags.ndim == 1 else flags.all(axis=1)


def _sent_distances(code: ReedSolomon, msgs: np.ndarray, soft: np.ndarray, llr: bool
                    ) -> np.ndarray:
    """The distance of each frame's sent codeword from the hard decisions in decode_soft's
    metric: Σ |LLR| over the bits where they differ, or Σ ln P(hard) / P(sent) over the
    symbols; (N,) or, interleaved, (N, I) one a codeword."""
    sent = code.encode(msgs)
    if llr:
        m = soft.shape[-1]
        bits = np.unpackbits(sent[..., None], axis=-1, count=m, bitorder="little")
        cost = np.where((bits == 1) != (soft < 0), np.abs(soft), 0.0).sum(axis=-1)
    else:
        top = soft.max(axis=-1)
        with np.errstate(divide="ignore"):
            cost = np.log(top) - np.log(np.take_along_axis(soft, sent[..., None], -1)[..., 0])
    i = code.interleave
    if i == 1:
        return cost.sum(axis=-1)
    return cost.reshape(len(cost), -1, i).sum(axis=1)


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
    decisions of every frame first (`sent`, when native_frames has drawn them already), which
    the hard decoders read, then the reliabilities for the soft decoders a block of frames at a
    time. A frame's reliabilities do not depend on the block it is drawn in.

    >>> run = Run(15, 7, "awgn", decoders="classical,gmd")
    >>> native_soft_chunk(run, 12.0, 0, 100).counts.soft  # (errors, symbols, bits, undetected)
    ((0, 0, 0, 0),)"""
    code, count = code_of(run.n, run.k, run.code), check_threads(threads)
    n, m = run.n, symbol_bits(code)
    snr, key = channel_snr(run, value, m), channel_key(run, value)
    seconds: dict[str, float] = {}
    if sent is None:
        sent = _timed(seconds, "channel", lambda: native_frames(run, value, chunk, size, count))
    msgs, received, erased = sent
    total = _decode_hard(run, msgs, received, erased, count, seconds)
    if not run.soft:
        return Chunk(total, _seconds(run, seconds))
    total = total._replace(soft=((0, 0, 0, 0),) * len(run.soft))
    width = m if run.channel == "awgn" else 1 << m
    step = max(1, _BLOCK_VALUES // (n * width))
    for begin in range(0, size, step):
        block = np.arange(begin, min(size, begin + step))
        values = _timed(seconds, "channel", lambda: _native.channel_values(
            run.channel, n, m, snr, key, chunk, block, received[block], count))
        tallies, likelier = _decode_soft(run, code, msgs[block], values, count, seconds)
        total += Counts(soft=tallies, ml_bound=likelier)
    return Chunk(total, _seconds(run, seconds))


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
list_bits=0, classical_errors=0, classical_symbols=0, classical_bits=0, list_undetected=0, \
classical_undetected=0, ml_bound=0, soft=())"""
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
