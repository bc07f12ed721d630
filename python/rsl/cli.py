"""The command line: `rsl encode | decode | simulate` (also `python -m rsl ...`).

Every wu_decode call appends to ./debug.txt, so decode and simulate run inside a temporary
directory (removed afterwards) or the one named by --trace-dir, and say on stderr where the
log went. Bad arguments and bad input end in a one-line error and exit status 2, never a
traceback. encode and decode work line by line and flush each result, so the lines before a
bad one keep their output. A reader that goes away (`rsl decode ... | head -1`) ends the run
quietly with status 141, as SIGPIPE ends a Unix filter.
"""

from __future__ import annotations

import argparse
import contextlib
import io
import json
import os
import random
import re
import signal
import sys
import tempfile
from collections.abc import Callable, Iterable, Iterator, Sequence
from importlib import metadata
from pathlib import Path
from typing import TextIO

from rsl_engine import wu_decode

from . import fer_cli
from .codec import add_errors, check_code, encode
from .fer import _code
from .simulation import Row, _check_run, classical_radius, list_radius, simulate, trace_dir

__all__ = ["format_table", "main", "parse_errors", "parse_words"]

DEFAULT_N, DEFAULT_K = 31, 11

# int() also reads "1_5_9", "٣" and " 7"; a number on the command line or in a word is
# plain ASCII decimal.
_NUMBER = re.compile(r"[+-]?[0-9]+", re.ASCII)
_QUOTED = 24  # characters of a token an error message shows


def _quote(token: str) -> str:
    """The token for an error message: a 100 MB number must not become a 100 MB line.

    >>> _quote("x")
    "'x'"
    >>> _quote("7" * 1000)
    "'777777777777777777777777'... (1000 characters)"
    """
    if len(token) <= _QUOTED:
        return repr(token)
    return f"{token[:_QUOTED]!r}... ({len(token)} characters)"


def _int_arg(text: str) -> int:
    """An option's integer value (argparse's type=): ASCII digits and a sign only."""
    # Beyond Python's 4300-digit limit int() raises; no option needs such a number.
    if _NUMBER.fullmatch(text) is None or len(text) > 4000:
        raise argparse.ArgumentTypeError(f"invalid int value: {_quote(text)}")
    return int(text)


class _Digits(str):
    """A JSON integer as json.loads found it, kept as text until its range is checked."""


def _field(token: str) -> int:
    # A token of more than three significant digits is out of range: no int() of a
    # 5000-digit number, which Python refuses.
    if len(token.lstrip("+-").lstrip("0")) > 3 or not 0 <= int(token) <= 255:
        shown = token if len(token) <= _QUOTED else _quote(token)
        raise ValueError(f"symbols are field elements 0..255, got {shown}")
    return int(token)


def _tokens(text: str) -> list[str]:
    """The symbols of one line as checked decimal text."""
    if text.startswith("["):
        try:
            items = json.loads(text, parse_int=_Digits)
        except json.JSONDecodeError as e:
            raise ValueError(f"not a JSON list ({e.msg})") from None
        except RecursionError:  # deeply nested lists: not integers either
            items = None
        if not isinstance(items, list) or not all(type(s) is _Digits for s in items):
            raise ValueError("the JSON list must hold integers only")
        return items
    tokens = re.split(r"[\s,]+", text)
    for token in tokens:
        if _NUMBER.fullmatch(token) is None:
            raise ValueError(f"{_quote(token)} is not an integer")
    return tokens


def _words(lines: Iterable[str], size: int, name: str) -> Iterator[list[int]]:
    """Each word as soon as its line is read and checked; `name` is the length's name in the
    code (n for received words, k for messages)."""
    for number, line in enumerate(lines, 1):
        if number == 1:
            line = line.removeprefix("\ufeff")  # the byte-order mark some editors write
        text = line.strip()
        if not text or text.startswith("#"):
            continue
        try:
            tokens = _tokens(text)
            if len(tokens) != size:
                raise ValueError(f"{len(tokens)} symbols, the code has {name}={size}")
            word = [_field(token) for token in tokens]
        except ValueError as e:
            raise ValueError(f"line {number}: {e}") from None
        yield word


