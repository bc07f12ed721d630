"""`rsl simulate --channel ...`: error-rate curves on the command line.

The table goes to stdout one line per finished point; the progress bar (frames, frame
errors, running FER of the point being run) to a terminal's stderr. Ctrl-C stops the run
between or inside points: the finished points stay printed, in --out and in the plot.
"""

from __future__ import annotations

import argparse
import contextlib
import math
import re
import signal
import sys
import threading
from collections.abc import Iterator
from contextlib import ExitStack
from typing import Any, TextIO

from tqdm import tqdm

from ..channels import CHANNELS
from ..params import classical_radius
from ..sim.point import run_point
from ..sim.points_file import PointsFile
from ..sim.table_text import header, table_head, table_line
from ..sim.run import Counts, Run
from ..sim.sources import dask_chunks, local_chunks
from ..sim.stats import list_radius_or_none
from .common import check_plot

__all__ = ["add_arguments", "parse_points", "run_command", "wanted"]

CLUSTER_MISSING = "--scheduler needs dask distributed: pip install 'rsl_engine[cluster]'"


def parse_points(text: str) -> list[float]:
    """Channel points: a comma list, or start:stop:step with stop included.

    >>> parse_points("0.25:0.40:0.05")
    [0.25, 0.3, 0.35, 0.4]
    >>> parse_points("3, 4.5,6")
    [3.0, 4.5, 6.0]
    """
    parts = text.split(":")
    try:
        if len(parts) == 3:
            start, stop, step = map(float, parts)
            if not step > 0 or not stop >= start or not math.isfinite(stop - start):
                raise argparse.ArgumentTypeError(
                    f"start:stop:step needs step > 0 and stop >= start, got {text!r}")
            count = math.floor((stop - start) / step + 1e-9) + 1
            if count > 10_000:
                raise argparse.ArgumentTypeError(f"{count} points is too many, got {text!r}")
            return [float(f"{start + i * step:.12g}") for i in range(count)]
        if len(parts) == 1:
            values = [float(v) for v in re.split(r"\s*,\s*", text.strip()) if v]
            if values and all(math.isfinite(v) for v in values):
                return values
    except ValueError:
        pass
    raise argparse.ArgumentTypeError(f"expected a comma list or start:stop:step, got {text!r}")


def _positive(text: str) -> int:
    try:
        value = int(text)
    except ValueError:
        raise argparse.ArgumentTypeError(f"expected a positive integer, got {text!r}") from None
    if value < 1:
        raise argparse.ArgumentTypeError(f"expected a positive integer, got {text!r}")
    return value


def add_arguments(sim: argparse.ArgumentParser) -> None:
    """The curve options of `rsl simulate`; --channel (or --p, --ebn0) selects the curves.

    >>> parser = argparse.ArgumentParser()
    >>> add_arguments(parser)
    >>> parser.parse_args(["--p", "0.1:0.3:0.1", "--max-errors", "50"]).p
    [0.1, 0.2, 0.3]
"""
    g = sim.add_argument_group(
        "error-rate curves",
        "With --channel (or --p / --ebn0): frame, symbol and bit error rates of the list decoder "
        "and the classical decoder on the same frames, one table line per channel point, "
        "each point stopped after --max-errors list-decoder frame errors or --max-frames "
        "frames. --errors gives the points of --channel exact, --seed the random streams.",
    )
    g.add_argument("--channel", choices=CHANNELS,
                   help="exact: t symbol errors; qsc: q-ary symmetric; awgn: BPSK, hard decisions")
    g.add_argument("--p", type=parse_points, metavar="LIST",
                   help="qsc symbol error probabilities: P1,P2,... or START:STOP:STEP")
    g.add_argument("--ebn0", type=parse_points, metavar="LIST",
                   help="awgn Eb/N0 values in dB: E1,E2,... or START:STOP:STEP")
    g.add_argument("--erasure-threshold", type=float, default=0.0, metavar="TAU",
                   help="awgn: erase a symbol for the classical decoder when a bit's |y| < TAU "
                   "(signal amplitude 1; default 0: no erasures)")
    g.add_argument("--max-errors", type=_positive, default=100, metavar="N",
                   help="stop a point after N list-decoder frame errors (default 100)")
    g.add_argument("--max-frames", type=_positive, default=1_000_000, metavar="N",
                   help="... or after N frames (default 1000000)")
    g.add_argument("--chunk", type=_positive, default=8192, metavar="N",
                   help="largest chunk of frames (default 8192; part of what the numbers "
                   "depend on, with the seed)")
    g.add_argument("--threads", type=_positive, metavar="N",
                   help="decoder threads (default: every core)")
    g.add_argument("--out", metavar="FILE",
                   help="append each finished point to FILE (.csv or .json)")
    g.add_argument("--resume", action="store_true",
                   help="continue the run in --out: its finished points are kept, not rerun")
    g.add_argument("--scheduler", metavar="ADDRESS",
                   help="run the chunks on the Dask cluster of this scheduler "
                   "(e.g. tcp://host:8786); same numbers as a local run")


