"""`rsl decode`: received words in, one JSON list of candidate messages per word out, printed
as soon as the word is decoded: by rsl_engine.wu_decode (its trace goes to a temporary
directory or to --trace-dir), or by the code object: every codeword within --radius, errors and
erasures (--erasures), or soft decoding of bit LLRs (--llr)."""

from __future__ import annotations

import argparse
import json
import re
import sys
import warnings
from collections.abc import Iterator
from typing import Any, TextIO

import numpy as np
from rsl_engine import wu_decode

from ..code import RadiusCostWarning, ReedSolomon
from ..soft import METHODS
from ..trace import trace_dir
from .common import (
    WORDS_FORMAT,
    check_cwd,
    check_t_target,
    check_trace_dir,
    int_arg,
    open_input,
    quote,
    read_words,
    trace_arg,
)
from .conventions import code_from_args, convention_args

__all__ = ["add_parser", "method_arg", "read_erasures", "run"]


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
        "lists. --with-errors gives each candidate as {\"message\", \"positions\", "
        "\"errors\"}: the positions where its codeword differs from the word (erased ones "
        "included) and how many of them are errors.",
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
    how = dec.add_argument_group("decoder", "instead of wu_decode's lists (one at a time)")
    how.add_argument("--radius", type=int_arg, metavar="R",
                     help="every codeword within R errors, nearest first (0..max_radius; "
                     "past the list radius a word may take seconds: see ReedSolomon."
                     "radius_cost)")
    how.add_argument("--erasures", metavar="FILE",
                     help="errors-and-erasures decoding: FILE has one line per word, its "
                     "erased positions (blank: none)")
    how.add_argument("--llr", metavar="FILE.npy",
                     help="soft decoding of an (N, n, m) float array of bit log-likelihood "
                     "ratios, ln P(0)/P(1), instead of the words file")
    how.add_argument("--method", type=method_arg, metavar="NAME[:PARAM]",
                     help="--llr's decoder: " + ", ".join(
                         f"{name}:{next(iter(params))}" if params else name
                         for name, params in METHODS.items()) + " (default chase)")
    dec.add_argument("--with-errors", action="store_true",
                     help="each candidate with the positions its codeword differs at and its "
                     "number of errors")


def method_arg(text: str) -> tuple[str, dict[str, int]]:
    """--method NAME[:PARAM], PARAM the method's first parameter (argparse's type=).

    >>> method_arg("chase:6"), method_arg("gmd")
    (('chase', {'eta': 6}), ('gmd', {}))
    >>> method_arg("gmd:3")
    Traceback (most recent call last):
    ...
    argparse.ArgumentTypeError: method 'gmd' takes no parameter
    """
    name, _, value = text.partition(":")
    if name not in METHODS:
        raise argparse.ArgumentTypeError(
            f"unknown method {quote(name)}; the methods are {', '.join(METHODS)}")
    if not value:
        return name, {}
    if not METHODS[name]:
        raise argparse.ArgumentTypeError(f"method {name!r} takes no parameter")
    return name, {next(iter(METHODS[name])): int_arg(value)}


def read_erasures(lines: Iterator[str], n: int) -> Iterator[list[int]]:
    """Each word's erased positions, one line per word: integers 0..n-1 separated by blanks or
    commas, or a JSON list; a blank line erases nothing.

    >>> list(read_erasures(iter(["1 2", "", "[14]"]), 15))
    [[1, 2], [], [14]]
    >>> next(read_erasures(iter(["15"]), 15))
    Traceback (most recent call last):
    ...
    ValueError: --erasures line 1: positions are 0..14 for n=15, got 15
    """
    for number, line in enumerate(lines, 1):
        text = line.strip().removeprefix("[").removesuffix("]").strip()
        tokens = re.split(r"[\s,]+", text) if text else []
        for token in tokens:
            if _POSITION.fullmatch(token) is None or not int(token) < n:
                raise ValueError(f"--erasures line {number}: positions are 0..{n - 1} for "
                                 f"n={n}, got {quote(token)[1:-1]}")
        yield [int(token) for token in tokens]


_POSITION = re.compile(r"[0-9]{1,3}", re.ASCII)


def _candidates(messages: Any, positions: Any = None, errors: Any = None) -> list[Any]:
    """One word's answer: its messages, or with positions given, each candidate with its
    positions and errors (the positions' count unless errors are given)."""
    if positions is None:
        return [m.tolist() for m in messages]
    return [{"message": m.tolist(), "positions": p.tolist(),
             "errors": len(p) if errors is None else int(e)}
            for m, p, e in zip(messages, positions, errors or [None] * len(messages))]


