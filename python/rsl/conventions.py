"""The Reed–Solomon codes of standards as presets of rsl.ReedSolomon, and the properties that
tell a code object's convention.

>>> sorted(PRESETS)[:4]
['atsc', 'ccsds', 'ccsds-e8', 'cd-c1']
>>> preset_arguments("dvb", {})["n"], preset_arguments("dvb", {"k": 180})["k"]
(204, 180)
>>> preset_arguments("mpeg", {})
Traceback (most recent call last):
...
ValueError: unknown preset 'mpeg'; the presets are atsc, ccsds, ccsds-e8, cd-c1, cd-c2, \
datamatrix, dvb, jt65, qr, uat-basic, uat-long, uat-uplink
"""

from __future__ import annotations

from collections.abc import Callable
from typing import Any, TypeVar, cast

from .convention import Convention

_Code = TypeVar("_Code", bound="ConventionProperties")

__all__ = ["DATAMATRIX_SIZES", "PRESETS", "QR_LEVELS", "ConventionProperties",
           "datamatrix_blocks", "preset_arguments", "qr_blocks", "symbol_arguments"]

Arguments = dict[str, Any]
PRESETS: dict[str, Callable[[], Arguments]] = {}
_KEYWORDS = ("n", "k", "prim", "alpha", "fcr", "layout", "interleave", "basis")


def _preset(name: str) -> Callable[[Callable[[], Arguments]], Callable[[], Arguments]]:
    def register(make: Callable[[], Arguments]) -> Callable[[], Arguments]:
        PRESETS[name] = make
        return make

    return register


def _code(n: int, k: int, prim: int, fcr: int, alpha: int = 2, **more: Any) -> Arguments:
    # Every standard here sends the message first, then the check symbols.
    return {"n": n, "k": k, "prim": prim, "alpha": alpha, "fcr": fcr,
            "layout": "message-first", **more}


# α^11 in GF(2)[x]/0x187: the element whose consecutive powers are CCSDS's generator roots.
CCSDS_ALPHA = 173


@_preset("ccsds")
def ccsds() -> Arguments:
    """CCSDS 131.0-B (TM Synchronization and Channel Coding), the Reed–Solomon code: (255, 223)
    with E = 16; field x^8 + x^7 + x^2 + x + 1 (0x187); generator roots (α^11)^j for j = 128 − E
    … 127 + E, so alpha = α^11 and fcr = 112; symbols in the Berlekamp dual basis of 1, β, …,
    β^7, β = α^117; interleaving depth I = 1 … 5 or 8 (interleave=I)."""
    return _code(255, 223, 0x187, 112, CCSDS_ALPHA, basis="dual")


@_preset("ccsds-e8")
def ccsds_e8() -> Arguments:
    """CCSDS 131.0-B with E = 8: (255, 239), the roots (α^11)^j for j = 120 … 135 (fcr 120),
    otherwise as "ccsds"."""
    return _code(255, 239, 0x187, 120, CCSDS_ALPHA, basis="dual")


@_preset("dvb")
def dvb() -> Arguments:
    """ETSI EN 300 421 (DVB-S) and EN 300 744 (DVB-T) outer code: RS(204, 188, t = 8), shortened
    from (255, 239); field generator x^8 + x^4 + x^3 + x^2 + 1 (0x11d); code generator
    (x + λ^0)(x + λ^1) … (x + λ^15), λ = 02h: alpha = 2, fcr = 0."""
    return _code(204, 188, 0x11d, 0)


@_preset("atsc")
def atsc() -> Arguments:
    """ATSC A/53 (8-VSB transmission) outer code: RS(207, 187, t = 10), shortened from (255, 235);
    field x^8 + x^4 + x^3 + x^2 + 1 (0x11d); generator roots α^0 … α^19, α = 2."""
    return _code(207, 187, 0x11d, 0)


@_preset("qr")
def qr() -> Arguments:
    """ISO/IEC 18004 (QR Code) error correction: field x^8 + x^4 + x^3 + x^2 + 1 (0x11d),
    generator roots α^0 … α^(n−k−1), α = 2; (26, 19) is version 1, level L (other symbols:
    preset("qr", version=V, level=L, block=J), qr_blocks)."""
    return _code(26, 19, 0x11d, 0)


