"""`rsl encode`: messages in, codewords out (with --errors T, test words with T errors each),
one JSON list per line as `rsl decode` reads them, each flushed as soon as it is made."""

from __future__ import annotations

import argparse
import json
import random
from typing import Any, TextIO

from ..channels import add_errors
from ..words import encode
from .common import WORDS_FORMAT, code_args, int_arg, open_input, read_words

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
        "With --errors T each codeword gets exactly T errors at distinct random positions.",
    )
    enc.add_argument("file", nargs="?", default="-", help="input file (default: stdin)")
    code_args(enc, None, None)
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
    if not 0 <= args.errors <= args.n:
        raise ValueError(f"--errors: cannot put {args.errors} errors in a word of n={args.n} "
                         "symbols")
    rng = random.Random(args.seed)
    with open_input(args.file) as lines:
        for msg in read_words(lines, args.k, "k"):
            word = add_errors(encode(args.n, args.k, msg), args.errors, rng)
            print(json.dumps(word), file=out, flush=True)