def parse_words(lines: Iterable[str], n: int) -> list[list[int]]:
    """Received words, one per line: integers separated by blanks or commas, or a JSON list.
    Blank lines and lines starting with # are skipped; every word must have n symbols 0..255.
    Numbers are ASCII decimal; a byte-order mark before the first line is skipped.

    >>> parse_words(["\\ufeff1 2, 3", "", "# a comment", "[4, 5, 6]"], 3)
    [[1, 2, 3], [4, 5, 6]]
    >>> parse_words(["1 2 x"], 3)
    Traceback (most recent call last):
    ...
    ValueError: line 1: 'x' is not an integer
    >>> parse_words(["1 2"], 3)
    Traceback (most recent call last):
    ...
    ValueError: line 1: 2 symbols, the code has n=3
    >>> parse_words(["[1, 2, " + "9" * 5000 + "]"], 3)
    Traceback (most recent call last):
    ...
    ValueError: line 1: symbols are field elements 0..255, got '999999999999999999999999'... (5000 characters)
    """
    return list(_words(lines, n, "n"))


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
        raise argparse.ArgumentTypeError(f"expected A-B or a number, got {_quote(text)}")
    lo = int(m[1])
    hi = int(m[2]) if m[2] is not None else lo
    if hi < lo:
        raise argparse.ArgumentTypeError(f"empty range {_quote(text)}")
    return range(lo, hi + 1)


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
    p.add_argument("-n", type=_int_arg, default=n, required=req, help="code length (at most 255)")
    p.add_argument("-k", type=_int_arg, default=k, required=req, help="code dimension")


def _trace_arg(p: argparse.ArgumentParser) -> None:
    p.add_argument(
        "--trace-dir",
        metavar="DIR",
        help="keep wu_decode's debug.txt in DIR (default: a temporary directory, removed)",
    )


def _version() -> str:
    try:
        return metadata.version("rsl_engine")
    except metadata.PackageNotFoundError:  # run from a source tree, not installed
        return "(not installed)"


_WORDS_FORMAT = "integers separated by blanks or commas, or a JSON list; # starts a comment"


def _parser() -> argparse.ArgumentParser:
    top = argparse.ArgumentParser(
        prog="rsl", description="Reed-Solomon list decoding over GF(2^8) with rsl_engine."
    )
    top.add_argument("--version", action="version", version=f"%(prog)s {_version()}")
    sub = top.add_subparsers(dest="command", required=True, metavar="COMMAND")

    enc = sub.add_parser(
        "encode",
        help="encode messages into codewords (with --errors T: test words)",
        description=f"Encode messages of k symbols 0..255, one per line ({_WORDS_FORMAT}), "
        "into codewords of n symbols, printed one JSON list per line as decode reads them. "
        "With --errors T each codeword gets exactly T errors at distinct random positions.",
    )
    enc.add_argument("file", nargs="?", default="-", help="input file (default: stdin)")
    _code_args(enc, None, None)
    enc.add_argument("--errors", type=_int_arg, default=0, metavar="T",
                     help="errors added to each codeword (default 0)")
    enc.add_argument("--seed", type=_int_arg, default=0,
                     help="random seed of the error positions and values (default 0)")

    dec = sub.add_parser(
        "decode",
        help="list decode received words",
        description=f"List decode received words, one per line ({_WORDS_FORMAT}). Prints one "
        "JSON list of candidate messages per word as soon as the word is decoded; a bad line "
        "ends the run with its line number, after the results of the lines before it.",
    )
    dec.add_argument("file", nargs="?", default="-", help="input file (default: stdin)")
    _code_args(dec, None, None)
    _trace_arg(dec)
    dec.add_argument(
        "--t-target",
        type=_int_arg,
        default=-1,
        help="decoding radius (default: -1, list decoding). From 0 to (n-k+1)//2 the result "
        "is the classical candidate alone when classical decoding finds one; when it finds "
        "none, the list decoder still runs: a (15, 5) word with 6 errors decoded with "
        "--t-target 5 still gets its list",
    )

    sim = sub.add_parser(
        "simulate",
        help="success table of the list decoder on random words",
        description="Encode random messages, add exactly t errors, list decode, and print per "
        "t the fraction of words whose message is in the list, the mean list size and the "
        f"mean time per word. Default code: ({DEFAULT_N}, {DEFAULT_K}).",
    )
    _code_args(sim, DEFAULT_N, DEFAULT_K)
    _trace_arg(sim)
    sim.add_argument(
        "--errors",
        type=parse_errors,
        metavar="A-B",
        help="error counts (default: classical radius - 2 to list radius + 2)",
    )
    sim.add_argument("--words", type=_int_arg, default=50,
                     help="words per error count (default 50)")
    sim.add_argument("--seed", type=_int_arg, default=0, help="random seed (default 0)")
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


