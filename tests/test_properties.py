"""Every registered function over arbitrary arguments: a result of the documented shape or a
documented exception, and the caller's arguments left as they were."""

import copy
import os

import pytest
from hypothesis import HealthCheck, given, settings
from hypothesis import strategies as st

import rsl_engine

INT32_MIN, INT32_MAX = -(2**31), 2**31 - 1

# Integers a caller may pass: field elements and small sizes mostly, the 32-bit edges often.
ints = st.one_of(
    st.integers(-3, 300),
    st.sampled_from([INT32_MIN, INT32_MIN + 1, INT32_MAX - 1, INT32_MAX, 255, 256, 2000, 2001]),
    st.integers(INT32_MIN, INT32_MAX),
)
elements = st.one_of(st.integers(0, 255), ints)
# Sizes stay small: the point is the shape of what comes back, not the kernels' limits.
small = st.integers(-3, 40)


def seqs(item, max_size=20):
    """A list or a tuple: the binding takes any sequence."""
    return st.one_of(st.lists(item, max_size=max_size), st.tuples(item) | st.tuples(item, item))


polys = seqs(elements)
rows = st.lists(st.lists(elements, max_size=8), max_size=8)  # ragged rows included
pairs = st.lists(st.tuples(st.integers(-2, 12), st.integers(-2, 6)) | st.tuples(ints, ints),
                 max_size=20)


def int_list(v):
    return isinstance(v, list) and all(type(c) is int for c in v)


def int_lists(v):
    return isinstance(v, list) and all(int_list(r) for r in v)


def series_of_length(K):
    return lambda v: int_lists(v) and all(len(s) == K for s in v)


def params_dict(v):
    keys = ["t", "t0", "m", "Ly", "LQ", "w", "Ls", "L_xB", "ok"]
    return (isinstance(v, dict) and list(v) == keys and type(v["ok"]) is bool
            and all(type(v[key]) is int for key in keys[:-1]))


def bm_pair(v):
    return isinstance(v, tuple) and len(v) == 2 and all(int_list(p) for p in v)


def monomials(v):
    return isinstance(v, list) and all(
        isinstance(p, tuple) and len(p) == 2 and all(type(c) is int for c in p) for p in v)


# Values that cannot convert to an int: outside int32, a float, a string, None.
bad_ints = st.one_of(st.integers(INT32_MAX + 1, 2**70), st.integers(-(2**70), INT32_MIN - 1),
                     st.floats(allow_nan=True), st.just("3"), st.none())

# Each kind of parameter: what converts, and what must not.
INT = (ints, bad_ints)
SMALL = (small, bad_ints)
POLY = (polys, bad_ints.map(lambda b: [0, b]) | st.just("0123"))
ROWS = (rows, bad_ints.map(lambda b: [[1], [b]]) | st.just([1, 2]))
PAIRS = (pairs, bad_ints.map(lambda b: [(0, b)]) | st.just([(1, 2, 3)]))
BOOLS = (seqs(st.booleans()), st.sampled_from([["x"], [[1]], "11"]))  # None and numbers convert
N = (st.one_of(st.integers(0, 40), ints), bad_ints)
WORD = (seqs(elements, 60), POLY[1])

# name: (parameter kinds, check of the result given the arguments)
CASES = {
    "pmul": ((POLY, POLY), lambda r, a: int_list(r)),
    "peval": ((POLY, INT), lambda r, a: type(r) is int),
    "berlekamp_massey": ((POLY,), lambda r, a: bm_pair(r)),
    "build_interp": ((POLY, POLY, BOOLS, SMALL, PAIRS, SMALL), lambda r, a: int_lists(r)),
    "nullspace": ((ROWS,), lambda r, a: int_lists(r)),
    "chien_search": ((POLY, N), lambda r, a: int_list(r)),
    "hensel_series": ((ROWS, SMALL, N), lambda r, a: series_of_length(a[1])(r)),
    "rr_series": ((ROWS, SMALL, N), lambda r, a: series_of_length(a[1])(r)),
    "monomial_list": ((SMALL, SMALL, SMALL), lambda r, a: monomials(r)),
    "vec_to_Q": ((POLY, PAIRS, SMALL), lambda r, a: int_lists(r)),
    "wu_params": ((INT, INT, INT, INT, INT), lambda r, a: params_dict(r)),
    "recover_from_series": ((N, N, POLY, POLY, POLY, SMALL, SMALL, SMALL, INT, WORD),
                            lambda r, a: int_lists(r)),
    "wu_decode": ((N, N, WORD, INT), lambda r, a: int_lists(r)),
    "rs_syndromes": ((N, N, POLY), lambda r, a: int_list(r)),
}


@pytest.fixture(scope="module", autouse=True)
def in_scratch_dir(tmp_path_factory):
    """wu_decode appends to ./debug.txt; hypothesis runs many examples in one test."""
    old = os.getcwd()
    os.chdir(tmp_path_factory.mktemp("properties"))
    yield
    os.chdir(old)


def call_and_check(name, args):
    check = CASES[name][1]
    before = copy.deepcopy(args)
    try:
        result = getattr(rsl_engine, name)(*args)
    except ValueError as e:
        assert str(e) == "vector too long"
    except MemoryError:
        pass
    else:
        assert check(result, args), result
    assert args == before and [type(a) for a in args] == [type(b) for b in before]


@pytest.mark.parametrize("name", list(CASES))
@settings(max_examples=150, deadline=None, suppress_health_check=[HealthCheck.too_slow])
@given(data=st.data())
def test_converted_arguments_give_a_result_of_the_documented_shape(name, data):
    args = tuple(data.draw(good) for good, _ in CASES[name][0])
    call_and_check(name, args)


@pytest.mark.parametrize("name", list(CASES))
@settings(max_examples=40, deadline=None)
@given(data=st.data())
def test_an_argument_that_does_not_convert_raises_type_error(name, data):
    kinds = CASES[name][0]
    args = [data.draw(good) for good, _ in kinds]
    i = data.draw(st.integers(0, len(args) - 1))
    args[i] = data.draw(kinds[i][1])
    with pytest.raises(TypeError, match="incompatible function arguments"):
        getattr(rsl_engine, name)(*args)
