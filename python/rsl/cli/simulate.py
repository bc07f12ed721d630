"""`rsl simulate`: the list decoder beside the classical decoder on random frames, one table
line per channel point — exactly t errors per frame (the default channel, `exact`), or the
qsc, awgn and fsk channels' error-rate curves; other decoders beside them with --decoders.
Its options, and the run and points they ask for; rsl.cli.curves runs the points.

An option that does not apply to the chosen channel (or run) is an error, never ignored.
"""

from __future__ import annotations

import argparse
import math
import re
from typing import Any, TextIO

import numpy as np

from ..channels import CHANNELS
from ..params import classical_radius, list_decodable, list_radius
from ..sim.decoders import DEFAULT, parse_decoders
from ..sim.run import CHANNEL_IMPLS, Run
from ..sim.sources import code_of
from ..soft.channels import JT65_SYMBOL_TIME, snr2500_offset, symbol_bits
from . import curves
from .common import check_cwd, int_arg, quote
from .conventions import code_size, convention_args

__all__ = ["add_parser", "default_errors", "parse_errors", "parse_points", "run", "settings"]

DEFAULT_N, DEFAULT_K = 31, 11
MAX_FRAMES = {"exact": 1000, "qsc": 1_000_000, "awgn": 1_000_000, "fsk": 1_000_000}

# The options that choose some channels' points or behaviour: (flag, channels).
CHANNEL_OPTIONS = {
    "errors": ("--errors", ("exact",)),
    "p": ("--p", ("qsc",)),
    "ebn0": ("--ebn0", ("awgn", "fsk")),
    "snr2500": ("--snr2500", ("fsk",)),
    "symbol_time": ("--symbol-time", ("fsk",)),
    "erasure_threshold": ("--erasure-threshold", ("awgn",)),
}
# Options of the success table before it joined the native pipeline: what to use instead.
GONE = {
    "words": "--words: use --max-frames N (up to N frames per error count, default "
             f"{MAX_FRAMES['exact']}; a point also stops at --max-errors list-decoder frame "
             "errors)",
    "trace_dir": "--trace-dir: simulate decodes natively and writes no trace (rsl decode "
                 "--trace-dir keeps wu_decode's debug.txt)",
}


def parse_errors(text: str) -> range:
    """An error-count range for --errors: "A-B" (both included), "A:B", or one number. The
    range is not expanded: its bounds are checked against n first.

    >>> parse_errors("8-13")
    range(8, 14)
    >>> list(parse_errors("12"))
    [12]
    """
    m = re.fullmatch(r"\s*([0-9]+)\s*(?:[-:]\s*([0-9]+)\s*)?", text, re.ASCII)
    if m is None or len(text) > 4000:
        raise argparse.ArgumentTypeError(f"expected A-B or a number, got {quote(text)}")
    lo = int(m[1])
    hi = int(m[2]) if m[2] is not None else lo
    if hi < lo:
        raise argparse.ArgumentTypeError(f"empty range {quote(text)}")
    return range(lo, hi + 1)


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


def _decoders(text: str) -> str:
    try:
        return parse_decoders(text)
    except ValueError as e:
        raise argparse.ArgumentTypeError(str(e)) from None


def _seconds(text: str) -> float:
    try:
        value = float(text)
    except ValueError:
        value = math.nan
    if not 0 < value < 1e6:
        raise argparse.ArgumentTypeError(f"expected seconds above 0, got {quote(text)}")
    return value


def _positive(text: str) -> int:
    value = int_arg(text)
    if value < 1:
        raise argparse.ArgumentTypeError(f"expected a positive integer, got {quote(text)}")
    return value


def default_errors(n: int, k: int, radius: int | None = None) -> range:
    """The exact channel's default error counts: classical radius − 2 to the list decoder's
    radius + 2 (list_radius, or radius when given; at least the classical radius); within
    0..n.

    >>> default_errors(31, 11), default_errors(255, 223), default_errors(31, 11, radius=11)
    (range(8, 16), range(14, 19), range(8, 14))
    """
    t0 = classical_radius(n, k)
    top = list_radius(n, k) if radius is None else max(radius, t0)
    return range(max(0, t0 - 2), min(n, top + 2) + 1)


