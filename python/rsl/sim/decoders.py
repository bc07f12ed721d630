"""The decoders a run sets side by side on the same frames, by name: `classical`
(`ReedSolomon.decode_classical`), `list` (`ReedSolomon.decode`), and every soft-decision
method of `ReedSolomon.decode_soft`, written `method` or `method:value` for its one integer
parameter (its default when left out): ``classical,list,gmd,chase:4``.

A decoder's label is its normalised spelling (``chase`` is ``chase:4``); the columns of the
points file are named by its prefix, the label without the colon (``chase4_fer``).
"""

from __future__ import annotations

import re
from typing import Any

import numpy as np

from ..soft import METHODS

__all__ = ["DEFAULT", "HARD", "SOFT_CHANNELS", "check_decoders", "parse_decoders", "prefix",
           "soft_call", "soft_labels"]

HARD = ("classical", "list")  #: decoders of the hard decisions alone
DEFAULT = "classical,list"
SOFT_CHANNELS = ("awgn", "fsk")  #: the channels whose frames carry reliabilities


def _parameter(method: str) -> str | None:
    """The name of a soft method's one integer parameter, or None when it takes none."""
    names = list(METHODS[method])
    return names[0] if names else None


def _label(item: str) -> str:
    m = re.fullmatch(r"([a-z_]+)(?::([+-]?[0-9]+))?", item, re.ASCII)
    if m is None:
        raise ValueError(f"a decoder is NAME or NAME:INTEGER, got {item!r:.60}")
    name, value = m[1], m[2]
    if name in HARD:
        if value is not None:
            raise ValueError(f"decoder {name!r} takes no parameter, got {item!r}")
        return name
    if name not in METHODS:
        known = ", ".join([*HARD, *METHODS])
        raise ValueError(f"unknown decoder {name!r}: the decoders are {known}")
    param = _parameter(name)
    if param is None:
        if value is not None:
            raise ValueError(f"decoder {name!r} takes no parameter, got {item!r}")
        return name
    return f"{name}:{int(value) if value is not None else METHODS[name][param][2]}"


def parse_decoders(text: str) -> str:
    """The decoders of a comma list, normalised and checked (a method's parameter within its
    range), as one comma list: ValueError for an unknown name, a bad parameter or a repeat.

    >>> parse_decoders(" list, chase ,gmd")
    'list,chase:4,gmd'
    >>> parse_decoders("chase:40")
    Traceback (most recent call last):
    ...
    ValueError: decoder 'chase:40': eta must be in 1..16, got 40
    """
    if not isinstance(text, str):
        raise TypeError(f"decoders must be a comma list in a string, got {type(text).__name__}")
    items = [item.strip() for item in text.split(",")]
    if len(text) > 1000 or not all(items):
        raise ValueError(f"decoders must be a comma list of names, got {text!r:.60}")
    labels = [_label(item) for item in items]
    if len(set(labels)) != len(labels):
        raise ValueError(f"a decoder is named twice in {text!r:.60}")
    for label in labels:
        if label not in HARD:
            _check_parameter(label)
    return ",".join(labels)


def _check_parameter(label: str, n: int = 255, k: int = 223) -> None:
    """Ask decode_soft itself, on no words of an (n, k) code, whether it takes the parameter
    (by default the longest code's: a parameter some code takes)."""
    from ..code import ReedSolomon

    method, params = soft_call(label)
    try:
        ReedSolomon(n, k).decode_soft(np.zeros((0, n, 8)), method=method, **params)
    except (ValueError, TypeError) as e:
        raise ValueError(f"decoder {label!r}: {e}") from None


def check_decoders(decoders: str, channel: str, n: int, k: int) -> None:
    """ValueError unless the decoders (normalised) make sense on the channel and the (n, k)
    code.

    >>> check_decoders("classical,gmd", "qsc", 15, 7)
    Traceback (most recent call last):
    ...
    ValueError: soft decoders (gmd) need a channel with reliabilities: awgn or fsk, not qsc
    """
    if parse_decoders(decoders) != decoders:
        raise ValueError(f"decoders must be given as parse_decoders gives them, got {decoders!r}")
    soft = soft_labels(decoders)
    if soft and channel not in SOFT_CHANNELS:
        raise ValueError(f"soft decoders ({', '.join(soft)}) need a channel with reliabilities: "
                         f"{' or '.join(SOFT_CHANNELS)}, not {channel}")
    for label in soft:
        _check_parameter(label, n, k)


def soft_labels(decoders: str) -> list[str]:
    """The soft decoders of a normalised list, in its order.

    >>> soft_labels("classical,gmd,chase:2")
    ['gmd', 'chase:2']"""
    return [label for label in decoders.split(",") if label not in HARD]


def soft_call(label: str) -> tuple[str, dict[str, Any]]:
    """decode_soft's method and keyword parameters for a soft decoder's label.

    >>> soft_call("chase:2"), soft_call("gmd")
    (('chase', {'eta': 2}), ('gmd', {}))"""
    method, _, value = label.partition(":")
    param = _parameter(method)
    return method, ({} if param is None or not value else {param: int(value)})


def prefix(label: str) -> str:
    """The points file's column prefix of a decoder.

    >>> prefix("chase:4"), prefix("list")
    ('chase4', 'list')"""
    return label.replace(":", "").replace("-", "m")
