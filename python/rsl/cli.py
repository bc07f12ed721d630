"""The command line: `python -m rsl decode ...` and `python -m rsl simulate ...`.

Every wu_decode call appends to ./debug.txt, so both commands decode inside a temporary
directory (removed afterwards) or the one named by --trace-dir, and say on stderr where the
log went. Bad arguments end in a one-line error and exit status 2, never a traceback.
"""

from __future__ import annotations

import argparse
import json
import re
import sys
from collections.abc import Iterable, Sequence
from pathlib import Path
from typing import TextIO

from rsl_engine import wu_decode

from . import fer_cli
from .codec import check_code
from .simulation import Row, _check_run, classical_radius, list_radius, simulate, trace_dir

__all__ = ["format_table", "main", "parse_errors", "parse_words"]

DEFAULT_N, DEFAULT_K = 31, 11


def parse_words(lines: Iterable[str], n: int) -> list[list[int]]:
    """Received words, one per line: integers separated by blanks or commas, or a JSON list.
    Blank lines and lines starting with # are skipped; every word must have n symbols 0..255.

    >>> parse_words(["1 2, 3", "", "# a comment", "[4, 5, 6]"], 3)
    [[1, 2, 3], [4, 5, 6]]
    >>> parse_words(["1 2 x"], 3)
    Traceback (most recent call last):
    ...
    ValueError: line 1: 'x' is not an integer
    >>> parse_words(["1 2"], 3)
    Traceback (most recent call last):
    ...
    ValueError: line 1: 2 symbols, the code has n=3
    """
    words = []
    for number, line in enumerate(lines, 1):
        text = line.strip()
        if not text or text.startswith("#"):
            continue
        if text.startswith("["):
            try:
                word = json.loads(text)
            except json.JSONDecodeError as e:
                raise ValueError(f"line {number}: not a JSON list ({e.msg})") from None
            if not isinstance(word, list) or not all(type(s) is int for s in word):
                raise ValueError(f"line {number}: the JSON list must hold integers only")
        else:
            word = []
            for token in re.split(r"[\s,]+", text):
                try:
                    word.append(int(token))
                except ValueError:
                    raise ValueError(f"line {number}: {token!r} is not an integer") from None
        if len(word) != n:
            raise ValueError(f"line {number}: {len(word)} symbols, the code has n={n}")
        if any(not 0 <= s <= 255 for s in word):
            raise ValueError(f"line {number}: symbols are field elements 0..255")
        words.append(word)
    return words


def parse_errors(text: str) -> list[int]:
    """An error-count range for --errors: "A-B" (both included), "A:B", or one number.

    >>> parse_errors("8-13")
    [8, 9, 10, 11, 12, 13]
    >>> parse_errors("12")
    [12]
    """
    m = re.fullmatch(r"\s*(\d+)\s*(?:[-:]\s*(\d+)\s*)?", text)
    if m is None:
        raise argparse.ArgumentTypeError(f"expected A-B or a number, got {text!r}")
    lo = int(m[1])
    hi = int(m[2]) if m[2] is not None else lo
    if hi < lo:
        raise argparse.ArgumentTypeError(f"empty range {text!r}")
    return list(range(lo, hi + 1))


def format_table(rows: Sequence[Row]) -> str:
    """The rows of `simulate` as an aligned text table.

    >>> print(format_table([Row(6, 1.0, 1.0, 0.0012)]))
    errors  message in list  mean list size  ms per word
         6            1.000           1.000        1.200
    """
    lines = ["errors  message in list  mean list size  ms per word"]
    for r in rows:
        lines.append(
            f"{r.errors:6d}  {r.success:15.3f}  {r.mean_list:14.3f}  {r.mean_seconds * 1e3:11.3f}"
        )
    return "\n".join(lines)


def _code_args(p: argparse.ArgumentParser, n: int | None, k: int | None) -> None:
    req = n is None
    p.add_argument("-n", type=int, default=n, required=req, help="code length (at most 255)")
    p.add_argument("-k", type=int, default=k, required=req, help="code dimension")
    p.add_argument(
        "--trace-dir",
        metavar="DIR",
        help="keep wu_decode's debug.txt in DIR (default: a temporary directory, removed)",
    )


