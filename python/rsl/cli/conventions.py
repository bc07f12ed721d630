"""The options of `rsl encode` and `rsl decode` that name another implementation's convention
(--prim, --alpha, --fcr, --layout, --interleave, --basis) or a standard's code (--code NAME),
and the code object they make. Without any of them the commands keep rsl_engine's own code.
"""

from __future__ import annotations

import argparse
from typing import Any

from ..code import ReedSolomon
from ..convention import BASES, LAYOUTS
from ..conventions import DATAMATRIX_SIZES, PRESETS, QR_LEVELS, symbol_arguments
from .common import int_arg, quote

__all__ = ["code_from_args", "code_size", "convention_args", "poly_arg", "symbol_of"]

# The symbol options and the preset keywords they give.
_SYMBOL = {"qr_version": "version", "qr_level": "level", "dm_size": "size", "block": "block"}


def symbol_of(args: argparse.Namespace) -> dict[str, Any]:
    """The symbol keywords of ReedSolomon.preset the options give.

    >>> symbol_of(argparse.Namespace(qr_version=5, qr_level="Q", dm_size=None, block=None))
    {'version': 5, 'level': 'Q'}
    """
    return {key: getattr(args, dest) for dest, key in _SYMBOL.items()
            if getattr(args, dest, None) is not None}

_OPTIONS = ("prim", "alpha", "fcr", "layout", "interleave", "basis")


def poly_arg(text: str) -> int:
    """A polynomial or field element: decimal, or hexadecimal with 0x.

    >>> poly_arg("0x187"), poly_arg("391")
    (391, 391)
    >>> poly_arg("0xg")
    Traceback (most recent call last):
    ...
    argparse.ArgumentTypeError: invalid int value: '0xg'
    """
    if text[:2].lower() == "0x" and 2 < len(text) <= 10:
        try:
            return int(text[2:], 16)
        except ValueError:
            pass
        raise argparse.ArgumentTypeError(f"invalid int value: {quote(text)}")
    return int_arg(text)


def convention_args(p: argparse.ArgumentParser, sizes: tuple[int, int] | None = None,
                    interleave: bool = True) -> None:
    """Options -n and -k (required unless --code names a preset, or `sizes` gives their
    defaults for the command's own code) and the convention's; without `interleave`
    --interleave is left out of the help (the command refuses any depth but 1).

    >>> p = argparse.ArgumentParser()
    >>> convention_args(p)
    >>> p.parse_args(["--code", "ccsds", "--interleave", "5"])  # doctest: +NORMALIZE_WHITESPACE
    Namespace(n=None, k=None, code='ccsds', prim=None, alpha=None, fcr=None, layout=None,
              interleave=5, basis=None, qr_version=None, qr_level=None, dm_size=None,
              block=None)
    """
    own = (" (or --code's)", " (or --code's)") if sizes is None else tuple(
        f" (default {v}, or --code's)" for v in sizes)
    # Not required by argparse, so that the usage shows them optional: code_size asks for
    # them when no preset gives them.
    p.add_argument("-n", type=int_arg, help=f"code length (at most 2^m - 1: 255 for GF(256))"
                   f"{own[0]}")
    p.add_argument("-k", type=int_arg, help=f"code dimension{own[1]}")
    if sizes is not None:  # code_size falls back to them: a preset's sizes go first
        p.set_defaults(own_sizes=sizes)

    g = p.add_argument_group(
        "convention", "another implementation's code (default: GF(2^8) modulo 0x11d, alpha 2, "
        "first root alpha^0, check symbols first)")
    g.add_argument("--code", metavar="NAME",
                   help=f"a standard's code, its -n/-k and options as overrides: "
                   f"{', '.join(sorted(PRESETS))}")
    g.add_argument("--prim", type=poly_arg, help="primitive polynomial of GF(2^m), 3 <= m <= 8, "
                   "top bit included (0x11d)")
    g.add_argument("--alpha", type=poly_arg, help="primitive element (2)")
    g.add_argument("--fcr", type=int_arg, help="first root alpha^fcr of the generator (0)")
    g.add_argument("--layout", choices=LAYOUTS, help="parity-first (default) or message-first "
                   "(reedsolo's, galois', libfec's)")
    g.add_argument("--interleave", type=int_arg, metavar="I",
                   help="interleaving depth: a line holds I codewords, symbol by symbol (1)"
                   if interleave else argparse.SUPPRESS)
    g.add_argument("--basis", choices=BASES, help="CCSDS dual basis of each symbol (conventional)")
    s = p.add_argument_group(
        "symbol", "the standard's names for a symbol of --code qr or datamatrix, whose blocks "
        "the code takes (default: the smallest symbol, block 0)")
    s.add_argument("--version", dest="qr_version", type=int_arg, metavar="V",
                   help="QR version 1..40")
    s.add_argument("--level", dest="qr_level", choices=tuple(QR_LEVELS), type=str.upper,
                   help="QR error correction level")
    s.add_argument("--size", dest="dm_size", metavar="RxC",
                   help="Data Matrix symbol size: " + ", ".join(DATAMATRIX_SIZES))
    s.add_argument("--block", type=int_arg, metavar="J",
                   help="the symbol's block J (0-based) when its blocks differ in size")


def code_size(args: argparse.Namespace) -> tuple[int, int]:
    """(n, k) of the command line: -n and -k, else those of --code's preset.

    >>> code_size(argparse.Namespace(n=None, k=180, code="dvb"))
    (204, 180)
    >>> code_size(argparse.Namespace(n=None, k=5, code=None))
    Traceback (most recent call last):
    ...
    ValueError: -n and -k are required unless --code names a preset
    """
    n, k, name = args.n, args.k, getattr(args, "code", None)
    if name is not None:
        if name not in PRESETS:
            raise ValueError(f"--code: unknown preset {quote(name)}; the presets are "
                             f"{', '.join(sorted(PRESETS))}")
        try:
            sizes = symbol_arguments(name, symbol_of(args))[0] or PRESETS[name]()
        except TypeError as e:  # a symbol option the preset has no use for
            raise ValueError(str(e)) from None
        n = sizes["n"] if n is None else n
        k = sizes["k"] if k is None else k
    elif symbol_of(args):
        given = ", ".join(f"--{key}" for key in symbol_of(args))
        raise ValueError(f"{given}: a symbol of --code qr or datamatrix, not of -n/-k")
    own = getattr(args, "own_sizes", None)
    if own is not None:
        n = own[0] if n is None else n
        k = own[1] if k is None else k
    if n is None or k is None:
        raise ValueError("-n and -k are required unless --code names a preset")
    args.n, args.k = n, k
    return n, k


def code_from_args(args: argparse.Namespace) -> ReedSolomon | None:
    """The code the options name, or None for rsl_engine's own (no convention option given).

    >>> code_from_args(argparse.Namespace(n=15, k=5, code=None, prim=None, alpha=None,
    ...     fcr=1, layout=None, interleave=None, basis=None))
    ReedSolomon(n=15, k=5, fcr=1): classical radius 5, list radius 7 (max 7)
    """
    given: dict[str, Any] = {key: getattr(args, key) for key in _OPTIONS
                             if getattr(args, key, None) is not None}
    name = getattr(args, "code", None)
    if name is not None:
        sizes = {"n": args.n, "k": args.k}
        if symbol_arguments(name, symbol_of(args))[0] == sizes:
            sizes = symbol_of(args)  # the symbol's own: the code names it
        return ReedSolomon.preset(name, **sizes, **given)
    if not given:
        return None
    return ReedSolomon(args.n, args.k, **given)
