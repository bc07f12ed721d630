"""How `rsl simulate` runs its points: one after the other, locally or on a Dask cluster.

The table goes to stdout one line per finished point; the progress bar (frames, frame
errors, running FER of the point being run) to a terminal's stderr. Ctrl-C stops the run
between or inside points: the finished points stay printed, in --out and in the plot.
"""

from __future__ import annotations

import argparse
import asyncio
import contextlib
import logging
import signal
import sys
import threading
from collections.abc import Iterator
from contextlib import ExitStack
from pathlib import Path
from typing import Any, TextIO

from tqdm import tqdm

from ..sim.point import Point, run_point
from ..sim.points_file import PointsFile
from ..sim.run import Counts, Run, least_errors
from ..sim.sources import dask_chunks, local_chunks
from ..sim.stats import list_radius_or_none
from ..sim.table import Row
from ..sim.table_text import header, table_head, table_line
from .common import check_plot

__all__ = ["run_command"]

CLUSTER_MISSING = "--scheduler needs dask distributed: pip install 'rsl_engine[cluster]'"


CONNECT_SECONDS = 20.0  # to reach the scheduler, and to get it back once lost mid-run


def _cluster(stack: ExitStack, address: str) -> Any:
    try:
        from distributed import Client
    except ImportError:
        raise RuntimeError(CLUSTER_MISSING) from None
    # distributed logs each failed reconnection with its traceback; the command's own error
    # line says what happened.
    logging.disable(logging.CRITICAL)
    stack.callback(logging.disable, logging.NOTSET)
    try:
        # Client's own timeout leaves its handshake unbounded: a port that accepts and stays
        # silent would hold it for ever, so a scheduler has to answer within the time first.
        asyncio.run(asyncio.wait_for(_identity(address), CONNECT_SECONDS))
        client = Client(address, timeout=CONNECT_SECONDS)  # type: ignore[no-untyped-call]
    except KeyboardInterrupt:
        print(f"rsl simulate: interrupted while connecting to {address}", file=sys.stderr)
        raise SystemExit(130) from None
    except Exception as e:
        if isinstance(e, TimeoutError):
            reason = f"no answer within {CONNECT_SECONDS:g} s"
        elif isinstance(e, MemoryError):  # a length read from bytes of another protocol
            reason = "it answers in another protocol"
        else:
            reason = str(e) or type(e).__name__
        raise RuntimeError(f"no Dask scheduler at {address}: {reason}") from None
    return stack.enter_context(client)


async def _identity(address: str) -> None:
    """Ask the server at the address who it is; ValueError unless it is a Dask scheduler."""
    from distributed.comm.core import connect

    # Its retries (a scheduler still starting) end a little before the caller's limit, so a
    # refused connection is said as such.
    comm = await connect(address, timeout=0.9 * CONNECT_SECONDS)  # type: ignore[no-untyped-call]
    try:
        await comm.write({"op": "identity"})
        who = await comm.read()
    finally:
        comm.abort()
    kind = who.get("type") if isinstance(who, dict) else None
    if kind != "Scheduler":
        raise ValueError(f"it answered as {kind or 'something else'}, not a scheduler")