def _code_run(args: argparse.Namespace, code: ReedSolomon, t_target: int | None, lines: Any,
              out: TextIO) -> None:
    # The code object's decoders, one word a line: every codeword within --radius, errors and
    # erasures, or (--with-errors alone) wu_decode's lists with their positions.
    erasures = args.erasures
    for i, word in enumerate(read_words(lines, code.n, "n", 1 << (code.prim.bit_length() - 1))):
        if erasures is not None:
            if i >= len(erasures):
                raise ValueError(f"--erasures has {len(erasures)} lines, fewer than the words")
            c = code.decode_classical(word, erasures=erasures[i], with_errors=True)
            answer = [] if not c.decoded else _candidates(
                [c.messages], [c.errata_positions] if args.with_errors else None,
                [c.error_count])
        else:
            found = code.decode(word, t_target, radius=args.radius, with_codewords=True)
            answer = _candidates(found.messages,
                                 found.error_positions if args.with_errors else None)
        print(json.dumps(answer), file=out, flush=True)


def _soft_run(args: argparse.Namespace, code: ReedSolomon, out: TextIO) -> None:
    if args.file != "-":
        raise ValueError("--llr reads the words from FILE.npy: give no words file")
    try:
        llr = np.load(args.llr, allow_pickle=False)
    except (OSError, ValueError) as e:
        raise ValueError(f"--llr: cannot read {args.llr}: {e}") from None
    if llr.ndim != 3 or llr.shape[1] != code.n or not np.issubdtype(llr.dtype, np.floating):
        raise ValueError(f"--llr: an (N, n, m) float array with n={code.n} is needed, got "
                         f"{llr.dtype} {llr.shape}")
    name, parameters = args.method or ("chase", {})
    found = code.decode_soft(llr, method=name, with_codewords=True, **parameters)
    for i in range(len(llr)):
        answer = [] if not found.decoded[i] else _candidates(
            found.messages[i:i + 1], [found.positions[i]] if args.with_errors else None)
        print(json.dumps(answer), file=out, flush=True)


def _say_cost(code: ReedSolomon, radius: int) -> None:
    cost = code.radius_cost(radius)
    if radius > code.list_radius and not cost.refused:
        print(f"rsl decode: {cost}", file=sys.stderr)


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
    for option in ("radius", "erasures", "llr", "with_errors"):  # callers that predate them
        setattr(args, option, getattr(args, option, None))
    given = [f"--{o}" for o in ("radius", "erasures", "llr") if getattr(args, o) is not None]
    if len(given) > 1:
        raise ValueError(f"{' and '.join(given)}: give one decoder at a time")
    if getattr(args, "method", None) is not None and args.llr is None:
        raise ValueError("--method is --llr's decoder: give --llr FILE.npy")
    if given and args.t_target != -1:
        raise ValueError(f"{given[0]} and --t-target: --t-target asks for wu_decode's lists")
    code = code_from_args(args)
    if code is not None and code.symbol is not None:
        print(f"rsl decode: {code.symbol} (--block J for another block)", file=sys.stderr)
    if (given or args.with_errors) and code is not None and code.interleave != 1:
        raise ValueError(f"{(given or ['--with-errors'])[0]} decodes one codeword a line, "
                         "not --interleave blocks")
    # wu_decode's own lists (--with-errors alone) for rsl_engine's code; -1 is the object's own
    # list decoder in another convention, as below.
    t_target = None if args.radius is not None or code is not None and args.t_target == -1 \
        else args.t_target
    args.traced = code is None  # rsl's own decoder writes no trace
    if args.trace_dir is not None and (code is not None or given or args.with_errors):
        raise ValueError("--trace-dir: this code is decoded by rsl's own decoder, which "
                         "writes no trace; debug.txt comes from rsl_engine.wu_decode, for a "
                         "code given by -n and -k alone")
    if given or args.with_errors:
        code = code or ReedSolomon(args.n, args.k)
        if args.radius is not None:
            _say_cost(code, args.radius)
        args.traced = False  # these decoders write no trace
        if args.llr is not None:
            _soft_run(args, code, out)
            return
        if args.erasures is not None:  # read before the decoding moves to the trace directory
            check_cwd()
            with open_input(args.erasures) as marks:
                args.erasures = list(read_erasures(marks, code.n))
    check_cwd()
    where = check_trace_dir(args.trace_dir)
    with open_input(args.file) as lines, trace_dir(where):
        if given or args.with_errors:
            assert code is not None
            with warnings.catch_warnings():  # _say_cost said it once
                warnings.simplefilter("ignore", RadiusCostWarning)
                _code_run(args, code, t_target, lines, out)
            return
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
