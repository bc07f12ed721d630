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

def pmul(arg0: _Ints, arg1: _Ints, /) -> list[int]:
    """Polynomial multiply over GF(2^8)"""

def peval(arg0: _Ints, arg1: _Int, /) -> int:
    """Polynomial evaluate over GF(2^8)"""

def berlekamp_massey(arg0: _Ints, /) -> tuple[list[int], list[int]]:
    """Berlekamp-Massey over GF(2^8)"""

def build_interp(
    arg0: _Ints,
    arg1: _Ints,
    arg2: Collection[bool | SupportsInt | None],
    arg3: _Int,
    arg4: _Pairs,
    arg5: _Int,
    /,
) -> list[list[int]]:
    """Build interpolation matrix (the #1 hotspot)"""

def nullspace(arg0: _Matrix, /) -> list[list[int]]:
    """Nullspace via GF(2^8) Gaussian elimination"""

def chien_search(arg0: _Ints, arg1: _Int, /) -> list[int]:
    """Chien search for error positions"""

def hensel_series(Q: _Matrix, K: _Int, max_roots: _Int = 64) -> list[list[int]]:
    """Hensel lifting for power series roots"""

def rr_series(Q: _Matrix, K: _Int, max_br: _Int = 256) -> list[list[int]]:
    """RR series (DFS fallback root finder)"""

def monomial_list(arg0: _Int, arg1: _Int, arg2: _Int, /) -> list[tuple[int, int]]:
    """Build monomial support list"""

def vec_to_Q(arg0: _Ints, arg1: _Pairs, arg2: _Int, /) -> list[list[int]]:
    """Reconstruct Q polynomial from nullspace vector"""

def wu_params(n: _Int, k: _Int, L_Lam: _Int, L_B: _Int, t: _Int = -1) -> dict[str, int]:
    """Compute Wu decoder parameters"""

def recover_from_series(
    arg0: _Int,
    arg1: _Int,
    arg2: _Ints,
    arg3: _Ints,
    arg4: _Ints,
    arg5: _Int,
    arg6: _Int,
    arg7: _Int,
    arg8: _Int,
    arg9: _Ints,
    /,
) -> list[list[int]]:
    """Recover message candidates from power series"""

def wu_decode(n: _Int, k: _Int, received: _Ints, t_target: _Int = -1) -> list[list[int]]:
    """Full Wu list decode over GF(2^8)"""

def rs_syndromes(arg0: _Int, arg1: _Int, arg2: _Ints, /) -> list[int]:
    """Compute RS syndromes"""
