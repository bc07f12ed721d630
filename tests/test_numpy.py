"""Every function takes numpy integer arrays wherever it takes lists, 1-D and 2-D."""

import numpy as np
import pytest

import rsl_engine as r

pytestmark = pytest.mark.usefixtures("in_tmp_dir")

# The codeword of [68, 32, 130, 60, 253] (15, 5) with six errors: wu_decode's list path.
SIX = [141, 166, 109, 130, 165, 247, 38, 79, 146, 133, 161, 32, 155, 52, 253]
Q = [[0, 1, 1], [1, 0, 0], [1, 0, 0]]  # y^2 + x·y + x + x^2 (rows are powers of y)
MONOMIALS = r.monomial_list(2, 3, 1)

# name, arguments (lists; ints become numpy scalars of the same dtype)
CALLS = [
    ("pmul", [[1, 2, 3], [4, 0, 5]]),
    ("peval", [[1, 2, 3], 7]),
    ("berlekamp_massey", [[5, 0, 7, 9]]),
    ("build_interp", [[1, 2, 4], [3, 5, 6], [False, True, False], 2, MONOMIALS, 2]),
    ("nullspace", [[[1, 2, 3], [4, 5, 6]]]),
    ("chien_search", [[1, 3, 2], 15]),
    ("hensel_series", [Q, 4, 8]),
    ("rr_series", [Q, 4, 8]),
    ("monomial_list", [2, 3, 1]),
    ("vec_to_Q", [list(range(len(MONOMIALS))), MONOMIALS, 2]),
    ("wu_params", [31, 11, 10, 9, -1]),
    ("recover_from_series", [15, 5, [104, 244, 67, 69, 225], *r.berlekamp_massey(
        r.rs_syndromes(15, 5, SIX)), 5, 6, 6, 0, SIX]),
    ("wu_decode", [15, 5, SIX, -1]),
    ("rs_syndromes", [15, 5, SIX]),
]


def to_numpy(arg, dtype):
    if isinstance(arg, bool) or not isinstance(arg, (int, list, tuple)):
        return arg
    if isinstance(arg, int):
        return dtype(arg) if arg >= 0 or dtype is np.int64 else arg
    if arg and isinstance(arg[0], bool):
        return np.array(arg, dtype=bool)
    return np.array(arg, dtype=dtype)  # 1-D, or 2-D for matrices, Q and monomial lists


def test_the_table_covers_the_registry():
    assert [name for name, _ in CALLS] == [n for n in vars(r) if not n.startswith("_")]


@pytest.mark.parametrize("dtype", [np.uint8, np.int64])
@pytest.mark.parametrize("name, args", CALLS, ids=[c[0] for c in CALLS])
def test_numpy_arguments_give_the_list_result(name, args, dtype):
    converted = [to_numpy(a, dtype) for a in args]
    assert getattr(r, name)(*converted) == getattr(r, name)(*args)


def test_two_dimensional_arrays_are_matrices_and_monomial_lists():
    A = np.array([[1, 2, 3], [2, 4, 6]], dtype=np.uint8)
    assert r.nullspace(A) == r.nullspace(A.tolist()) != []
    pairs = np.array(MONOMIALS, dtype=np.int64)
    assert pairs.ndim == 2
    assert r.vec_to_Q(np.ones(len(pairs), np.uint8), pairs, 2) == r.vec_to_Q(
        [1] * len(pairs), MONOMIALS, 2)
