"""`rsl encode`: messages in, codewords out (with --errors T, test words with T errors each),
one JSON list per line as `rsl decode` reads them, each flushed as soon as it is made."""

from __future__ import annotations

import argparse
import json
import random
import sys
from typing import Any, TextIO

from ..channels import add_errors
from ..words import encode
from .common import WORDS_FORMAT, int_arg, open_input, read_words
from .conventions import code_from_args, convention_args

__all__ = ["add_parser", "run"]


def add_parser(sub: Any) -> None:
    """The encode command on the subparsers `sub`.

    >>> top = argparse.ArgumentParser()
    >>> add_parser(top.add_subparsers(dest="command"))
    >>> top.parse_args(["encode", "-n", "15", "-k", "5", "--errors", "3"]).errors
    3
    """
    enc = sub.add_parser(
        "encode",
        help="encode messages into codewords (with --errors T: test words)",
        description=f"Encode messages of k symbols 0..255, one per line ({WORDS_FORMAT}), "
        "into codewords of n symbols, printed one JSON list per line as decode reads them. "
        "With --errors T each codeword gets exactly T errors at distinct random positions. "
        "The convention options encode as other implementations do (--code NAME: a "
        "standard's).",
    )
    enc.add_argument("file", nargs="?", default="-", help="input file (default: stdin)")
    convention_args(enc)
    enc.add_argument("--errors", type=int_arg, default=0, metavar="T",
                     help="errors added to each codeword (default 0)")
    enc.add_argument("--seed", type=int_arg, default=0,
                     help="random seed of the error positions and values (default 0)")


def run(args: argparse.Namespace, out: TextIO) -> None:
    """Encode the messages of args.file to `out`.

    >>> import pathlib, sys, tempfile
    >>> with tempfile.TemporaryDirectory() as tmp:
    ...     path = pathlib.Path(tmp, "messages.txt")
    ...     _ = path.write_text("1 2 3\\n")
    ...     run(argparse.Namespace(file=str(path), n=7, k=3, errors=0, seed=0), sys.stdout)
    [161, 29, 145, 45, 1, 2, 3]
    """
    code = code_from_args(args)
    if code is not None and code.symbol is not None:
        print(f"rsl encode: {code.symbol} (--block J for another block)", file=sys.stderr)
    if code is None:
        size, width, field = args.n, args.k, 256
    else:
        size, width = code.interleave * args.n, code.interleave * args.k
        field = 1 << (code.prim.bit_length() - 1)
    if not 0 <= args.errors <= size:
        raise ValueError(f"--errors: cannot put {args.errors} errors in a word of "
                         f"{'n=' if size == args.n else ''}{size} symbols")
    rng = random.Random(args.seed)
    with open_input(args.file) as lines:
        for msg in read_words(lines, width, "k" if size == args.n else "I·k", field):
            if code is None:
                word = add_errors(encode(args.n, args.k, msg), args.errors, rng)
            else:
                word = code.encode(msg).tolist()
                for p in rng.sample(range(size), args.errors):
                    word[p] ^= rng.randrange(1, field)
            print(json.dumps(word), file=out, flush=True)
