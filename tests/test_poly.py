import pytest
from hypothesis import given
from hypothesis import strategies as st

import gf_reference as ref
from rsl_engine import peval, pmul

field_polys = st.lists(st.integers(0, 255), max_size=40)
int32 = st.integers(-(2**31), 2**31 - 1)


@pytest.mark.parametrize(
    "a, b, product",
    [
        ([1, 1], [1, 1], [1, 0, 1]),
        ([2], [128], [29]),  # reduction by 0x11d
        ([1, 0, 0], [1], [1]),
        ([0], [5, 6], [0]),
        ([], [5], [0]),
        ([5, 6], [], [0]),
        ([0, 0, 0], [0, 0], [0]),
        # Outside 0..255 a coefficient takes part by its low byte, as in a field product.
        ([256, 1], [1, 1], [0, 1, 1]),
        ([258], [-254], [4]),
        ([-(2**31)], [7], [0]),
    ],
)
def test_pmul_table(a, b, product):
    assert pmul(a, b) == product


def test_pmul_of_two_empty_polynomials_is_a_length_error():
    with pytest.raises(ValueError, match="^vector too long$"):
        pmul([], [])


@pytest.mark.parametrize("la, lb", [(10**6, 10**6), (2**20, 2**16 + 1)])
def test_products_of_more_than_2_to_the_36_pairs_are_refused_at_once(la, lb):
    # Hours of work otherwise; the operands are converted, nothing is multiplied.
    with pytest.raises(MemoryError):
        pmul([1] * la, [1] * lb)


@pytest.mark.parametrize(
    "p, x, value",
    [
        ([1, 2, 3], 2, 9),
        ([5], 7, 5),
        ([], 9, 0),
        ([0, 1], 258, 2),  # x by its low byte
        ([0, 1], -1, 255),
        ([300, 1], 2, 302),  # p_0 is XORed in whole
        ([1, 300], 2, 89),
        ([-1], 3, -1),
    ],
)
def test_peval_table(p, x, value):
    assert peval(p, x) == value


@given(field_polys.filter(bool), field_polys.filter(bool))
def test_pmul_matches_the_reference_field(a, b):
    assert pmul(a, b) == ref.poly_mul(a, b)


@given(field_polys, field_polys.filter(bool), st.integers(0, 255))
def test_peval_is_a_ring_homomorphism(a, b, x):
    assert peval(a, x) == ref.poly_eval(a, x)
    assert peval(pmul(a or [0], b), x) == ref.gf_mul(peval(a, x), peval(b, x))


@given(st.lists(int32, max_size=20), st.lists(int32, max_size=20))
def test_pmul_takes_any_int32_by_its_low_byte(a, b):
    if not a and not b:
        return
    assert pmul(a, b) == ref.poly_mul([c & 0xFF for c in a], [c & 0xFF for c in b])
