"""decode_soft's kv and erasures methods: Koetter–Vardy with one multiplicity on every hard
decision is the Guruswami–Sudan decoder, and on a small code both deliver, among what they
find, what brute-force maximum likelihood says; their native entry points refuse buffers they
would read out of bounds."""

import heapq
import sys
import textwrap

import numpy as np
import pytest
from test_soft import ALL_CODEWORDS, SMALL, bits_of, small_channel
from words import interrupt_batch

from rsl import ReedSolomon, _native


def gs_degree(n, k, costs):
    """The least (1, k − 1)-weighted degree D with more monomials than the interpolation's
    conditions, Σ m(m + 1)/2 over the points: Koetter–Vardy's interpolation polynomial has
    weighted degree at most D, so every codeword whose score Σ_p M[p, c_p] exceeds D is a
    y-root of it."""
    conditions = sum(m * (m + 1) // 2 for m in costs)
    D = 0
    while sum(D - j * (k - 1) + 1 for j in range(D // (k - 1) + 1)) <= conditions:
        D += 1
    return D


# (n, k, multiplicity): codes of low enough rate that the multiplicity's radius passes the
# classical one (for (255, 223) it takes more than 8), within the decoder's 16 powers of y
GS_CASES = [(15, 3, 1), (31, 5, 2), (15, 5, 4), (31, 11, 3), (63, 20, 4), (255, 127, 4)]


@pytest.mark.parametrize("n, k, m", GS_CASES)
def test_kv_with_one_multiplicity_on_certain_hard_decisions_has_the_gs_radius(n, k, m):
    code = ReedSolomon(n, k)
    D = gs_degree(n, k, [m] * n)
    assert D // (k - 1) <= 16
    radius = n - D // m - 1  # the most errors e with m·(n − e) > D
    rng = np.random.default_rng(n * m + k)
    for errors in (radius, radius - 1):
        if errors <= code.classical_radius:
            continue
        sent = code.encode(rng.integers(0, 256, (4, k), dtype=np.uint8))
        received = sent.copy()
        for row in received:
            row[rng.permutation(n)[:errors]] ^= rng.integers(1, 256, errors, dtype=np.uint8)
        # Every value but the hard decision impossible to tell apart from never: one point a
        # position, all of multiplicity m.
        llr = np.where(bits_of(received) == 1, -60.0, 60.0)
        got = code.decode_soft(llr, method="kv", multiplicity=m, with_codewords=True)
        assert got.decoded.all()
        np.testing.assert_array_equal(got.codewords, sent)
        for positions, r, s in zip(got.positions, received, sent, strict=True):
            np.testing.assert_array_equal(positions, np.flatnonzero(r != s))
    assert radius > code.classical_radius


def kv_multiplicities(cost, s, cap):
    """Koetter and Vardy's greedy allocation, as the decoder makes it: s times the largest
    Π / (m + 1), the lowest (p, v) among equals, no entry past cap."""
    with np.errstate(over="ignore"):
        pi = np.exp(-cost)
    pi /= pi.sum(axis=1, keepdims=True)
    m = np.zeros(cost.shape, int)
    heap = [(-pi[p, v], p, v) for p, v in zip(*np.nonzero(pi > 0), strict=True)]
    heapq.heapify(heap)
    for _ in range(s):
        if not heap:
            break
        _, p, v = heapq.heappop(heap)
        m[p, v] += 1
        if m[p, v] < cap:
            heapq.heappush(heap, (-pi[p, v] / (m[p, v] + 1), p, v))
    return m


@pytest.mark.parametrize("kind", ["llr", "probs"])
@pytest.mark.parametrize("method, params", [
    ("kv", {"multiplicity": 1}), ("kv", {"multiplicity": 3}), ("erasures", {"trials": 30000})])
def test_small_code_against_brute_force_maximum_likelihood(kind, method, params):
    rng = np.random.default_rng(11)
    costs, soft = small_channel(kind, rng, 200)
    got = SMALL.decode_soft(**soft, method=method, with_codewords=True, **params)
    hard = costs.argmin(axis=2)
    classical, ok = SMALL.decode_classical(hard)
    promised = reachable = best = 0
    for w, cost in enumerate(costs):
        every = cost[np.arange(7), ALL_CODEWORDS].sum(axis=1)
        ml = every.argmin()
        if np.isnan(got.distances[w]):
            assert not got.decoded[w]  # no candidate, or only impossible ones
            np.testing.assert_array_equal(got.messages[w], hard[w][SMALL.n - SMALL.k:])
            continue
        delivered = cost[np.arange(7), got.codewords[w]].sum()
        if ok[w]:  # the classical codeword is a candidate, not the answer
            assert delivered <= cost[np.arange(7), SMALL.encode(classical[w])].sum() + 1e-9
            continue
        reachable += (ALL_CODEWORDS[ml] != hard[w]).sum() <= SMALL.n - SMALL.k
        assert delivered >= every.min() - 1e-9
        assert got.distances[w] == pytest.approx(delivered - cost.min(axis=1).sum())
        # A trial decodes at most n − k symbols away from the hard decisions: erasing exactly
        # where the most likely codeword differs from them reaches it when they are so few.
        if (ALL_CODEWORDS[ml] != hard[w]).sum() <= SMALL.n - SMALL.k:
            best += delivered == pytest.approx(every.min())
        if method == "kv":
            m = kv_multiplicities(cost, 7 * params["multiplicity"], 2 * params["multiplicity"])
            points = m[m > 0]
            if m[np.arange(7), ALL_CODEWORDS[ml]].sum() > gs_degree(7, 2, points):
                promised += 1
                assert delivered == pytest.approx(every.min())
    if method == "kv":
        assert promised >= 20  # the promise was put to the test
    else:  # 30000 trials on a code of 5 check symbols: the most likely, nearly always
        assert reachable >= 40 and best >= 0.95 * reachable


def test_erasures_trials_and_seed_change_only_what_the_trials_find():
    # Few trials miss words that many find; another seed finds others; the same seed, the same.
    code = ReedSolomon(255, 223)
    rng = np.random.default_rng(4)
    sent = code.encode(rng.integers(0, 256, (30, code.k), dtype=np.uint8))
    llr = np.where(bits_of(sent) == 1, -6.0, 6.0)
    for row in llr:
        places = rng.permutation(code.n)
        row[places[:20], 0] *= -rng.uniform(0.05, 0.15, 20)
        row[places[20:22]] *= -1
    few = [code.decode_soft(llr, method="erasures", trials=20, seed=s) for s in (0, 1, 0)]
    many = code.decode_soft(llr, method="erasures", trials=5000)
    assert many[1].all() and (many[0] == sent[:, code.n - code.k:]).all()
    assert 0 < few[0][1].sum() < len(llr) and not np.array_equal(few[0][1], few[1][1])
    np.testing.assert_array_equal(few[0][0], few[2][0])


def native_args(**changes):
    args = {"hard": np.zeros((2, 15), np.uint8), "erase": np.full((2, 15), 0.5),
            "seeds": np.zeros(2, np.uint64), "cost": np.zeros((2, 15, 256)), "trials": 3}
    return args | changes


@pytest.mark.parametrize("args, error, match", [
    (native_args(cost=np.zeros((2, 15, 255))), ValueError,
     r"cost must have shape \(count, 15, 256\)"),
    (native_args(cost=np.zeros((1, 15, 256))), ValueError, "one table per word"),
    (native_args(cost=np.zeros((2, 15, 256), np.float32)), TypeError, "cost must be a float64"),
    (native_args(cost=np.zeros((2, 15, 512))[:, :, ::2]), ValueError, "cost must be C-contiguous"),
    (native_args(erase=np.zeros((2, 14))), ValueError, r"erase must have shape \(count, 15\)"),
    (native_args(erase=np.zeros((2, 15), np.float32)), TypeError, "erase must be a float64"),
    (native_args(seeds=np.zeros(2, np.int32)), TypeError, "seeds must be a uint64"),
    (native_args(seeds=np.zeros(3, np.uint64)), ValueError, "one seed per word"),
    (native_args(trials=-1), ValueError, "trials must not be negative"),
    (native_args(hard=np.zeros((2, 15), np.int8)), TypeError, "hard must be a uint8"),
])
def test_native_erasure_trials_refuse_what_would_read_out_of_bounds(args, error, match):
    with pytest.raises(error, match=match):
        _native.erasure_trials(15, 11, args["hard"], args["erase"], args["seeds"], args["cost"],
                               args["trials"], 1)


@pytest.mark.parametrize("multiplicity, cost, match", [
    (0, np.zeros((2, 15, 256)), "multiplicity must be in 1..8"),
    (9, np.zeros((2, 15, 256)), "multiplicity must be in 1..8"),
    (2, np.zeros((3, 15, 256)), "one table per word"),
])
def test_native_kv_refuses_what_it_cannot_serve(multiplicity, cost, match):
    with pytest.raises(ValueError, match=match):
        _native.kv_decode(15, 11, np.zeros((2, 15), np.uint8), cost, multiplicity, 1)


@pytest.mark.parametrize("method, params", [("kv", {"multiplicity": 8}),
                                            ("erasures", {"trials": 50}), ("chase", {"eta": 2})])
@pytest.mark.parametrize("nk", [(255, 2), (255, 1), (3, 1), (2, 1)])
def test_any_code_and_any_likelihoods_give_an_answer(method, params, nk):
    # Extremes the allocation and the search must survive: one certain position among
    # uniform ones (the most multiplicity on one point), zero likelihoods, the lowest rates.
    n, k = nk
    probs = np.ones((3, n, 256))
    probs[0, 0] = 0
    probs[0, 0, 7] = 1
    probs[1, :, 1::2] = 0
    probs[2] = np.random.default_rng(0).random((n, 256))
    got = ReedSolomon(n, k).decode_soft(probs=probs, method=method, with_codewords=True,
                                        **params)
    assert got.messages.shape == (3, k)
    for decoded, codeword in zip(got.decoded, got.codewords, strict=True):
        if decoded:
            np.testing.assert_array_equal(ReedSolomon(n, k).encode(codeword[n - k:]), codeword)


@pytest.mark.parametrize("method, params", [("erasures", "trials=10**6"),
                                            ("kv", "multiplicity=8"), ("chase", "eta=16")])
def test_ctrl_c_stops_a_long_soft_batch(tmp_path, method, params):
    # A word of a million trials takes seconds: the stop must not wait for it to end. Chase
    # decodes 2^16 test words a word, the whole batch in one native call.
    script = textwrap.dedent(f"""
        import sys, numpy as np, rsl
        code = rsl.ReedSolomon(255, 223)
        llr = np.random.default_rng(0).normal(0, 1, (2000, 255, 8))
        print("started", flush=True)
        try:
            code.decode_soft(llr, method="{method}", {params}, threads=int(sys.argv[1]))
        except KeyboardInterrupt:
            print("interrupted", flush=True)
    """)
    for threads in ("1", "2"):
        out, status, seconds = interrupt_batch(tmp_path, script, threads)
        assert out == "interrupted\n" and status == 0
        assert seconds < 2.0
