"""What the binding layer accepts, refuses and returns, for every kind of odd argument.

The module converts exact lists, tuples and numpy integer arrays on a fast path of its own and
leaves everything else to pybind11's generic conversion; these tables pin the behaviour of the
generic conversion so that the fast path can be checked to change none of it.
"""

import array
import decimal
import fractions

import numpy as np
import pytest

import rsl_engine as r

INCOMPATIBLE = "incompatible function arguments"
# The standard library names a failed reserve "vector::reserve"; the module's own length errors
# say "vector too long".
TOO_LONG = r"^vector(::reserve| too long)$"


class IntSubclass(int):
    def __index__(self):  # never asked: an int subclass is read by its value
        return 7


class IndexOnly:
    def __index__(self):
        return 5


class IntOnly:
    def __int__(self):
        return 6


class IndexRaises:
    def __index__(self):
        raise RuntimeError("no index")


class Lying:
    """A sequence whose __len__ says n, whatever it holds."""

    def __init__(self, items, n):
        self.items, self.n = items, n

    def __len__(self):
        return self.n

    def __getitem__(self, i):
        return self.items[i]


class NoLen:
    def __getitem__(self, i):
        return [1, 2][i]


class LenRaises:
    def __len__(self):
        raise RuntimeError("len refused")

    def __getitem__(self, i):
        return [1, 2][i]


class ListSubclass(list):
    pass


def gen(items):
    yield from items


def gen_raises():
    yield 1
    raise KeyError("stopped")


def huge_view():
    """2^62 entries that all share one byte."""
    return np.lib.stride_tricks.as_strided(np.zeros(1, np.int8), shape=(2**62,), strides=(0,))


# ---- an int list (Poly, word, vector) -------------------------------------------------------
# vec_to_Q with one monomial x^j per entry and Ly = 0 returns the vector as its only row, so it
# shows exactly which integers arrived (trailing zeros aside).
ECHO_MONOMIALS = [(j, 0) for j in range(8)]


def echo(v):
    return r.vec_to_Q(v, ECHO_MONOMIALS, 0)[0]


INT_LISTS_ACCEPTED = [
    ("list", lambda: [1, 2], [1, 2]),
    ("a bool after plain ints", lambda: [7] * 7 + [True], [7] * 7 + [1]),
    ("an int subclass after plain ints", lambda: (7,) * 7 + (IntSubclass(2),), [7] * 7 + [2]),
    ("tuple", lambda: (1, 2), [1, 2]),
    ("bools", lambda: [True, 2], [1, 2]),
    ("int subclass by value", lambda: [IntSubclass(3), 2], [3, 2]),
    ("__index__ only", lambda: [IndexOnly()], [5]),
    ("__int__ only", lambda: [IntOnly()], [6]),
    ("Decimal truncated", lambda: [decimal.Decimal("2.5")], [2]),
    ("Fraction truncated", lambda: [fractions.Fraction(7, 2)], [3]),
    ("numpy float32 scalar truncated", lambda: [np.float32(2.7)], [2]),
    ("numpy integer scalars", lambda: [np.int64(3), np.uint8(200)], [3, 200]),
    ("numpy bool scalar", lambda: [np.True_], [1]),
    ("signed 32-bit limits", lambda: [-(2**31), 2**31 - 1], [-(2**31), 2**31 - 1]),
    ("set, in iteration order", lambda: {3, 1}, [1, 3]),
    ("frozenset", lambda: frozenset([3]), [3]),
    ("dict keys", lambda: {1: 2}.keys(), [1]),
    ("dict values", lambda: {1: 2}.values(), [2]),
    ("generator", lambda: gen([1, 2]), [1, 2]),
    ("map", lambda: map(int, "12"), [1, 2]),
    ("range", lambda: range(1, 3), [1, 2]),
    ("bytearray", lambda: bytearray(b"\x01\x02"), [1, 2]),
    ("memoryview", lambda: memoryview(b"\x01\x02"), [1, 2]),
    ("array.array", lambda: array.array("i", [1, -2]), [1, -2]),
    ("list subclass", lambda: ListSubclass([1, 2]), [1, 2]),
    ("__len__ too short", lambda: Lying([1, 2, 3], 1), [1, 2, 3]),
    ("__len__ too long", lambda: Lying([1, 2, 3], 10), [1, 2, 3]),
    ("numpy int8 negative", lambda: np.array([-1, -128], np.int8), [-1, -128]),
    ("numpy big-endian", lambda: np.array([1, -2], ">i4"), [1, -2]),
    ("numpy strided", lambda: np.arange(10)[::3], [0, 3, 6, 9]),
    ("numpy reversed", lambda: np.arange(1, 4, dtype=np.int16)[::-1], [3, 2, 1]),
    ("numpy unaligned", lambda: np.frombuffer(b"\0\1\0\0\0\2\0\0\0", np.int32, offset=1),
     [1, 2]),
    ("numpy read-only", lambda: np.frombuffer(b"\x01\x02", np.uint8), [1, 2]),
    ("numpy bool", lambda: np.array([True, False, True]), [1, 0, 1]),
    ("numpy bool of other bytes", lambda: np.array([2, 0, 1], np.uint8).view(bool), [1, 0, 1]),
    ("numpy float32 truncated", lambda: np.array([1.5], np.float32), [1]),
    ("numpy object", lambda: np.array([1, 2], dtype=object), [1, 2]),
    ("numpy uint32 in range", lambda: np.array([2**31 - 1], np.uint32), [2**31 - 1]),
    ("numpy int64 at the limit", lambda: np.array([-(2**31)], np.int64), [-(2**31)]),
] + [
    (f"numpy {np.dtype(dt).name}", lambda dt=dt: np.array([1, 100, 3], dt), [1, 100, 3])
    for dt in (np.int8, np.int16, np.int32, np.int64, np.uint8, np.uint16, np.uint32, np.uint64,
               np.longlong, np.ulonglong)
]

