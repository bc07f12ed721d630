"""The command line: `rsl encode | decode | simulate` (also `python -m rsl ...`).

Every wu_decode call appends to ./debug.txt, so decode runs inside a temporary directory
(removed afterwards) or the one named by --trace-dir, and says on stderr where the log went;
simulate decodes natively, without that trace. Bad arguments and bad input end in a one-line
error and exit status 2, never a traceback. encode and decode work line by line and flush
each result, so the lines before a bad one keep their output. A reader that goes away
(`rsl decode ... | head -1`) ends the run quietly with status 141, as SIGPIPE ends a Unix
filter.
"""

from __future__ import annotations

import argparse
import os
import signal
import sys
from collections.abc import Callable, Sequence
from importlib import metadata
from typing import TextIO

from ..params import check_code
from . import decode, encode, simulate
from .common import parse_words, say_trace
from .conventions import code_size
from .simulate import parse_errors

__all__ = ["main", "parse_errors", "parse_words", "parser"]


def _version() -> str:
    try:
        return metadata.version("rsl_engine")
    except metadata.PackageNotFoundError:  # run from a source tree, not installed
        return "(not installed)"


def parser() -> argparse.ArgumentParser:
    """The parser of the command line.

    >>> parser().parse_args(["decode", "-n", "15", "-k", "5", "words.txt"]).file
    'words.txt'
    """
    top = argparse.ArgumentParser(
        prog="rsl",
        description="Reed-Solomon list decoding over GF(2^8) with rsl_engine: encode messages, "
        "list decode received words, and simulate random words (error-rate curves of both "
        "decoders, and the list decoder's success per number of errors).",
    )
    top.add_argument("--version", action="version", version=f"%(prog)s {_version()}")
    sub = top.add_subparsers(dest="command", required=True, metavar="COMMAND")
    encode.add_parser(sub)
    decode.add_parser(sub)
    simulate.add_parser(sub)
    return top


def _quiet_stdout() -> None:
    # Python flushes stdout once more at exit; on /dev/null that flush cannot fail again.
    try:
        fd = sys.stdout.fileno()
    except (AttributeError, OSError, ValueError):
        return
    devnull = os.open(os.devnull, os.O_WRONLY)
    os.dup2(devnull, fd)
    os.close(devnull)


# Each command's run: None or an exit status (simulate: 130 after Ctrl-C).
_COMMANDS: dict[str, Callable[[argparse.Namespace, TextIO], int | None]] = {
    "encode": encode.run, "decode": decode.run, "simulate": simulate.run,
}


def main(argv: Sequence[str] | None = None) -> int:
    """Run the command line; returns the exit status (0, 2 for bad arguments or input, 141
    when the reader of stdout went away).

    >>> main(["simulate", "-n", "15", "-k", "5", "--errors", "6", "--max-frames", "3",
    ...       "--no-progress"])  # doctest: +ELLIPSIS
    RS(15, 5) over GF(2^8): classical radius 5, list radius 7 (m=7, Ly=15, LQ=18)
    ...
         6         3 |      0 0.00e+00     1.000       0 |      3 1.00e+00 | ...
    0
    """
    args = parser().parse_args(argv)
    try:
        check_code(*code_size(args))
        status = _COMMANDS[args.command](args, sys.stdout)
    except BrokenPipeError:
        _quiet_stdout()
        return 128 + signal.SIGPIPE
    except (ValueError, RuntimeError, OSError) as e:
        print(f"rsl {args.command}: error: {e}", file=sys.stderr)
        return 2
    if args.command == "decode" and args.traced:
        say_trace(args.trace_dir, sys.stderr)
    return status or 0