def run_command(run: Run, values: list[float], args: argparse.Namespace, out: TextIO) -> int:
    """Run the points of `run` at `values` (the output options in `args`); the exit status
    (0, or 130 after Ctrl-C).

    >>> import io
    >>> from rsl.cli import parser
    >>> args = parser().parse_args(["simulate", "--wide", "--no-progress"])
    >>> out = io.StringIO()
    >>> run_command(Run(15, 5, "exact", max_errors=5), [8], args, out)
    0
    >>> out.getvalue().splitlines()[-1].split("|")[:2]  # doctest: +NORMALIZE_WHITESPACE +ELLIPSIS
    ['      8       256 ', '    256 1.000e+00     0 [9.86e-01, 1.00e+00] ...']
"""
    plot = check_plot(args.plot)  # before the long run, not after it
    success_plot = None
    if plot is not None and run.channel == "exact":  # the success curve, beside it
        success_plot = check_plot(str(plot.with_name(f"{plot.stem}-success{plot.suffix}")))
    points_file = PointsFile(args.out, run) if args.out else None
    if points_file is not None and not args.resume:
        points_file.check_fresh()
    done = points_file.resume() if points_file is not None and args.resume else []

    status = 0
    with ExitStack() as stack:
        if points_file is not None:
            stack.callback(points_file.close)  # the lock ends with the run
        if args.scheduler:
            source = dask_chunks(_cluster(stack, args.scheduler))
        else:
            source = local_chunks(args.threads)
        radius = list_radius_or_none(run)
        for line in header(run, radius) + _snr_line(run, args) + table_head(run, radius,
                                                                             args.wide):
            print(line, file=out)
        for p in done:
            print(table_line(run, p, args.wide), file=out)
        points = list(done)
        finished = {p.value for p in done}
        try:
            for value in values:
                if value in finished:
                    continue
                point = _one_point(run, value, source, not args.no_progress)
                with _ctrl_c_after():
                    points.append(point)
                    if points_file is not None:
                        points_file.append(point)
                    print(table_line(run, point, args.wide), file=out, flush=True)
        except KeyboardInterrupt:
            kept = f", {points_file.outcome()}" if points_file is not None else ""
            done_text = "1 point" if len(points) == 1 else f"{len(points)} points"
            print(f"rsl simulate: interrupted; {done_text} finished{kept}",
                  file=sys.stderr)
            status = 130
    if plot is not None and points:
        _plot(run, points, radius, plot, success_plot, out)
    return status


def _snr_line(run: Run, args: argparse.Namespace) -> list[str]:
    """What the Eb/N0 column means in SNR, for points given as --snr2500."""
    if getattr(args, "snr2500", None) is None:
        return []
    from ..sim.sources import code_of
    from ..soft.channels import JT65_SYMBOL_TIME, snr2500_offset, symbol_bits

    time = float(args.symbol_time or JT65_SYMBOL_TIME)
    offset = snr2500_offset(run.n, run.k, symbol_bits(code_of(run.n, run.k, run.code)), time)
    return [f"SNR in 2500 Hz = Eb/N0 - {offset:.2f} dB (symbol time {time:.4g} s)"]


def _plot(run: Run, points: list[Point], radius: int | None, plot: Path, success: Path | None,
          out: TextIO) -> None:
    """The FER curves, and for the exact channel the fraction of words decoded."""
    from ..sim.plots import plot_fer, plot_success

    plot_fer(run, points, radius, plot)
    print(f"plot: {plot}", file=out)
    if success is not None:
        rows = [Row.of(p) for p in sorted(points, key=lambda p: p.value)]
        plot_success(rows, run.n, run.k, success, run.bits)
        print(f"plot: {success}", file=out)


@contextlib.contextmanager
def _ctrl_c_after() -> Iterator[None]:
    """Hold Ctrl-C until the block ends, so a point is kept and printed whole or not at all."""
    if threading.current_thread() is not threading.main_thread():
        yield
        return
    caught: list[int] = []
    previous = signal.signal(signal.SIGINT, lambda signum, frame: caught.append(signum))
    try:
        yield
    finally:
        signal.signal(signal.SIGINT, previous)
        if caught and callable(previous):
            previous(signal.SIGINT, None)


def _one_point(run: Run, value: float, source: Any, progress: bool) -> Any:
    label = f"{value:g}" if run.channel != "exact" else f"t={value}"
    # The bar fills towards whichever end of the point is nearer: frame errors (the usual end
    # of a point) or the frame budget (the end of a point that sees none, as the exact channel
    # below the list radius). disable=None: it shows only on a terminal, never in a log or a
    # pipe.
    with tqdm(total=1000, desc=label, leave=False, disable=None if progress else True,
              bar_format="{desc}: {percentage:3.0f}%|{bar}| {elapsed}{postfix}") as bar:

        def update(total: Counts) -> None:
            errors = least_errors(run, total)
            done = max(errors / run.max_errors, total.frames / run.max_frames)
            bar.set_postfix(frames=total.frames, FE=errors,
                            FER=f"{errors / total.frames:.2e}", refresh=False)
            bar.update(min(1000, int(1000 * done)) - bar.n)
            bar.refresh()

        return run_point(run, value, source, update)