def add_parser(sub: Any) -> None:
    """The simulate command on the subparsers `sub`.

    >>> top = argparse.ArgumentParser()
    >>> add_parser(top.add_subparsers(dest="command"))
    >>> top.parse_args(["simulate", "--errors", "5-7"]).errors
    range(5, 8)
    """
    sim = sub.add_parser(
        "simulate",
        help="error-rate curves and list-decoding success of random words",
        description="Encode random messages, send them through a channel, decode each frame "
        "with the list decoder and the classical decoder, and print one line per channel "
        "point as it finishes: frames, frame errors and FER of both decoders; with the exact "
        "channel (the default) also the mean list size and the time per word, with qsc and "
        "awgn the binomial tails beyond each radius. Each point stops after --max-errors "
        "list-decoder frame errors or --max-frames frames. With --decoders, other decoders "
        "(soft-decision ones on awgn and fsk) run on the same frames, each with its FER and "
        "time, and a point stops once each has --max-errors. The default table fits 100 "
        "columns; --wide and --out give every figure (FER intervals, SER, BER). "
        f"Default code: ({DEFAULT_N}, {DEFAULT_K}) over GF(2^8); --code and the convention "
        "options simulate another implementation's or a standard's code, in its field.",
    )
    convention_args(sim, (DEFAULT_N, DEFAULT_K), interleave=False)  # a frame is a codeword
    sim.add_argument("--radius", type=int_arg, metavar="R",
                     help="the list decoder lists every codeword within R (default: the code's "
                     "list radius, the largest within the per-word budget; up to max_radius)")
    g = sim.add_argument_group("channel and points")
    g.add_argument("--channel", choices=CHANNELS,
                   help="exact (default): t symbol errors per frame; qsc: q-ary symmetric; "
                   "awgn: BPSK (--p selects qsc, --ebn0 awgn); fsk: noncoherent 2^m-FSK, "
                   "tone energies (--snr2500 selects it)")
    g.add_argument("--decoders", type=_decoders, default=DEFAULT, metavar="LIST",
                   help="the decoders run side by side on the same frames, e.g. "
                   "classical,list,gmd,chase:4 (default classical,list); soft decoders, "
                   "ReedSolomon.decode_soft's methods with their one parameter after a colon, "
                   "need --channel awgn or fsk")
    g.add_argument("--errors", type=parse_errors, metavar="A-B",
                   help="exact: error counts (default: classical radius - 2 to list radius + "
                   "2; classical radius + 2 where the list decoder never runs for the code)")
    g.add_argument("--p", type=parse_points, metavar="LIST",
                   help="qsc symbol error probabilities: P1,P2,... or START:STOP:STEP")
    g.add_argument("--ebn0", type=parse_points, metavar="LIST",
                   help="awgn and fsk Eb/N0 values in dB: E1,E2,... or START:STOP:STEP")
    g.add_argument("--snr2500", type=parse_points, metavar="LIST",
                   help="fsk: SNR in 2500 Hz bandwidth in dB instead of --ebn0, Eb/N0 = SNR + "
                   "10 log10(2500 T n / (k m)); the table shows the Eb/N0 values")
    g.add_argument("--symbol-time", type=_seconds, metavar="T",
                   help=f"fsk with --snr2500: the symbol time in seconds (default JT65's "
                   f"4096/11025 = {JT65_SYMBOL_TIME:.4f})")
    g.add_argument("--erasure-threshold", type=float, metavar="TAU",
                   help="awgn: erase a symbol for the classical decoder when a bit's |y| < TAU "
                   "(signal amplitude 1; default: no erasures)")
    g = sim.add_argument_group("stopping rule and random streams")
    g.add_argument("--max-errors", type=_positive, default=100, metavar="N",
                   help="stop a point after N list-decoder frame errors (default 100)")
    g.add_argument("--max-frames", type=_positive, metavar="N",
                   help=f"... or after N frames (default {MAX_FRAMES['qsc']}; "
                   f"{MAX_FRAMES['exact']} for exact, where points below the list radius see "
                   "no frame error)")
    g.add_argument("--seed", type=int_arg, default=0, help="random seed (default 0)")
    g.add_argument("--channel-impl", choices=CHANNEL_IMPLS, default=CHANNEL_IMPLS[0],
                   help="where frames drawn as channel samples (soft decoders, fsk) come from: "
                   "native Philox streams on the decoding threads (default), or numpy, the "
                   "reference; part of what the numbers depend on, with the seed")
    g.add_argument("--chunk", type=_positive, default=8192, metavar="N",
                   help="largest chunk of frames, at most 65536 (default 8192; part of what "
                   "the numbers depend on, with the seed)")
    g = sim.add_argument_group("where it runs, and the output")
    g.add_argument("--threads", type=_positive, metavar="N",
                   help="decoder threads of a local run (default: every core)")
    g.add_argument("--scheduler", metavar="ADDRESS",
                   help="run the chunks on the Dask cluster of this scheduler "
                   "(e.g. tcp://host:8786); same numbers as a local run")
    g.add_argument("--wide", action="store_true",
                   help="every column: FER intervals, SER and BER of both decoders, tails")
    g.add_argument("--out", metavar="FILE",
                   help="append each finished point, with every figure, to FILE (.csv or .json)")
    g.add_argument("--resume", action="store_true",
                   help="continue the run in --out: its finished points are kept, not rerun")
    g.add_argument("--plot", metavar="FILE.png",
                   help="draw FER against the channel point to FILE.png (exact: also the "
                   "fraction of words decoded to FILE-success.png)")
    g.add_argument("--no-progress", action="store_true", help="no progress bar")
    for name in GONE:  # refused with what to use instead, not "unrecognized arguments"
        sim.add_argument(f"--{name.replace('_', '-')}", help=argparse.SUPPRESS)