def wanted(args: argparse.Namespace) -> bool:
    """Whether the arguments ask for curves rather than the exact-t success table.

    >>> wanted(argparse.Namespace(channel=None, p=None, ebn0=[4.0, 5.0]))
    True
"""
    return args.channel is not None or args.p is not None or args.ebn0 is not None


def _run_and_points(args: argparse.Namespace) -> tuple[Run, list[float]]:
    given = {"qsc": args.p, "awgn": args.ebn0}
    channel = args.channel or ("qsc" if args.p is not None else "awgn")
    for name, flag in (("qsc", "--p"), ("awgn", "--ebn0")):
        if given[name] is not None and channel != name:
            raise ValueError(f"{flag} is for --channel {name}, not {channel}")
    run = Run(args.n, args.k, channel, args.seed, args.max_errors, args.max_frames, args.chunk,
              erasure_threshold=args.erasure_threshold)
    if channel == "exact":
        t0 = classical_radius(args.n, args.k)
        if args.errors:  # its ends, before a range of 10^11 counts is expanded
            run.check_value(args.errors[0])
            run.check_value(args.errors[-1])
        values: list[float] = list(args.errors) if args.errors is not None else list(
            range(max(0, t0 - 2), min(args.n, t0 + 5) + 1)
        )
    else:
        values = given[channel] or []
        if not values:
            raise ValueError(f"--channel {channel} needs {'--p' if channel == 'qsc' else '--ebn0'}")
    return run, list(dict.fromkeys(run.check_value(v) for v in values))


def _cluster(stack: ExitStack, address: str) -> Any:
    try:
        from distributed import Client
    except ImportError:
        raise RuntimeError(CLUSTER_MISSING) from None
    return stack.enter_context(Client(address, timeout="20s"))  # type: ignore[no-untyped-call]


def run_command(args: argparse.Namespace, out: TextIO) -> int:
    """Run the curves the arguments ask for; the exit status (0, or 130 after Ctrl-C).

    >>> import io
    >>> from rsl.cli import parser
    >>> args = parser().parse_args(["simulate", "-n", "15", "-k", "5", "--channel", "exact",
    ...                              "--errors", "7", "--max-errors", "5", "--no-progress"])
    >>> out = io.StringIO()
    >>> run_command(args, out)
    0
    >>> out.getvalue().splitlines()[-1].split("|")[:2]  # doctest: +NORMALIZE_WHITESPACE +ELLIPSIS
    ['       7       256 ', '    256 1.000e+00 [9.86e-01, 1.00e+00] ...']
"""
    run, values = _run_and_points(args)
    if args.resume and not args.out:
        raise ValueError("--resume needs --out FILE")
    plot = check_plot(args.plot)  # before the long run, not after it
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
        for line in header(run, radius) + table_head(run, radius):
            print(line, file=out)
        for p in done:
            print(table_line(run, p), file=out)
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
                    print(table_line(run, point), file=out, flush=True)
        except KeyboardInterrupt:
            kept = f", {points_file.outcome()}" if points_file is not None else ""
            done_text = "1 point" if len(points) == 1 else f"{len(points)} points"
            print(f"rsl simulate: interrupted; {done_text} finished{kept}",
                  file=sys.stderr)
            status = 130
    if plot is not None and points:
        from ..sim.plots import plot_fer

        plot_fer(run, points, radius, plot)
        print(f"plot: {plot}", file=out)
    return status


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
    # The bar fills with frame errors, the usual end of a point; disable=None: it shows only
    # on a terminal, never in a log or a pipe.
    with tqdm(total=run.max_errors, unit="FE", desc=label, leave=False,
              disable=None if progress else True) as bar:

        def update(total: Counts) -> None:
            bar.update(min(total.list_errors, run.max_errors) - bar.n)
            bar.set_postfix(frames=total.frames,
                            FER=f"{total.list_errors / total.frames:.2e}", refresh=False)
            bar.refresh()

        return run_point(run, value, source, update)
