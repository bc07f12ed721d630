"""C++ backend for GF(2^8) Wu list decoder (hot-path acceleration)"""

from collections.abc import Collection
from typing import SupportsIndex, SupportsInt

# The module takes any sized collection of integers (lists, tuples, 1-D and 2-D numpy integer
# arrays); Collection, a protocol, admits numpy arrays where Sequence would not. An integer is
# SupportsIndex: the module refuses floats, which SupportsInt would let through.
_Int = SupportsIndex
_Ints = Collection[_Int]
_Matrix = Collection[_Ints]
_Pairs = Collection[tuple[_Int, _Int] | _Ints]

def pmul(a: _Ints, b: _Ints) -> list[int]:
    """Polynomial multiply over GF(2^8)"""

def peval(p: _Ints, x: _Int) -> int:
    """Polynomial evaluate over GF(2^8)"""

def berlekamp_massey(S: _Ints) -> tuple[list[int], list[int]]:
    """Berlekamp-Massey over GF(2^8)"""

def build_interp(
    xs: _Ints,
    ys: _Ints,
    at_infinity: Collection[bool | SupportsInt | None],
    m: _Int,
    monomials: _Pairs,
    Ly: _Int,
) -> list[list[int]]:
    """Build interpolation matrix (the #1 hotspot)"""

def nullspace(A: _Matrix) -> list[list[int]]:
    """Nullspace via GF(2^8) Gaussian elimination"""

def chien_search(Lam: _Ints, n: _Int) -> list[int]:
    """Chien search for error positions"""

def hensel_series(Q: _Matrix, K: _Int, max_roots: _Int = 64) -> list[list[int]]:
    """Hensel lifting for power series roots"""

def rr_series(Q: _Matrix, K: _Int, max_br: _Int = 256) -> list[list[int]]:
    """RR series (DFS fallback root finder)"""

def monomial_list(Ly: _Int, LQ: _Int, w: _Int) -> list[tuple[int, int]]:
    """Build monomial support list"""

def vec_to_Q(v: _Ints, monomials: _Pairs, Ly: _Int) -> list[list[int]]:
    """Reconstruct Q polynomial from nullspace vector"""

def wu_params(n: _Int, k: _Int, L_Lam: _Int, L_B: _Int, t: _Int = -1) -> dict[str, int]:
    """Compute Wu decoder parameters"""

def recover_from_series(
    n: _Int,
    k: _Int,
    s: _Ints,
    Lam: _Ints,
    B: _Ints,
    L_Lam: _Int,
    L_xB: _Int,
    t: _Int,
    ignored: _Int,
    received: _Ints,
) -> list[list[int]]:
    """Recover message candidates from power series"""

def wu_decode(n: _Int, k: _Int, received: _Ints, t_target: _Int = -1) -> list[list[int]]:
    """Full Wu list decode over GF(2^8)"""

def rs_syndromes(n: _Int, k: _Int, received: _Ints) -> list[int]:
    """Compute RS syndromes"""