INT_LISTS_REFUSED = [
    ("float", lambda: [1.0], TypeError, INCOMPATIBLE),
    ("numpy float64 scalar", lambda: [np.float64(2)], TypeError, INCOMPATIBLE),
    ("complex", lambda: [1j], TypeError, INCOMPATIBLE),
    ("str element", lambda: ["1"], TypeError, INCOMPATIBLE),
    ("None element", lambda: [None], TypeError, INCOMPATIBLE),
    ("__index__ raises", lambda: [IndexRaises()], TypeError, INCOMPATIBLE),
    ("2**31", lambda: [2**31], TypeError, INCOMPATIBLE),
    ("-2**31 - 1", lambda: [1, -(2**31) - 1], TypeError, INCOMPATIBLE),
    ("a float after plain ints", lambda: [7] * 7 + [1.0], TypeError, INCOMPATIBLE),
    ("2**64", lambda: [2**64], TypeError, INCOMPATIBLE),
    ("numpy uint64 beyond int64", lambda: [np.uint64(2**63)], TypeError, INCOMPATIBLE),
    ("dict", lambda: {1: 2}, TypeError, INCOMPATIBLE),
    ("dict items", lambda: {1: 2}.items(), TypeError, INCOMPATIBLE),
    ("zip", lambda: zip([1], [2]), TypeError, INCOMPATIBLE),
    ("list iterator", lambda: iter([1, 2]), TypeError, INCOMPATIBLE),
    ("str", lambda: "ab", TypeError, INCOMPATIBLE),
    ("bytes", lambda: b"\x01", TypeError, INCOMPATIBLE),
    ("int", lambda: 5, TypeError, INCOMPATIBLE),
    ("None", lambda: None, TypeError, INCOMPATIBLE),
    ("nested list", lambda: [[1]], TypeError, INCOMPATIBLE),
    ("numpy 2-D", lambda: np.array([[1, 2], [3, 4]]), TypeError, INCOMPATIBLE),
    ("numpy float64", lambda: np.array([1.0]), TypeError, INCOMPATIBLE),
    ("numpy uint32 beyond int32", lambda: np.array([2**32 - 1], np.uint32), TypeError,
     INCOMPATIBLE),
    ("numpy int64 beyond int32", lambda: np.array([5, 2**31]), TypeError, INCOMPATIBLE),
    ("numpy uint64 beyond int32", lambda: np.array([2**63], np.uint64), TypeError, INCOMPATIBLE),
    ("numpy masked", lambda: np.ma.array([1, 2], mask=[0, 1]), TypeError, INCOMPATIBLE),
    ("numpy 0-d", lambda: np.array(5), TypeError, "^len\\(\\) of unsized object$"),
    ("no __len__", lambda: NoLen(), TypeError, "^object of type 'NoLen' has no len\\(\\)$"),
    ("__len__ raises", lambda: LenRaises(), RuntimeError, "^len refused$"),
    ("__len__ negative", lambda: Lying([1], -1), ValueError,
     "^__len__\\(\\) should return >= 0$"),
    ("__len__ 2**63", lambda: Lying([1], 2**63), OverflowError, "cannot fit 'int'"),
    ("__len__ 2**62", lambda: Lying([1, 2], 2**62), ValueError, TOO_LONG),
    ("numpy of 2**62 entries", huge_view, ValueError, TOO_LONG),
    ("generator raises", gen_raises, KeyError, "stopped"),
]