def code_text(args: argparse.Namespace) -> str:
    """The run's code (rsl.sim.run.make_code's string) from the convention options, with -n
    and -k filled in (the defaults, or --code's preset's); "" for rsl_engine's own code.

    >>> from rsl.cli import parser
    >>> code_text(parser().parse_args(["simulate", "--code", "jt65", "--fcr", "3"]))
    'jt65,fcr=3'
    >>> code_text(parser().parse_args(["simulate", "--prim", "0x13", "-n", "15", "-k", "5"]))
    'prim=0x13'
    """
    code_size(args)
    parts = [] if args.code is None else [args.code]
    for key in ("prim", "alpha", "fcr", "layout", "interleave", "basis"):
        value = getattr(args, key)
        if value is not None:
            parts.append(f"{key}={value:#x}" if key == "prim" else f"{key}={value}")
    return ",".join(parts)


def _channel(args: argparse.Namespace) -> str:
    """The channel asked for: --channel, else the one whose points are given, else exact."""
    if args.channel is not None:
        return str(args.channel)
    if args.snr2500 is not None:
        return "fsk"
    return "qsc" if args.p is not None else "awgn" if args.ebn0 is not None else "exact"


def settings(args: argparse.Namespace) -> tuple[Run, list[float]]:
    """The run and its channel points, or ValueError for an option that does not apply.

    >>> from rsl.cli import parser
    >>> settings(parser().parse_args(["simulate", "-n", "15", "-k", "5"]))[1]
    [3, 4, 5, 6, 7, 8, 9]
    >>> settings(parser().parse_args(["simulate", "--errors", "9", "--p", "0.1"]))
    Traceback (most recent call last):
    ...
    ValueError: --errors is for --channel exact, not qsc
    """
    for name, message in GONE.items():
        if getattr(args, name) is not None:
            raise ValueError(message)
    channel = _channel(args)
    for name, (flag, theirs) in CHANNEL_OPTIONS.items():
        if getattr(args, name) is not None and channel not in theirs:
            raise ValueError(f"{flag} is for --channel {' or '.join(theirs)}, not {channel}")
    if args.symbol_time is not None and args.snr2500 is None:
        raise ValueError("--symbol-time goes with --snr2500")
    if args.snr2500 is not None and args.ebn0 is not None:
        raise ValueError("give the fsk points as --ebn0 or as --snr2500, not both")
    if args.threads is not None and args.scheduler:
        raise ValueError("--threads is for a local run; on a cluster each chunk runs on one "
                         "thread of a worker")
    if args.resume and not args.out:
        raise ValueError("--resume needs --out FILE")
    code = code_text(args)
    n, k = args.n, args.k
    run = Run(n, k, channel, args.seed, args.max_errors, args.max_frames or MAX_FRAMES[channel],
              args.chunk, erasure_threshold=args.erasure_threshold or 0.0,
              decoders=args.decoders,
              radius=-1 if args.radius is None else args.radius, code=code,
              channel_impl=args.channel_impl)
    if args.radius is not None:  # a radius refused for its cost is refused before any output
        coder = code_of(n, k, code)
        coder.decode(np.zeros((0, coder.n), np.uint8), radius=args.radius)
    if channel == "exact":
        errors = args.errors if args.errors is not None else default_errors(n, k, args.radius)
        if errors[-1] > n:  # before a range of 10^11 counts is expanded
            shown = quote(f"{errors[0]}-{errors[-1]}")
            raise ValueError(f"error counts must lie in 0..n = 0..{n}, got {shown}")
        values: list[float] = list(errors)
    elif args.snr2500 is not None:
        m = symbol_bits(code_of(n, k, code))
        offset = snr2500_offset(n, k, m, float(args.symbol_time or JT65_SYMBOL_TIME))
        values = [float(f"{v + offset:.12g}") for v in args.snr2500]
    else:
        values = (args.p if channel == "qsc" else args.ebn0) or []
        if not values:
            wanted = {"qsc": "--p", "awgn": "--ebn0"}.get(channel, "--ebn0 or --snr2500")
            raise ValueError(f"--channel {channel} needs {wanted}")
    return run, list(dict.fromkeys(run.check_value(v) for v in values))


def run(args: argparse.Namespace, out: TextIO) -> int:
    """Run the simulation the arguments ask for, the table to `out` (a progress bar to
    stderr); the exit status (0, or 130 after Ctrl-C).

    >>> import sys
    >>> from rsl.cli import parser
    >>> args = parser().parse_args(["simulate", "-n", "15", "-k", "5", "--errors", "8",
    ...                             "--max-frames", "10", "--no-progress"])
    >>> run(args, sys.stdout)  # doctest: +ELLIPSIS
    RS(15, 5) over GF(2^8): classical radius 5, list radius 7 (m=7, Ly=15, LQ=18)
    channel: exactly t symbol errors per frame; seed 0
    each point stops at 100 list-decoder frame errors or 10 frames (chunks of up to 8192)
                     | list decoder ...
    errors    frames |     FE      FER mean list >1 cand |     FE      FER |  ms/word ...
         8        10 |     10 1.00e+00     ... |     10 1.00e+00 | ...
    0
    """
    check_cwd()  # --out and --plot are relative to it
    sim, values = settings(args)
    return curves.run_command(sim, values, args, out)