@_preset("datamatrix")
def datamatrix() -> Arguments:
    """ISO/IEC 16022 (Data Matrix ECC 200): field x^8 + x^5 + x^3 + x^2 + 1 (0x12d, 301),
    generator roots α^1 … α^(n−k), α = 2 (fcr 1); (8, 3) is the 10 × 10 symbol (3 data and 5
    error correction codewords; other symbols: preset("datamatrix", size="RxC", block=J),
    datamatrix_blocks)."""
    return _code(8, 3, 0x12d, 1)


@_preset("uat-basic")
def uat_basic() -> Arguments:
    """RTCA DO-282 (UAT, 978 MHz ADS-B) basic downlink message: RS(30, 18); field
    x^8 + x^7 + x^2 + x + 1 (0x187); generator roots α^120 … α^(120+n−k−1), α = 2."""
    return _code(30, 18, 0x187, 120)


@_preset("uat-long")
def uat_long() -> Arguments:
    """RTCA DO-282 long downlink message: RS(48, 34), otherwise as "uat-basic"."""
    return _code(48, 34, 0x187, 120)


@_preset("uat-uplink")
def uat_uplink() -> Arguments:
    """RTCA DO-282 ground uplink message: each of its six blocks is RS(92, 72) (sent
    interleaved), otherwise as "uat-basic"."""
    return _code(92, 72, 0x187, 120)


@_preset("jt65")
def jt65() -> Arguments:
    """JT65 (Taylor, "The JT65 Communications Protocol", QEX 2005): RS(63, 12) over GF(64),
    field x^6 + x + 1 (0x43), generator roots α^3 … α^53, α = 2 (fcr 3); its decoders work
    far beyond the classical radius, 25 errors."""
    return _code(63, 12, 0x43, 3)


@_preset("cd-c1")
def cd_c1() -> Arguments:
    """IEC 60908 (Compact Disc Digital Audio) CIRC inner code C1: RS(32, 28), shortened from
    (255, 251); field x^8 + x^4 + x^3 + x^2 + 1 (0x11d), parity-check roots α^0 … α^3."""
    return _code(32, 28, 0x11d, 0)


@_preset("cd-c2")
def cd_c2() -> Arguments:
    """IEC 60908 CIRC outer code C2: RS(28, 24), otherwise as "cd-c1". CIRC writes C2's four
    check symbols in the middle of its frame; here they follow the message, so a frame is
    rearranged first."""
    return _code(28, 24, 0x11d, 0)