@pytest.mark.parametrize("make, want", [c[1:] for c in INT_LISTS_ACCEPTED],
                         ids=[c[0] for c in INT_LISTS_ACCEPTED])
def test_int_list_accepted(make, want):
    got = echo(make())
    assert got == want and all(type(x) is int for x in got)


@pytest.mark.parametrize("make, exc, match", [c[1:] for c in INT_LISTS_REFUSED],
                         ids=[c[0] for c in INT_LISTS_REFUSED])
def test_int_list_refused(make, exc, match):
    with pytest.raises(exc, match=match):
        echo(make())


def test_a_generator_is_exhausted_even_when_refused():
    g = gen([1, 2.0, 3])
    with pytest.raises(TypeError, match=INCOMPATIBLE):
        echo(g)
    assert list(g) == []


# ---- a list of int lists (Matrix, BiPoly) ---------------------------------------------------
A = [[1, 2, 3], [2, 4, 6]]  # rank 1: a nullspace of two vectors

MATRICES_ACCEPTED = [
    ("tuples", lambda: tuple(map(tuple, A)), A),
    ("generator of rows", lambda: gen(A), A),
    ("rows of mixed kinds", lambda: [np.array(A[0], np.uint8), gen(A[1])], A),
    ("rows of odd elements", lambda: [[True, IndexOnly(), 3], (2, np.int64(4), 6)],
     [[1, 5, 3], [2, 4, 6]]),
    ("numpy 2-D", lambda: np.array(A), A),
    ("numpy 2-D uint8 Fortran order", lambda: np.asfortranarray(np.array(A, np.uint8)), A),
    ("numpy 2-D strided", lambda: np.array(A * 2)[::2], A),
    ("numpy 2-D transposed", lambda: np.array(A).T.copy().T, A),
    ("numpy rows", lambda: [np.array(row) for row in A], A),
    ("set row", lambda: [{1, 2}], [[1, 2]]),
    ("ragged", lambda: [[1, 2, 3], [2, 4]], [[1, 2, 3], [2, 4]]),
    ("empty", lambda: [], []),
    ("empty row", lambda: [[]], [[]]),
    ("numpy with no rows", lambda: np.zeros((0, 3), np.int64), []),
    ("numpy with empty rows", lambda: np.zeros((2, 0), np.int64), [[], []]),
]

MATRICES_REFUSED = [
    ("flat list", lambda: [1, 2], TypeError, INCOMPATIBLE),
    ("str rows", lambda: ["ab"], TypeError, INCOMPATIBLE),
    ("one bad entry", lambda: [[1, 2, 3], [2, 4, 2**31]], TypeError, INCOMPATIBLE),
    ("one float entry", lambda: [[1, 2, 3], [2, 4.0, 6]], TypeError, INCOMPATIBLE),
    ("numpy float 2-D", lambda: np.array(A, float), TypeError, INCOMPATIBLE),
    ("numpy 1-D", lambda: np.array(A[0]), TypeError, INCOMPATIBLE),
    ("numpy 3-D", lambda: np.zeros((2, 2, 2), int), TypeError, INCOMPATIBLE),
    ("numpy 2-D beyond int32", lambda: np.array([[1, 2**40]]), TypeError, INCOMPATIBLE),
    ("row with a lying __len__", lambda: [[1], Lying([1, 2], 2**62)], ValueError, TOO_LONG),
    ("row generator raises", lambda: [[1], gen_raises()], KeyError, "stopped"),
]


@pytest.mark.parametrize("make, same_as", [c[1:] for c in MATRICES_ACCEPTED],
                         ids=[c[0] for c in MATRICES_ACCEPTED])
def test_matrix_accepted(make, same_as):
    assert r.nullspace(make()) == r.nullspace(same_as)


@pytest.mark.parametrize("make, exc, match", [c[1:] for c in MATRICES_REFUSED],
                         ids=[c[0] for c in MATRICES_REFUSED])
def test_matrix_refused(make, exc, match):
    with pytest.raises(exc, match=match):
        r.nullspace(make())