def _check_cwd() -> None:
    # trace_dir returns to the current directory, and relative paths start there.
    try:
        os.getcwd()
    except FileNotFoundError:
        raise ValueError("the current directory no longer exists (deleted?): "
                         "cd to an existing directory") from None


def _check_trace_dir(path: str | None) -> Path | None:
    """The --trace-dir directory, made and tried before any work."""
    if path is None:
        return None
    where = Path(path).resolve()
    if where.exists() and not where.is_dir():
        raise ValueError(f"--trace-dir: {where} is not a directory")
    try:
        where.mkdir(parents=True, exist_ok=True)
        # wu_decode drops its trace silently where it cannot write: find out now.
        tempfile.TemporaryFile(dir=where).close()
    except OSError as e:
        raise ValueError(f"--trace-dir: cannot write in {where}: {e.strerror}") from None
    return where


def _check_plot(path: str | None) -> Path | None:
    """The --plot file, tried before the long run rather than after it."""
    if path is None:
        return None
    plot = Path(path).resolve()  # before the decode moves cwd
    if not plot.parent.is_dir():
        raise ValueError(f"--plot: there is no directory {plot.parent}")
    from .plot import MISSING

    try:
        import matplotlib  # noqa: F401
        from matplotlib.backend_bases import FigureCanvasBase
    except ImportError:
        raise RuntimeError(MISSING) from None
    suffix = plot.suffix[1:].lower()  # savefig picks the format by it
    if suffix and suffix not in FigureCanvasBase.get_supported_filetypes():
        raise ValueError(f"--plot: matplotlib cannot write .{suffix} files; use .png")
    if plot.is_dir():
        raise ValueError(f"--plot: {plot} is a directory")
    try:
        if plot.exists():  # writable, not truncated yet, and no wait for a FIFO's reader
            os.close(os.open(plot, os.O_WRONLY | os.O_APPEND | os.O_NONBLOCK))
        else:
            open(plot, "xb").close()
            plot.unlink()
    except OSError as e:
        raise ValueError(f"--plot: cannot write {plot}: {e.strerror}") from None
    return plot


@contextlib.contextmanager
def _input(path: str) -> Iterator[TextIO]:
    # Bytes that are not UTF-8 stay in their line as surrogates and fail as that line's
    # tokens: a decode error would be raised for a whole buffered block, before earlier lines.
    if path == "-":
        if isinstance(sys.stdin, io.TextIOWrapper):
            with contextlib.suppress(io.UnsupportedOperation):  # read before: keep it as is
                sys.stdin.reconfigure(encoding="utf-8", errors="surrogateescape")
        yield sys.stdin
        return
    try:
        f = open(path, encoding="utf-8", errors="surrogateescape")
    except OSError as e:
        raise ValueError(f"cannot read {path}: {e.strerror}") from None
    with f:
        yield f