# ISO/IEC 18004:2015 Table 9, each version's error correction blocks at levels L, M, Q and H:
# "count x n/k" for each group of blocks (the second group's blocks hold one more data codeword).
_QR_TABLE = {
    1: "1x26/19, 1x26/16, 1x26/13, 1x26/9",
    2: "1x44/34, 1x44/28, 1x44/22, 1x44/16",
    3: "1x70/55, 1x70/44, 2x35/17, 2x35/13",
    4: "1x100/80, 2x50/32, 2x50/24, 4x25/9",
    5: "1x134/108, 2x67/43, 2x33/15 2x34/16, 2x33/11 2x34/12",
    6: "2x86/68, 4x43/27, 4x43/19, 4x43/15",
    7: "2x98/78, 4x49/31, 2x32/14 4x33/15, 4x39/13 1x40/14",
    8: "2x121/97, 2x60/38 2x61/39, 4x40/18 2x41/19, 4x40/14 2x41/15",
    9: "2x146/116, 3x58/36 2x59/37, 4x36/16 4x37/17, 4x36/12 4x37/13",
    10: "2x86/68 2x87/69, 4x69/43 1x70/44, 6x43/19 2x44/20, 6x43/15 2x44/16",
    11: "4x101/81, 1x80/50 4x81/51, 4x50/22 4x51/23, 3x36/12 8x37/13",
    12: "2x116/92 2x117/93, 6x58/36 2x59/37, 4x46/20 6x47/21, 7x42/14 4x43/15",
    13: "4x133/107, 8x59/37 1x60/38, 8x44/20 4x45/21, 12x33/11 4x34/12",
    14: "3x145/115 1x146/116, 4x64/40 5x65/41, 11x36/16 5x37/17, 11x36/12 5x37/13",
    15: "5x109/87 1x110/88, 5x65/41 5x66/42, 5x54/24 7x55/25, 11x36/12 7x37/13",
    16: "5x122/98 1x123/99, 7x73/45 3x74/46, 15x43/19 2x44/20, 3x45/15 13x46/16",
    17: "1x135/107 5x136/108, 10x74/46 1x75/47, 1x50/22 15x51/23, 2x42/14 17x43/15",
    18: "5x150/120 1x151/121, 9x69/43 4x70/44, 17x50/22 1x51/23, 2x42/14 19x43/15",
    19: "3x141/113 4x142/114, 3x70/44 11x71/45, 17x47/21 4x48/22, 9x39/13 16x40/14",
    20: "3x135/107 5x136/108, 3x67/41 13x68/42, 15x54/24 5x55/25, 15x43/15 10x44/16",
    21: "4x144/116 4x145/117, 17x68/42, 17x50/22 6x51/23, 19x46/16 6x47/17",
    22: "2x139/111 7x140/112, 17x74/46, 7x54/24 16x55/25, 34x37/13",
    23: "4x151/121 5x152/122, 4x75/47 14x76/48, 11x54/24 14x55/25, 16x45/15 14x46/16",
    24: "6x147/117 4x148/118, 6x73/45 14x74/46, 11x54/24 16x55/25, 30x46/16 2x47/17",
    25: "8x132/106 4x133/107, 8x75/47 13x76/48, 7x54/24 22x55/25, 22x45/15 13x46/16",
    26: "10x142/114 2x143/115, 19x74/46 4x75/47, 28x50/22 6x51/23, 33x46/16 4x47/17",
    27: "8x152/122 4x153/123, 22x73/45 3x74/46, 8x53/23 26x54/24, 12x45/15 28x46/16",
    28: "3x147/117 10x148/118, 3x73/45 23x74/46, 4x54/24 31x55/25, 11x45/15 31x46/16",
    29: "7x146/116 7x147/117, 21x73/45 7x74/46, 1x53/23 37x54/24, 19x45/15 26x46/16",
    30: "5x145/115 10x146/116, 19x75/47 10x76/48, 15x54/24 25x55/25, 23x45/15 25x46/16",
    31: "13x145/115 3x146/116, 2x74/46 29x75/47, 42x54/24 1x55/25, 23x45/15 28x46/16",
    32: "17x145/115, 10x74/46 23x75/47, 10x54/24 35x55/25, 19x45/15 35x46/16",
    33: "17x145/115 1x146/116, 14x74/46 21x75/47, 29x54/24 19x55/25, 11x45/15 46x46/16",
    34: "13x145/115 6x146/116, 14x74/46 23x75/47, 44x54/24 7x55/25, 59x46/16 1x47/17",
    35: "12x151/121 7x152/122, 12x75/47 26x76/48, 39x54/24 14x55/25, 22x45/15 41x46/16",
    36: "6x151/121 14x152/122, 6x75/47 34x76/48, 46x54/24 10x55/25, 2x45/15 64x46/16",
    37: "17x152/122 4x153/123, 29x74/46 14x75/47, 49x54/24 10x55/25, 24x45/15 46x46/16",
    38: "4x152/122 18x153/123, 13x74/46 32x75/47, 48x54/24 14x55/25, 42x45/15 32x46/16",
    39: "20x147/117 4x148/118, 40x75/47 7x76/48, 43x54/24 22x55/25, 10x45/15 67x46/16",
    40: "19x148/118 6x149/119, 18x75/47 31x76/48, 34x54/24 34x55/25, 20x45/15 61x46/16",
}
QR_LEVELS = "LMQH"


def _groups(text: str) -> list[tuple[int, int, int]]:
    return [tuple(int(v) for v in group.replace("x", "/").split("/"))  # type: ignore[misc]
            for group in text.split()]