def test_bipoly_rows_arrive_whole():
    # hensel_series reads Q as given: rows of any length and any integers in range.
    Q = [[0, 1, 1], [1, 0, 0], [1, 0, 0]]
    want = r.hensel_series(Q, 4, 8)
    assert want != []
    assert r.hensel_series(np.array(Q, np.int8), 4, 8) == want
    assert r.hensel_series(tuple(gen(row) for row in Q), 4, 8) == want


# ---- a monomial list (pairs) ----------------------------------------------------------------
MONOMIALS = r.monomial_list(2, 3, 1)  # [(0, 0), (1, 0), (2, 0), (3, 0), (0, 1), ...]
V = list(range(1, len(MONOMIALS) + 1))

MONOMIALS_ACCEPTED = [
    ("list pairs", lambda: [list(p) for p in MONOMIALS], MONOMIALS),
    ("generator", lambda: gen(MONOMIALS), MONOMIALS),
    ("numpy (M, 2)", lambda: np.array(MONOMIALS), MONOMIALS),
    ("numpy (M, 2) uint8 Fortran order", lambda: np.asfortranarray(np.array(MONOMIALS, np.uint8)),
     MONOMIALS),
    ("numpy pairs", lambda: [np.array(p) for p in MONOMIALS], MONOMIALS),
    ("bool pairs", lambda: [(True, False)], [(1, 0)]),
    ("dict items", lambda: dict(MONOMIALS[:4]).items(), MONOMIALS[:4]),
    ("odd integers", lambda: [(IndexOnly(), np.uint8(0))], [(5, 0)]),
    ("pair whose __len__ is 2", lambda: [Lying([1, 0, 7], 2)], [(1, 0)]),
]

MONOMIALS_REFUSED = [
    ("three entries", lambda: [(0, 0, 0)], TypeError, INCOMPATIBLE),
    ("one entry", lambda: [(0,)], TypeError, INCOMPATIBLE),
    ("set pair", lambda: [{0, 1}], TypeError, INCOMPATIBLE),
    ("str pair", lambda: ["ab"], TypeError, INCOMPATIBLE),
    ("generator pair", lambda: [gen((0, 0))], TypeError, INCOMPATIBLE),
    ("dict", lambda: {0: 0}, TypeError, INCOMPATIBLE),
    ("float entry", lambda: [(0, 0), (0.0, 1)], TypeError, INCOMPATIBLE),
    ("beyond int32", lambda: [(0, 0), (2**31, 0)], TypeError, INCOMPATIBLE),
    ("numpy (M, 3)", lambda: np.zeros((3, 3), int), TypeError, INCOMPATIBLE),
    ("numpy float (M, 2)", lambda: np.zeros((3, 2)), TypeError, INCOMPATIBLE),
    ("pair whose __len__ is 3", lambda: [Lying([0, 0], 3)], TypeError, INCOMPATIBLE),
]


@pytest.mark.parametrize("make, same_as", [c[1:] for c in MONOMIALS_ACCEPTED],
                         ids=[c[0] for c in MONOMIALS_ACCEPTED])
def test_monomials_accepted(make, same_as):
    assert r.vec_to_Q(V, make(), 2) == r.vec_to_Q(V, same_as, 2)


@pytest.mark.parametrize("make, exc, match", [c[1:] for c in MONOMIALS_REFUSED],
                         ids=[c[0] for c in MONOMIALS_REFUSED])
def test_monomials_refused(make, exc, match):
    with pytest.raises(exc, match=match):
        r.vec_to_Q(V, make(), 2)


# ---- a bool list (points at infinity) -------------------------------------------------------
XS, YS = [1, 2, 4], [3, 5, 6]
FLAGS = [False, True, False]


class Truthy:
    def __bool__(self):
        return True


class BoolRaises:
    def __bool__(self):
        raise RuntimeError("no truth")


FLAGS_ACCEPTED = [
    ("tuple", lambda: tuple(FLAGS)),
    ("ints", lambda: [0, 7, 0]),
    ("huge int", lambda: [0, 2**70, 0]),
    ("None is False", lambda: [None, True, None]),
    ("floats", lambda: [0.0, 1.5, 0.0]),
    ("__bool__", lambda: [False, Truthy(), 0]),
    ("numpy bool scalars", lambda: [np.False_, np.True_, np.False_]),
    ("numpy bool", lambda: np.array(FLAGS)),
    ("numpy bool of other bytes", lambda: np.array([0, 2, 0], np.uint8).view(bool)),
    ("numpy int", lambda: np.array([0, 9, 0])),
    ("numpy int8 negative", lambda: np.array([0, -1, 0], np.int8)),
    ("numpy float", lambda: np.array([0.0, 2.0, 0.0])),
    ("numpy strided", lambda: np.array([0, 5, 1, 0, 0, 3])[::2]),
    ("generator", lambda: gen(FLAGS)),
]