def _encode(args: argparse.Namespace, out: TextIO) -> None:
    if not 0 <= args.errors <= args.n:
        raise ValueError(f"--errors: cannot put {args.errors} errors in a word of n={args.n} "
                         "symbols")
    rng = random.Random(args.seed)
    with _input(args.file) as lines:
        for msg in _words(lines, args.k, "k"):
            word = add_errors(encode(args.n, args.k, msg), args.errors, rng)
            print(json.dumps(word), file=out, flush=True)


def _decode(args: argparse.Namespace, out: TextIO) -> None:
    if not -(2**31) <= args.t_target < 2**31:
        raise ValueError("--t-target must fit in 32 bits")
    _check_cwd()
    where = _check_trace_dir(args.trace_dir)
    with _input(args.file) as lines, trace_dir(where):
        for word in _words(lines, args.n, "n"):
            print(json.dumps(wu_decode(args.n, args.k, word, args.t_target)), file=out,
                  flush=True)


def _error_counts(errors: range | None, n: int, k: int) -> range:
    """--errors checked against n before anything expands it (a range of 4·10^8 counts)."""
    if errors is None:
        return range(max(0, classical_radius(n, k) - 2), min(n, list_radius(n, k) + 2) + 1)
    if errors[-1] > n:
        shown = _quote(f"{errors[0]}-{errors[-1]}")
        raise ValueError(f"error counts must lie in 0..n = 0..{n}, got {shown}")
    return errors


def _simulate(args: argparse.Namespace, out: TextIO) -> None:
    n, k = args.n, args.k
    errors = _error_counts(args.errors, n, k)
    _check_run(n, k, list(errors), args.words)
    _check_cwd()
    where = _check_trace_dir(args.trace_dir)
    plot = _check_plot(args.plot)
    if k < n and _code(n, k).list_decodable:  # n = k: nothing to correct, no list path
        radii = f"classical radius {classical_radius(n, k)}, list radius {list_radius(n, k)}"
    else:  # its parameters never fit the interpolation limits: say so, not a radius of zeros
        radii = (f"classical radius {classical_radius(n, k)}; the list decoder never runs for "
                 "this code, every word gets the classical answer")
    print(f"RS({n}, {k}): {radii}; {args.words} words per error count, seed {args.seed}",
          file=out, flush=True)
    with trace_dir(where):
        rows = simulate(n, k, errors, args.words, args.seed, progress=not args.no_progress)
    print(format_table(rows), file=out, flush=True)
    if plot is not None:
        from .plot import plot_success

        plot_success(rows, n, k, plot)
        print(f"plot: {plot}", file=out, flush=True)


def _quiet_stdout() -> None:
    # Python flushes stdout once more at exit; on /dev/null that flush cannot fail again.
    try:
        fd = sys.stdout.fileno()
    except (AttributeError, OSError, ValueError):
        return
    devnull = os.open(os.devnull, os.O_WRONLY)
    os.dup2(devnull, fd)
    os.close(devnull)


_COMMANDS: dict[str, Callable[[argparse.Namespace, TextIO], None]] = {
    "encode": _encode, "decode": _decode, "simulate": _simulate,
}


def main(argv: Sequence[str] | None = None) -> int:
    """Run the command line; returns the exit status (0, 2 for bad arguments or input, 141
    when the reader of stdout went away).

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
        if args.command == "simulate" and fer_cli.wanted(args):
            return fer_cli.run_command(args, sys.stdout)
        _COMMANDS[args.command](args, sys.stdout)
    except BrokenPipeError:
        _quiet_stdout()
        return 128 + signal.SIGPIPE
    except (ValueError, RuntimeError, OSError) as e:
        print(f"rsl {args.command}: error: {e}", file=sys.stderr)
        return 2
    if args.command != "encode":
        _say_trace(args.trace_dir, sys.stderr)
    return 0
