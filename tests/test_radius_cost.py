"""A radius's cost before it is paid: ReedSolomon.radius_cost, and the warning decode gives
for a call predicted past its budget."""

import warnings

import numpy as np
import pytest

from rsl import RadiusCost, RadiusCostWarning, ReedSolomon
from rsl.code import CALL_BUDGET
from rsl.params import LIST_BUDGET, radius_parameters


@pytest.mark.parametrize("n, k", [(15, 5), (31, 11), (127, 64), (255, 223), (255, 127)])
def test_the_cost_names_the_parameters_the_decoder_interpolates_with(n, k):
    code = ReedSolomon(n, k)
    for r in range(code.max_radius + 1):
        cost = code.radius_cost(r)
        assert isinstance(cost, RadiusCost) and cost.radius == r
        if r <= code.classical_radius:
            assert (cost.m, cost.Ly, cost.LQ, cost.bytes) == (None, None, None, 0)
        else:
            assert (cost.m, cost.Ly, cost.LQ) == radius_parameters(n, k, r)
            assert cost.bytes > 0
        assert cost.seconds > 0 and not cost.refused


@pytest.mark.parametrize("n, k", [(31, 11), (127, 64), (255, 223), (255, 127)])
def test_the_cost_grows_with_the_radius_and_sets_the_list_radius(n, k):
    code = ReedSolomon(n, k)
    costs = [code.radius_cost(r) for r in range(code.max_radius + 1)]
    assert all(a.seconds <= b.seconds for a, b in zip(costs, costs[1:]))
    # The default radius is the last whose dearest word stays within the budget.
    assert costs[code.list_radius].seconds <= LIST_BUDGET
    if code.list_radius < code.max_radius:
        assert costs[code.list_radius + 1].seconds > LIST_BUDGET


@pytest.mark.parametrize("r, error, message", [
    (18, ValueError, r"radius must be in 0\.\.17 \(max_radius\) for n=255, k=223, got 18"),
    (-1, ValueError, r"radius must be in 0\.\.17 \(max_radius\) for n=255, k=223, got -1"),
    (17.0, TypeError, "radius must be an integer, got float"),
])
def test_a_radius_the_decoder_does_not_take_is_refused(r, error, message):
    with pytest.raises(error, match=message):
        ReedSolomon(255, 223).radius_cost(r)


def test_a_radius_past_the_decoders_bounds_is_priced_as_its_refusal_names_it():
    code = ReedSolomon(255, 64)  # at 128: multiplicity 128, about half an hour a word
    cost = code.radius_cost(128)
    assert cost.refused and cost.m == 128 and cost.seconds > 600 and cost.bytes > 2**28
    assert " a word on one core (m=128, " in str(cost) and str(cost).endswith(", refused by decode")
    # At 127 the cost model's prediction passes the 5 s a word that decode accepts.
    assert code.radius_cost(127).refused and not code.radius_cost(126).refused
    with pytest.raises(ValueError, match="radius 128"):
        code.decode(np.zeros((1, 255), np.uint8), radius=128)


def test_the_cost_reads_as_a_line():
    assert str(ReedSolomon(255, 223).radius_cost(3)).startswith("radius 3: classical decoding")
    assert " MiB a word on one core (m=" in str(ReedSolomon(255, 223).radius_cost(17))


@pytest.fixture
def code():
    # list radius 36; radius 37 costs about 30 ms a word on one core.
    return ReedSolomon(127, 64)


@pytest.mark.parametrize("decode", [
    lambda code, words: code.decode(words, radius=37),
    lambda code, words: code.decode_flat(words, radius=np.int64(37)),
])
def test_a_call_predicted_past_its_budget_warns_before_the_work(code, decode):
    words = np.zeros((400, 127), np.uint8)
    predicted = code.radius_cost(37).seconds * 400 / 2
    assert predicted > CALL_BUDGET
    # pytest makes the warning an error: the call ends at it, before any word is decoded.
    with pytest.raises(RadiusCostWarning,
                       match=r"decoding 400 words at radius 37 is predicted to take .* on 2 "
                       r"threads \(.* a word; list_radius 36 costs at most 30 ms\)"):
        decode(code, words)


def test_the_warning_comes_once_a_call(code):
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        code.decode(np.zeros((1000, 127), np.uint8), radius=37, threads=2)
    assert [w.category for w in caught] == [RadiusCostWarning]


@pytest.mark.parametrize("call", [
    lambda code: code.decode(np.zeros((1, 127), np.uint8), radius=37),  # one word: 30 ms
    lambda code: code.decode(np.zeros((400, 127), np.uint8)),  # the default radius
    lambda code: code.decode(np.zeros((400, 127), np.uint8), radius=36),
    lambda code: code.decode(np.zeros((0, 127), np.uint8), radius=37),
])
def test_calls_within_the_budget_do_not_warn(code, call):
    call(code)  # pytest's filterwarnings = error fails on any warning