def _parser() -> argparse.ArgumentParser:
    top = argparse.ArgumentParser(
        prog="rsl", description="Reed-Solomon list decoding over GF(2^8) with rsl_engine."
    )
    sub = top.add_subparsers(dest="command", required=True, metavar="COMMAND")

    dec = sub.add_parser(
        "decode",
        help="list decode received words",
        description="List decode received words, one per line (integers separated by blanks "
        "or commas, or a JSON list). Prints one JSON list of candidate messages per word.",
    )
    dec.add_argument("file", nargs="?", default="-", help="input file (default: stdin)")
    _code_args(dec, None, None)
    dec.add_argument(
        "--t-target",
        type=int,
        default=-1,
        help="decoding radius: 0..(n-k+1)//2 asks for classical decoding (default: -1, list)",
    )

    sim = sub.add_parser(
        "simulate",
        help="success table of the list decoder on random words",
        description="Encode random messages, add exactly t errors, list decode, and print per "
        "t the fraction of words whose message is in the list, the mean list size and the "
        f"mean time per word. Default code: ({DEFAULT_N}, {DEFAULT_K}).",
    )
    _code_args(sim, DEFAULT_N, DEFAULT_K)
    sim.add_argument(
        "--errors",
        type=parse_errors,
        metavar="A-B",
        help="error counts (default: classical radius - 2 to list radius + 2)",
    )
    sim.add_argument("--words", type=int, default=50, help="words per error count (default 50)")
    sim.add_argument("--seed", type=int, default=0, help="random seed (default 0)")
    sim.add_argument("--plot", metavar="FILE.png", help="draw the success curve to FILE.png")
    sim.add_argument("--no-progress", action="store_true", help="no progress bar")
    fer_cli.add_arguments(sim)
    return top


def _say_trace(where: str | None, err: TextIO) -> None:
    if where is None:
        print("trace log: debug.txt went to a temporary directory, now removed "
              "(keep it with --trace-dir DIR)", file=err)
    else:
        print(f"trace log: appended to {Path(where, 'debug.txt').resolve()}", file=err)


def _decode(args: argparse.Namespace, out: TextIO) -> None:
    if args.file == "-":
        words = parse_words(sys.stdin, args.n)
    else:
        try:
            with open(args.file, encoding="utf-8") as f:
                words = parse_words(f, args.n)
        except OSError as e:
            raise ValueError(f"cannot read {args.file}: {e.strerror}") from None
    with trace_dir(args.trace_dir):
        for word in words:
            print(json.dumps(wu_decode(args.n, args.k, word, args.t_target)), file=out)


def _simulate(args: argparse.Namespace, out: TextIO) -> None:
    n, k = args.n, args.k
    errors = args.errors
    if errors is None:
        errors = list(range(max(0, classical_radius(n, k) - 2), min(n, list_radius(n, k) + 2) + 1))
    _check_run(n, k, errors, args.words)
    plot = Path(args.plot).resolve() if args.plot else None  # before the decode moves cwd
    if plot is not None:
        from .plot import MISSING

        if not plot.parent.is_dir():
            raise ValueError(f"--plot: there is no directory {plot.parent}")

        try:
            import matplotlib  # noqa: F401  # fail before the long run, not after it
        except ImportError:
            raise RuntimeError(MISSING) from None
    print(f"RS({n}, {k}): classical radius {classical_radius(n, k)}, list radius "
          f"{list_radius(n, k)}; {args.words} words per error count, seed {args.seed}", file=out)
    with trace_dir(args.trace_dir):
        rows = simulate(n, k, errors, args.words, args.seed, progress=not args.no_progress)
    print(format_table(rows), file=out)
    if plot is not None:
        from .plot import plot_success

        plot_success(rows, n, k, plot)
        print(f"plot: {plot}", file=out)


def main(argv: Sequence[str] | None = None) -> int:
    """Run the command line; returns the exit status (0, or 2 for bad arguments).

    >>> main(["simulate", "-n", "15", "-k", "5", "--errors", "6", "--words", "3",
    ...       "--no-progress"])  # doctest: +ELLIPSIS
    RS(15, 5): classical radius 5, list radius 6; 3 words per error count, seed 0
    errors  message in list  mean list size  ms per word
         6            1.000           1.000  ...
    0
    """
    args = _parser().parse_args(argv)
    try:
        check_code(args.n, args.k)
        if args.command == "decode" and not -(2**31) <= args.t_target < 2**31:
            raise ValueError("--t-target must fit in 32 bits")
        if args.command == "decode":
            _decode(args, sys.stdout)
        elif fer_cli.wanted(args):
            return fer_cli.run_command(args, sys.stdout)
        else:
            _simulate(args, sys.stdout)
    except (ValueError, RuntimeError, OSError) as e:
        print(f"rsl {args.command}: error: {e}", file=sys.stderr)
        return 2
    _say_trace(args.trace_dir, sys.stderr)
    return 0