def qr_blocks(version: int, level: str) -> list[tuple[int, int]]:
    """(n, k) of each error correction block of a QR symbol, in the symbol's order.

    >>> qr_blocks(5, "Q")
    [(33, 15), (33, 15), (34, 16), (34, 16)]
    >>> qr_blocks(41, "L")
    Traceback (most recent call last):
    ...
    ValueError: QR version must be in 1..40, got 41
    """
    if type(version) is not int or not 1 <= version <= 40:
        raise ValueError(f"QR version must be in 1..40, got {version!r:.40}")
    if not isinstance(level, str) or level.upper() not in tuple(QR_LEVELS):
        raise ValueError(f"QR level must be one of L, M, Q, H, got {level!r:.40}")
    text = _QR_TABLE[version].split(", ")[QR_LEVELS.index(level.upper())]
    return [(n, k) for count, n, k in _groups(text) for _ in range(count)]


# ISO/IEC 16022:2006 Table 7 (ECC 200), each symbol size (rows x columns): "count x n/k" for its
# blocks, which the symbol interleaves; 144x144's last two blocks hold one data codeword fewer.
DATAMATRIX_SIZES = {
    "10x10": "1x8/3", "12x12": "1x12/5", "14x14": "1x18/8", "16x16": "1x24/12",
    "18x18": "1x32/18", "20x20": "1x40/22", "22x22": "1x50/30", "24x24": "1x60/36",
    "26x26": "1x72/44", "32x32": "1x98/62", "36x36": "1x128/86", "40x40": "1x162/114",
    "44x44": "1x200/144", "48x48": "1x242/174", "52x52": "2x144/102", "64x64": "2x196/140",
    "72x72": "4x128/92", "80x80": "4x162/114", "88x88": "4x200/144", "96x96": "4x242/174",
    "104x104": "6x192/136", "120x120": "6x243/175", "132x132": "8x225/163",
    "144x144": "8x218/156 2x217/155",
    "8x18": "1x12/5", "8x32": "1x21/10", "12x26": "1x30/16", "12x36": "1x40/22",
    "16x36": "1x56/32", "16x48": "1x77/49",
}


def datamatrix_blocks(size: str) -> list[tuple[int, int]]:
    """(n, k) of each error correction block of a Data Matrix symbol of that size.

    >>> datamatrix_blocks("52x52")
    [(144, 102), (144, 102)]
    """
    if not isinstance(size, str) or size.lower() not in DATAMATRIX_SIZES:
        raise ValueError(f"Data Matrix size must be one of {', '.join(DATAMATRIX_SIZES)}; "
                         f"got {size!r:.40}")
    return [(n, k) for count, n, k in _groups(DATAMATRIX_SIZES[size.lower()])
            for _ in range(count)]


def _split(blocks: list[tuple[int, int]]) -> str:
    counts: dict[tuple[int, int], int] = {}
    for block in blocks:
        counts[block] = counts.get(block, 0) + 1
    return ", ".join(f"{c} × RS{nk}" for nk, c in counts.items())


def symbol_arguments(name: str, symbol: dict[str, Any]) -> tuple[dict[str, int], str | None]:
    """For a preset with a family of symbol sizes: the sizes (n, k) of the symbol's block
    `block` (0-based, default 0) and what the symbol is, from the standard's own names (qr:
    version 1..40 and level L, M, Q or H; datamatrix: size "ROWSxCOLUMNS"); without them, the
    preset's own size, named. None for the other presets.

    >>> symbol_arguments("qr", {"version": 5, "level": "Q", "block": 2})
    ({'n': 34, 'k': 16}, 'QR 5-Q, block 3 of 4: 2 × RS(33, 15), 2 × RS(34, 16)')
    >>> symbol_arguments("datamatrix", {})
    ({'n': 8, 'k': 3}, 'Data Matrix 10x10, block 1 of 1: 1 × RS(8, 3)')
    """
    allowed = {"qr": ("version", "level", "block"), "datamatrix": ("size", "block")}
    if name not in allowed:
        if symbol:
            raise TypeError(f"preset {name!r} has one size: {', '.join(sorted(symbol))} "
                            f"apply to qr and datamatrix")
        return {}, None
    unknown = sorted(set(symbol) - set(allowed[name]))
    if unknown:
        raise TypeError(f"preset {name!r} takes {', '.join(allowed[name])}; got "
                        f"{', '.join(unknown)}")
    if name == "qr":
        version, level = symbol.get("version", 1), symbol.get("level", "L")
        blocks, what = qr_blocks(version, level), f"QR {version}-{str(level).upper()}"
    else:
        size = symbol.get("size", "10x10")
        blocks, what = datamatrix_blocks(size), f"Data Matrix {str(size).lower()}"
    block = symbol.get("block", 0)
    if type(block) is not int or not 0 <= block < len(blocks):
        raise ValueError(f"block must be in 0..{len(blocks) - 1} for {what}, got "
                         f"{block!r:.40}")
    n, k = blocks[block]
    return ({"n": n, "k": k},
            f"{what}, block {block + 1} of {len(blocks)}: {_split(blocks)}")