FLAGS_REFUSED = [
    ("str", lambda: ["x", "", ""], TypeError, INCOMPATIBLE),
    ("list", lambda: [[], [1], []], TypeError, INCOMPATIBLE),
    ("__bool__ raises", lambda: [False, BoolRaises(), False], TypeError, INCOMPATIBLE),
    ("numpy 2-D", lambda: np.array([FLAGS]), TypeError, INCOMPATIBLE),
    ("__len__ 2**62", lambda: Lying(FLAGS, 2**62), MemoryError, "^std::bad_alloc$"),
]


@pytest.mark.parametrize("make", [c[1] for c in FLAGS_ACCEPTED], ids=[c[0] for c in FLAGS_ACCEPTED])
def test_flags_accepted(make):
    want = r.build_interp(XS, YS, FLAGS, 2, MONOMIALS, 2)
    assert r.build_interp(XS, YS, make(), 2, MONOMIALS, 2) == want


@pytest.mark.parametrize("make, exc, match", [c[1:] for c in FLAGS_REFUSED],
                         ids=[c[0] for c in FLAGS_REFUSED])
def test_flags_refused(make, exc, match):
    with pytest.raises(exc, match=match):
        r.build_interp(XS, YS, make(), 2, MONOMIALS, 2)


# ---- numpy arrays larger than memory --------------------------------------------------------
def view(shape):
    """An int8 array of the given shape whose entries all share one byte."""
    return np.lib.stride_tricks.as_strided(np.zeros(1, np.int8), shape=shape,
                                           strides=(0,) * len(shape))


@pytest.mark.parametrize(
    "call, exc, match",
    [
        (lambda: echo(view((2**62,))), ValueError, "^vector too long$"),
        (lambda: r.nullspace(view((2, 2**61))), ValueError, "^vector too long$"),
        (lambda: r.nullspace(view((2**62, 0))), ValueError, "^vector too long$"),
        (lambda: r.vec_to_Q(V, view((2**61, 2)), 2), ValueError, "^vector too long$"),
        (lambda: echo(view((2**40,))), MemoryError, "^std::bad_alloc$"),
        (lambda: r.build_interp(XS, YS, view((2**62,)), 2, MONOMIALS, 2), MemoryError,
         "^std::bad_alloc$"),
    ],
    ids=["int list", "matrix row", "matrix rows", "monomials", "int list of 2**40", "flags"],
)
def test_arrays_too_large_are_refused_before_any_entry_is_read(call, exc, match):
    with pytest.raises(exc, match=match):
        call()


# ---- results --------------------------------------------------------------------------------
def shape_of(x):
    """The result's structure by exact type: int, or a list / tuple of shapes."""
    if type(x) is int:
        return "int"
    assert type(x) in (list, tuple), type(x)
    return (type(x).__name__, [shape_of(e) for e in x])


def test_results_are_fresh_lists_tuples_and_exact_ints():
    S = r.rs_syndromes(15, 5, [1] + [0] * 14)
    assert shape_of(S) == ("list", ["int"] * 10)
    located = r.berlekamp_massey(S)
    Lam, B = located
    assert shape_of(located) == ("tuple", [("list", ["int"] * len(Lam)),
                                           ("list", ["int"] * len(B))])
    assert shape_of(r.monomial_list(1, 2, 1)[:2]) == ("list", [("tuple", ["int", "int"])] * 2)
    assert shape_of(r.nullspace(A)) == ("list", [("list", ["int"] * 3)] * 2)
    assert shape_of(r.nullspace([])) == ("list", [])
    # Entries beyond a byte and negative ones come back as they are.
    v = [-(2**31), -1, 0, 255, 256, 2**31 - 1]
    assert r.vec_to_Q(v, ECHO_MONOMIALS, 1) == [v, [0]]
    first, second = r.pmul([1, 2], [3]), r.pmul([1, 2], [3])
    assert first == second and first is not second


def test_arguments_are_not_modified():
    a, m = np.array(A, np.int64), [list(row) for row in A]
    r.nullspace(a), r.nullspace(m)
    assert a.tolist() == A and m == A
