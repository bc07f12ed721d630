"""`rsl decode`: received words in, one JSON list of candidate messages per word out, printed
as soon as the word is decoded by rsl_engine.wu_decode. Its trace goes to a temporary
directory or to --trace-dir."""

from __future__ import annotations

import argparse
import json
from typing import Any, TextIO

import numpy as np
from rsl_engine import wu_decode

from ..trace import trace_dir
from .common import (
    WORDS_FORMAT,
    check_cwd,
    check_t_target,
    check_trace_dir,
    int_arg,
    open_input,
    read_words,
    trace_arg,
)
from .conventions import code_from_args, convention_args

__all__ = ["add_parser", "run"]


def add_parser(sub: Any) -> None:
    """The decode command on the subparsers `sub`.

    >>> top = argparse.ArgumentParser()
    >>> add_parser(top.add_subparsers(dest="command"))
    >>> top.parse_args(["decode", "-n", "15", "-k", "5"]).t_target
    -1
    """
    dec = sub.add_parser(
        "decode",
        help="list decode received words",
        description=f"List decode received words, one per line ({WORDS_FORMAT}). Prints one "
        "JSON list of candidate messages per word as soon as the word is decoded; a bad line "
        "ends the run with its line number, after the results of the lines before it. With "
        "a convention option (or --code NAME) the words are another implementation's, "
        "decoded in it; with --interleave I > 1 a line holds I codewords and gets a list of I "
        "lists.",
    )
    dec.add_argument("file", nargs="?", default="-", help="input file (default: stdin)")
    convention_args(dec)
    trace_arg(dec)
    dec.add_argument(
        "--t-target",
        type=int_arg,
        default=-1,
        help="decoding radius (default: -1, list decoding). From 0 to (n-k+1)//2 the result "
        "is the classical candidate alone when classical decoding finds one; when it finds "
        "none, the list decoder still runs: a (15, 5) word with 6 errors decoded with "
        "--t-target 5 still gets its list. Above (n-k+1)//2 and up to the list radius: list "
        "decoding up to that many errors. Other values are refused: they decode as -1 does",
    )


def run(args: argparse.Namespace, out: TextIO) -> None:
    """Decode the words of args.file to `out`.

    >>> import pathlib, sys, tempfile
    >>> with tempfile.TemporaryDirectory() as tmp:
    ...     path = pathlib.Path(tmp, "words.txt")
    ...     _ = path.write_text("[0, 0, 0, 0]\\n")
    ...     run(argparse.Namespace(file=str(path), n=4, k=2, t_target=-1, trace_dir=None),
    ...         sys.stdout)
    [[0, 0]]
    """
    check_t_target(args.n, args.k, args.t_target)
    code = code_from_args(args)
    args.traced = code is None  # rsl's own decoder writes no trace
    if code is not None and args.trace_dir is not None:
        raise ValueError("--trace-dir: this code is decoded by rsl's own decoder, which "
                         "writes no trace; debug.txt comes from rsl_engine.wu_decode, for a "
                         "code given by -n and -k alone")
    check_cwd()
    where = check_trace_dir(args.trace_dir)
    with open_input(args.file) as lines, trace_dir(where):
        if code is None:
            for word in read_words(lines, args.n, "n"):
                print(json.dumps(wu_decode(args.n, args.k, word, args.t_target)), file=out,
                      flush=True)
            return
        size = code.interleave * args.n
        # -1 is the object's own list decoder (every codeword within its list radius), which
        # computes in any field; another t_target asks for wu_decode's lists.
        t_target = None if args.t_target == -1 else args.t_target
        code.decode_flat(np.zeros((0, size), np.uint8), t_target)  # its checks, now
        for word in read_words(lines, size, "n" if size == args.n else "I·n",
                               1 << (code.prim.bit_length() - 1)):
            found: Any = code.decode(word, t_target)
            answer = found.tolist() if code.interleave == 1 else [c.tolist() for c in found]
            print(json.dumps(answer), file=out, flush=True)