def preset_arguments(name: str, overrides: dict[str, Any]) -> Arguments:
    """The keywords of ReedSolomon for a preset, with some of them overridden.

    >>> preset_arguments("jt65", {"k": 13})
    {'n': 63, 'k': 13, 'prim': 67, 'alpha': 2, 'fcr': 3, 'layout': 'message-first'}
    """
    if not isinstance(name, str) or name not in PRESETS:
        raise ValueError(f"unknown preset {name!r:.40}; the presets are "
                         f"{', '.join(sorted(PRESETS))}")
    unknown = sorted(set(overrides) - set(_KEYWORDS))
    if unknown:
        raise TypeError(f"preset {name!r} takes overrides of {', '.join(_KEYWORDS)}; "
                        f"got {', '.join(unknown)}")
    return {**PRESETS[name](), **overrides}


class ConventionProperties:
    """What a code object tells of its convention (its `_conv`)."""

    __slots__ = ()
    _conv: Convention
    _symbol: str | None

    @classmethod
    def preset(cls: type[_Code], name: str, **overrides: Any) -> _Code:
        """The code of a standard (rsl.conventions.PRESETS), some keywords overridden.

        A standard with a family of symbol sizes takes the standard's names for them: qr takes
        version (1..40) and level ("L", "M", "Q" or "H"), datamatrix size ("10x10" …
        "144x144", "8x18" … "16x48"); both take block, the symbol's block (0-based, default
        0), since a large symbol splits its codewords into blocks of two sizes. The code names
        its symbol and the block split (symbol); n and k given as well override them.

        >>> from rsl import ReedSolomon
        >>> ReedSolomon.preset("dvb")
        ReedSolomon(n=204, k=188, layout='message-first'): classical radius 8, no list decoding \
by default (max 8)
        >>> ReedSolomon.preset("qr", version=5, level="Q").symbol
        'QR 5-Q, block 1 of 4: 2 × RS(33, 15), 2 × RS(34, 16)'
        """
        symbol: dict[str, Any] = {key: overrides.pop(key)
                                  for key in ("version", "level", "size", "block")
                                  if key in overrides}
        sizes, what = symbol_arguments(name, symbol) if name in PRESETS else ({}, None)
        made: _Code = cast(Any, cls)(**preset_arguments(name, {**sizes, **overrides}))
        made._symbol = what if not {"n", "k"} & set(overrides) else None
        return made

    @property
    def symbol(self) -> str | None:
        """The standard's symbol and its block split, for a qr or datamatrix preset whose n
        and k were not overridden; None otherwise."""
        return self._symbol

    @staticmethod
    def presets() -> list[str]:
        """The names preset takes.

        >>> from rsl import ReedSolomon
        >>> ReedSolomon.presets()[:3]
        ['atsc', 'ccsds', 'ccsds-e8']
        """
        return sorted(PRESETS)

    @property
    def prim(self) -> int:
        """The primitive polynomial of the field, top bit included (0x11d: GF(256))."""
        return self._conv.prim

    @property
    def alpha(self) -> int:
        """The primitive element whose powers are the generator's roots and the positions."""
        return self._conv.alpha

    @property
    def fcr(self) -> int:
        """The first root's power: the roots are alpha^(fcr+j), j = 0 … n−k−1."""
        return self._conv.fcr

    @property
    def layout(self) -> str:
        """"parity-first" (check symbols, then the message) or "message-first"."""
        return self._conv.layout

    @property
    def interleave(self) -> int:
        """The interleaving depth I: a block holds I codewords, symbol j of codeword i at
        j·I + i."""
        return self._conv.interleave

    @property
    def basis(self) -> str:
        """"conventional" or "dual" (the CCSDS dual basis of each symbol)."""
        return self._conv.basis
