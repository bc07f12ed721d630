"""ReedSolomon.decode_soft: GMD and Chase decoding from bit LLRs or symbol likelihoods, against
words built to need the channel's reliabilities and against brute-force maximum likelihood."""

from itertools import combinations

import numpy as np
import pytest

import rsl.soft
from rsl import ReedSolomon, SoftDecoding, SoftDecodings

STRONG = 6.0


def bits_of(words):
    return np.unpackbits(np.asarray(words, np.uint8)[..., None], axis=-1, bitorder="little")


def hard_of(llr):
    return np.packbits(llr < 0, axis=-1, bitorder="little")[..., 0]


def symbol_costs(llr):
    """cost[..., p, v]: Σ |llr| over the bits where v disagrees with the hard decision of p."""
    wrong = bits_of(np.arange(256))[None] != (llr[..., None, :] < 0)
    return (wrong * np.abs(llr)[..., None, :]).sum(-1)


def built_word(code, rng, weak_errors, strong_errors, weak_right):
    """A codeword's LLRs with errors of two kinds: weak ones (bit 0 wrong, |llr| < 1) and strong
    ones (every bit wrong, |llr| = STRONG); weak_right more positions are unsure but right."""
    sent = code.encode(rng.integers(0, 256, code.k, dtype=np.uint8))
    llr = np.where(bits_of(sent) == 1, -STRONG, STRONG)
    places = rng.permutation(code.n)
    weak, rest = places[:weak_errors], places[weak_errors:]
    strong, unsure = rest[:strong_errors], rest[strong_errors:strong_errors + weak_right]
    llr[weak, 0] *= -rng.uniform(0.05, 0.15, weak_errors)
    llr[strong] *= -1
    llr[unsure, 0] *= rng.uniform(0.05, 0.15, weak_right)
    return sent, llr


# code, method and parameters, errors on weak symbols, errors on strong ones (together always
# past the classical radius)
RECOVERED = [
    ((15, 11), "gmd", {}, 4, 0),
    ((15, 11), "chase", {"eta": 4}, 4, 2),
    ((255, 239), "gmd", {}, 12, 2),
    ((255, 239), "chase", {}, 4, 8),
    ((255, 223), "chase", {"eta": 6}, 6, 16),
    ((255, 223), "gmd", {}, 20, 6),
    ((15, 11), "erasures", {}, 4, 0),
    ((255, 239), "erasures", {}, 10, 2),
    ((255, 223), "erasures", {"trials": 3000}, 20, 2),
    ((15, 11), "kv", {}, 3, 0),
    ((255, 239), "kv", {"multiplicity": 2}, 10, 0),
    ((255, 223), "kv", {}, 18, 2),
]


@pytest.mark.parametrize("nk, method, params, weak, strong", RECOVERED)
@pytest.mark.parametrize("as_probs", [False, True], ids=["llr", "probs"])
def test_errors_on_unreliable_symbols_are_corrected_past_the_radius(
        nk, method, params, weak, strong, as_probs):
    code = ReedSolomon(*nk)
    rng = np.random.default_rng(weak * 31 + strong)
    for _ in range(3):
        sent, llr = built_word(code, rng, weak, strong, weak_right=0)
        assert not np.array_equal(code.decode_classical(hard_of(llr))[0], sent[code.n - code.k:])
        soft = {"probs": np.exp(-symbol_costs(llr))} if as_probs else {"llr": llr}
        # The search's reach, whatever the acceptance test makes of errors on symbols the
        # channel was sure of (its own test is below).
        got = code.decode_soft(**soft, method=method, with_codewords=True, accept=np.inf,
                               **params)
        assert got.decoded and np.array_equal(got.codewords, sent)


@pytest.mark.parametrize("nk, method, params, weak, strong", RECOVERED)
def test_errors_on_reliable_symbols_are_not(nk, method, params, weak, strong):
    # The same number of errors, all on reliable symbols, while as many unsure symbols are
    # right: the sent codeword is then not the most likely one found, if any is.
    code = ReedSolomon(*nk)
    rng = np.random.default_rng(weak * 31 + strong)
    for _ in range(3):
        sent, llr = built_word(code, rng, 0, weak + strong, weak_right=weak)
        got = code.decode_soft(llr, method=method, with_codewords=True, **params)
        assert not np.array_equal(got.codewords, sent)
        if np.isnan(got.distances):
            assert not got.decoded
            assert np.array_equal(got.messages, hard_of(llr)[code.n - code.k:])
        else:
            assert got.distances <= symbol_costs(llr)[np.arange(code.n), sent].sum()


SMALL = ReedSolomon(7, 2)
ALL_CODEWORDS = SMALL.encode(np.indices((256, 256)).reshape(2, -1).T.astype(np.uint8))


def small_channel(kind, rng, count):
    """count noisy words of the (7, 2) code: their symbol costs (what brute force minimises)
    and the decode_soft argument that gives them."""
    sent = ALL_CODEWORDS[rng.integers(0, len(ALL_CODEWORDS), count)]
    llr = 2 * (1 - 2.0 * bits_of(sent) + rng.normal(0, 0.6, (count, 7, 8))) / 0.6**2
    if kind == "llr":
        return symbol_costs(llr), {"llr": llr}
    # Likelihoods that no bit-wise channel gives: jittered per value, some values impossible.
    probs = np.exp(-symbol_costs(llr)) * rng.uniform(0.3, 3, (count, 7, 256))
    probs[rng.random(probs.shape) < 0.05] = 0
    with np.errstate(divide="ignore"):
        return -np.log(probs), {"probs": probs}


def reliabilities(cost):
    """Each symbol's hard decision, second most likely value and how much less likely that is."""
    order = np.argsort(cost, axis=1, kind="stable")
    hard, second = order[:, 0], order[:, 1]
    rows = np.arange(len(cost))
    return hard, second, cost[rows, second] - cost[rows, hard]


def guaranteed(method, eta, cost, ml):
    """Whether the method's theory promises to find codeword ml for a word of symbol costs
    cost: GMD when Σ α_p (±1 as ml agrees with the hard decision) > n − d (Forney), α the
    reliabilities scaled into [0, 1]; Chase when a test word (the hard decisions or the second
    most likely values on the η least reliable symbols) lies within t symbols of ml."""
    hard, second, gap = reliabilities(cost)
    agree = ml == hard
    if method == "gmd":
        alpha = gap / gap.max() if np.isfinite(gap).all() else np.isinf(gap).astype(float)
        return alpha @ np.where(agree, 1, -1) > SMALL.k - 1
    weak = np.argsort(gap, kind="stable")[:eta]
    missed = ~agree
    missed[weak] &= ml[weak] != second[weak]
    return missed.sum() <= SMALL.classical_radius


def candidates(method, eta, cost):
    """The codewords the method's trials decode to, one trial at a time."""
    hard, second, gap = reliabilities(cost)
    weak = np.argsort(gap, kind="stable")
    if method == "gmd":
        trials = [(hard, weak[:s]) for s in range(SMALL.n - SMALL.k, 0, -2)]
    else:
        trials = [(np.where(np.isin(np.arange(7), weak[:eta][list(flips)]), second, hard), [])
                  for size in range(1, eta + 1) for flips in combinations(range(eta), size)]
    found = [SMALL.decode_classical(w, erasures=e) for w, e in trials]
    return [SMALL.encode(m) for m, ok in found if ok]


@pytest.mark.parametrize("kind", ["llr", "probs"])
@pytest.mark.parametrize("method, eta", [("gmd", 0), ("chase", 2), ("chase", 5)])
def test_small_code_against_brute_force_maximum_likelihood(kind, method, eta):
    rng = np.random.default_rng(7)
    costs, soft = small_channel(kind, rng, 300)
    got = SMALL.decode_soft(**soft, method=method, with_codewords=True,
                            **({"eta": eta} if eta else {}))
    classical, ok = SMALL.decode_classical(costs.argmin(axis=2))
    promised = 0
    for w, cost in enumerate(costs):
        # The most likely of the trials' candidates and the classical decoder's codeword, at
        # its distance: a classical codeword is no final answer.
        found = [cost[np.arange(7), c].sum() for c in candidates(method, eta, cost)]
        if ok[w]:
            found.append(cost[np.arange(7), SMALL.encode(classical[w])].sum())
        assert got.decoded[w] <= bool(found)
        if found and not np.isfinite(min(found)):  # impossible candidates are none
            assert not got.decoded[w] and np.isnan(got.distances[w])
        delivered = cost[np.arange(7), got.codewords[w]].sum()
        if found and np.isfinite(min(found)):
            assert delivered == pytest.approx(min(found))
            if np.isfinite(delivered):
                hard_cost = cost.min(axis=1).sum()
                assert got.distances[w] == pytest.approx(delivered - hard_cost)
        every = cost[np.arange(7), ALL_CODEWORDS].sum(axis=1)
        if got.certified[w]:  # a proof of maximum likelihood holds against every codeword
            assert delivered == pytest.approx(every.min())
        if guaranteed(method, eta, cost, ALL_CODEWORDS[every.argmin()]):
            promised += 1
            assert delivered == pytest.approx(every.min())
    assert promised >= 30  # the promise was put to the test


def assert_same(a, b):
    """Equal fields of two results: arrays, or tuples of arrays (a batch's positions)."""
    if isinstance(a, tuple):
        assert len(a) == len(b)
        for x, y in zip(a, b, strict=True):
            np.testing.assert_array_equal(x, y)
    else:
        np.testing.assert_array_equal(a, b)


def noisy_batch(code, count, seed):
    rng = np.random.default_rng(seed)
    bits = bits_of(code.encode(rng.integers(0, 256, (count, code.k), dtype=np.uint8)))
    sigma = np.linspace(0.36, 0.44, count)[:, None, None]  # from mostly clean to hopeless
    return 2 * (1 - 2.0 * bits + rng.normal(0, sigma, bits.shape)) / sigma**2


@pytest.mark.parametrize("kind, method, params", [
    ("llr", "gmd", {}), ("llr", "chase", {}), ("probs", "chase", {"eta": 3}),
    ("probs", "gmd", {}), ("llr", "erasures", {"trials": 300}),
    ("probs", "erasures", {"trials": 100, "seed": 2**64 - 1}), ("llr", "kv", {"multiplicity": 2}),
    ("probs", "kv", {"multiplicity": 1})])
def test_a_batch_decodes_as_its_words_do_on_any_threads_and_in_any_pieces(
        kind, method, params, monkeypatch):
    code = ReedSolomon(255, 239)
    llr = noisy_batch(code, 24, seed=3)
    soft = llr if kind == "llr" else np.exp(-symbol_costs(llr) / 4)
    call = {"method": method, "with_codewords": True, **params}
    batch = code.decode_soft(**{kind: soft}, threads=1, **call)
    assert isinstance(batch, SoftDecodings)
    classical = code.decode_classical(hard_of(llr))[1]
    assert classical.any() and not classical.all()
    for other in [code.decode_soft(**{kind: soft}, threads=2, **call)]:
        for a, b in zip(batch, other, strict=True):
            assert_same(a, b)
    monkeypatch.setattr(rsl.soft, "_TRIALS_PER_CALL", 7)  # a native call per word or two
    monkeypatch.setattr(rsl.soft, "_COSTS_PER_BLOCK", 3 * 255 * 256)  # three words a call
    for a, b in zip(batch, code.decode_soft(**{kind: soft}, **call), strict=True):
        assert_same(a, b)
    for w, one in enumerate(soft):
        single = code.decode_soft(**{kind: one}, **call)
        assert isinstance(single, SoftDecoding) and single.messages.shape == (code.k,)
        assert isinstance(single.decoded, bool) and isinstance(single.distances, float)
        for a, b in zip(single, (field[w] for field in batch), strict=True):
            assert_same(a, b)
        message, decoded = code.decode_soft(**{kind: one}, method=method, **params)
        assert decoded is single.decoded and np.array_equal(message, single.messages)
        if np.isnan(single.distances):
            assert not decoded and np.array_equal(single.codewords, hard_of(llr[w]))
        else:
            assert np.array_equal(code.encode(message), single.codewords)


def test_an_empty_batch_gives_empty_results():
    got = ReedSolomon(15, 11).decode_soft(np.zeros((0, 15, 8)), with_codewords=True)
    assert [f.shape for f in got[:4]] == [(0, 11), (0,), (0, 15), (0,)]
    assert got.positions == ()


GOOD = np.ones((15, 8))
PROBS = np.ones((15, 256))


def spoiled(base, where, value):
    out = np.array(base, dtype=float)
    out[where] = value
    return out


@pytest.mark.parametrize("kwargs, error, match", [
    ({}, TypeError, "exactly one of llr .* and probs"),
    ({"llr": GOOD, "probs": PROBS}, TypeError, "exactly one of llr"),
    ({"llr": np.ones((15, 7))}, ValueError, r"llr must have shape \(15, 8\) .* got \(15, 7\)"),
    ({"llr": np.ones((3, 14, 8))}, ValueError, r"\(N, 15, 8\) for a batch, got \(3, 14, 8\)"),
    ({"llr": np.ones(120)}, ValueError, r"llr must have shape .* got \(120,\)"),
    ({"llr": np.ones((1, 1, 15, 8))}, ValueError, r"got \(1, 1, 15, 8\)"),
    ({"llr": [[1.0] * 8] * 14 + [[1.0] * 7]}, ValueError, "llr is not a rectangular array"),
    ({"llr": spoiled(GOOD, (3, 5), np.nan)}, ValueError, "llr of word 0, position 3 holds nan"),
    ({"llr": spoiled([GOOD] * 2, (1, 4, 0), -np.inf)}, ValueError,
     "word 1, position 4 holds -inf"),
    ({"llr": GOOD.astype(complex)}, TypeError, "llr must hold real numbers, .* complex128"),
    ({"llr": GOOD > 0}, TypeError, "llr must hold real numbers, .* bool"),
    ({"llr": [["x"] * 8] * 15}, TypeError, "llr must hold real numbers, .* <U1"),
    ({"probs": GOOD}, ValueError, r"probs must have shape \(15, 256\)"),
    ({"probs": spoiled(PROBS, (2, 9), -0.5)}, ValueError,
     "probs of word 0, position 2, value 9 is negative: -0.5"),
    ({"probs": spoiled(PROBS, 6, 0)}, ValueError, "probs of word 0, position 6 are all zero"),
    ({"probs": spoiled(PROBS, (0, 1), np.inf)}, ValueError, "position 0 holds inf"),
    ({"llr": GOOD, "method": "bp"}, ValueError,
     "method must be one of 'chase', 'gmd', 'erasures', 'kv', 'osd', got 'bp'"),
    ({"llr": GOOD, "method": "gmd", "eta": 2}, TypeError,
     "method 'gmd' takes no parameters, got eta=2$"),
    ({"llr": GOOD, "etta": 2}, TypeError, "method 'chase' takes eta, got etta=2$"),
    ({"llr": GOOD, "eta": 0}, ValueError, r"eta must be in 1\.\.15, got 0"),
    ({"llr": GOOD, "eta": 17}, ValueError, r"eta must be in 1\.\.15, got 17"),
    ({"llr": GOOD, "eta": 2.0}, TypeError, "eta must be an integer, got float"),
    ({"llr": GOOD, "method": "kv", "eta": 2}, TypeError,
     "method 'kv' takes multiplicity, got eta=2$"),
    ({"llr": GOOD, "method": "erasures", "multiplicity": 2}, TypeError,
     "method 'erasures' takes trials, seed, got multiplicity=2$"),
    ({"llr": GOOD, "method": "erasures", "trials": 0}, ValueError,
     r"trials must be in 1\.\.1000000, got 0"),
    ({"llr": GOOD, "method": "erasures", "trials": 10**6 + 1}, ValueError,
     r"trials must be in 1\.\.1000000, got 1000001"),
    ({"llr": GOOD, "method": "erasures", "trials": 1e3}, TypeError,
     "trials must be an integer, got float"),
    ({"llr": GOOD, "method": "erasures", "seed": -1}, ValueError, r"seed must be in 0\.\."),
    ({"llr": GOOD, "method": "erasures", "seed": 2**64}, ValueError, r"seed must be in 0\.\."),
    ({"llr": GOOD, "method": "kv", "multiplicity": 0}, ValueError,
     r"multiplicity must be in 1\.\.8, got 0"),
    ({"llr": GOOD, "method": "kv", "multiplicity": 9}, ValueError,
     r"multiplicity must be in 1\.\.8, got 9"),
    ({"llr": np.ones((2, 15, 7)), "method": "kv", "multiplicity": 9}, ValueError,
     "multiplicity must be in"),
    ({"llr": GOOD, "method": "osd", "order": 4}, ValueError, r"order must be in 0\.\.3, got 4"),
    ({"llr": GOOD, "method": "osd", "window": -1}, ValueError,
     r"window must be in 0\.\.4096, got -1"),
    ({"llr": GOOD, "method": "osd", "budget": -1}, ValueError,
     r"budget must be in 0\.\.1000000000, got -1"),
    ({"llr": GOOD, "method": "osd", "eta": 2}, TypeError,
     "method 'osd' takes order, window, budget, got eta="),
    ({"llr": GOOD, "accept": -0.5}, ValueError, "accept must be at least 0 .* got -0.5"),
    ({"llr": GOOD, "accept": float("nan")}, ValueError, "accept must be at least 0"),
    ({"llr": GOOD, "accept": "1"}, TypeError, "accept must be a real number, got str"),
    ({"llr": GOOD, "threads": 0}, ValueError, "threads must be at least 1, got 0"),
    ({"llr": GOOD, "with_codewords": "yes"}, TypeError, "with_codewords must be True or False"),
])
def test_bad_input_is_refused_before_any_work(kwargs, error, match):
    with pytest.raises(error, match=match):
        ReedSolomon(15, 11).decode_soft(**kwargs)


def negative_zeros(values):
    """values with every zero written as −0.0, which compares equal to 0 and passes a check
    for negative values, but flips the sign of what it divides."""
    return np.where(values == 0, -0.0, values)


def three_doubtful_errors():
    """A word of ReedSolomon(15, 11) as one-hot probs with three errors beyond the radius, each
    on a position whose sent symbol keeps likelihood 0.9 against 1.0 for the wrong one."""
    code = ReedSolomon(15, 11)
    message = np.arange(1, 12, dtype=np.uint8)
    sent = code.encode(message)
    probs = np.zeros((15, 256))
    probs[np.arange(15), sent] = 1.0
    for p in (0, 5, 9):
        probs[p, sent[p]], probs[p, sent[p] ^ 1] = 0.9, 1.0
    return code, message, probs


# −0.0 is 0 on every float path: likelihoods and LLRs alike decode as with +0.0, the same
# message at the same finite distance.
@pytest.mark.parametrize("method, params", [("chase", {"eta": 3}), ("gmd", {})])
@pytest.mark.parametrize("kind", ["probs", "llr"])
def test_a_negative_zero_is_zero(method, params, kind):
    code, message, probs = three_doubtful_errors()
    if kind == "probs":
        given = {"probs": probs}
    else:  # one certain bit pattern per symbol, its bits of the three doubtful symbols at 0
        bits = np.unpackbits(probs.argmax(axis=1).astype(np.uint8)[:, None], axis=1,
                             bitorder="little")
        llr = np.where(bits == 1, -4.0, 4.0)
        llr[[0, 5, 9], 0] = 0.0
        given = {"llr": llr}
    plain = code.decode_soft(method=method, with_codewords=True, **given, **params)
    negative = code.decode_soft(method=method, with_codewords=True, **params,
                                **{key: negative_zeros(v) for key, v in given.items()})
    if kind == "probs":
        assert plain.decoded and np.array_equal(plain.messages, message)
    assert negative.decoded == plain.decoded
    assert np.array_equal(negative.messages, plain.messages)
    assert negative.distances == plain.distances and np.isfinite(negative.distances)


def ties_the_other_way(select):
    """numpy's selection with equal keys resolved from the other end, as another instruction
    set's kernel may resolve them."""
    def reversed_select(a, *args, **kwargs):
        return a.shape[1] - 1 - select(a[:, ::-1], *args, **kwargs)
    return reversed_select


@pytest.mark.parametrize("method, params", [("chase", {"eta": 3}), ("gmd", {})])
def test_equally_reliable_symbols_are_taken_alike_whatever_order_numpy_gives_ties(
        monkeypatch, method, params):
    code = ReedSolomon(15, 11)
    rng = np.random.default_rng(5)
    sent = code.encode(rng.integers(0, 256, (200, 11), dtype=np.uint8))
    llr = np.where(bits_of(sent) == 1, -1.0, 1.0)  # every symbol as reliable as the next
    for row in llr:
        row[rng.permutation(15)[:3], 0] *= -1  # three errors: one past the radius
    want = code.decode_soft(llr, method=method, with_codewords=True, **params)
    for name in ("argpartition", "argsort"):
        monkeypatch.setattr(np, name, ties_the_other_way(getattr(np, name)))
    got = code.decode_soft(llr, method=method, with_codewords=True, **params)
    np.testing.assert_array_equal(got.codewords, want.codewords)
    np.testing.assert_array_equal(got.decoded, want.decoded)


def chase_words(code, rng, count, quantized):
    """count noisy words, most past the classical radius: t to t + 3 wrong symbols of 1 to 3
    wrong bits each, most of them unsure, and up to 7 right symbols unsure too. Quantized LLRs
    are small integers, whose many equal distances put the choice among equals to the test."""
    sent = code.encode(rng.integers(0, 256, (count, code.k), dtype=np.uint8))
    sign = 1 - 2.0 * bits_of(sent)
    size = rng.integers(1, 4, sign.shape) if quantized else rng.uniform(0.05, 1, sign.shape)
    llr = 4 * sign * size
    t = code.classical_radius
    for row in llr:
        places = rng.permutation(code.n)
        wrong, unsure = places[:t + rng.integers(0, 4)], places[-rng.integers(0, 8):]
        for p in wrong:
            bits = rng.permutation(8)[:rng.integers(1, 4)]
            row[p, bits] *= -0.25 if rng.random() < 0.8 else -1
        row[unsure, rng.integers(0, 8)] /= 4
    return llr


def both_paths(monkeypatch, code, soft, eta):
    """Chase natively in one call and numpy's plain path, after checking that the path of
    native test words and numpy's metric delivers what numpy's does."""
    got = {}
    for native in (True, "trials", False):
        monkeypatch.setattr(rsl.soft, "_NATIVE_CHASE", native)
        got[native] = code.decode_soft(**soft, method="chase", eta=eta, with_codewords=True)
    for a, b in zip(got["trials"], got[False], strict=True):
        assert_same(a, b)
    return got[True], got[False]


@pytest.mark.parametrize("nk, count", [((15, 11), 120), ((255, 239), 40), ((255, 223), 40)])
@pytest.mark.parametrize("eta", range(1, 9))
@pytest.mark.parametrize("kind", ["llr", "quantized llr", "probs"])
def test_native_chase_trials_deliver_what_the_numpy_ones_do(monkeypatch, nk, count, eta, kind):
    code = ReedSolomon(*nk)
    rng = np.random.default_rng(nk[1] * 100 + eta)
    llr = chase_words(code, rng, count, quantized=kind != "llr")
    soft = {"probs": np.exp(-symbol_costs(llr))} if kind == "probs" else {"llr": llr}
    native, numpy = both_paths(monkeypatch, code, soft, eta)
    for a, b in zip(native, numpy, strict=True):
        assert_same(a, b)
    failing = ~code.decode_classical(hard_of(llr))[1]
    assert failing.sum() >= count // 2 and (native.decoded & failing).any()


def halfway_words(code, rng, count):
    """Symbol likelihoods of count words halfway between two codewords c1 and c2 that differ
    in d = n − k + 1 symbols: the hard decisions agree with c1 on two of those, with c2 on two
    and with neither on the last, each of those runners-up half as likely as the hard decision,
    every other value far less likely. c1 and c2 are then equally distant, and every other
    codeword farther."""
    probs = np.full((count, code.n, 256), 1e-6)
    for w in range(count):
        delta = np.zeros(code.k, np.uint8)
        delta[rng.integers(code.k)] = rng.integers(1, 256)
        c1 = code.encode(rng.integers(0, 256, code.k, dtype=np.uint8))
        c2 = c1 ^ code.encode(delta)
        hard = c1.copy()
        differ = rng.permutation(np.flatnonzero(c1 != c2))
        hard[differ[2:4]] = c2[differ[2:4]]
        hard[differ[4]] = next(v for v in range(256) if v not in (c1[differ[4]], c2[differ[4]]))
        probs[w, differ, c1[differ]] = probs[w, differ, c2[differ]] = 2
        probs[w, np.arange(code.n), hard] = 4
    return probs


@pytest.mark.parametrize("eta", [5, 7])
def test_among_equally_likely_candidates_the_first_test_word_wins(monkeypatch, eta):
    # Pattern bit j on the j-th least reliable symbol, patterns 1, 2, … 2^η − 1 in turn: of the
    # candidates at the least distance the one of the smallest pattern is delivered, whatever
    # order the native decoder runs the test words in.
    code = ReedSolomon(15, 11)
    probs = halfway_words(code, np.random.default_rng(eta), 200)
    channel = rsl.soft._Symbols(probs)
    second, gap = channel.runner_up(np.arange(len(probs)))
    trials = rsl.soft._chase_trials(channel.hard, second, gap, eta)
    native, numpy = both_paths(monkeypatch, code, {"probs": probs}, eta)
    ties = 0
    for w in np.flatnonzero(~code.decode_classical(channel.hard)[1]):
        messages, ok = code.decode_classical(trials[w])
        found = [code.encode(m) for m in messages[ok]]
        p, h = probs[w], channel.hard[w]
        cost = [np.log(p[d, h[d]] / p[d, c[d]]).sum() for c in found for d in [c != h]]
        best = [c for c, d in zip(found, cost, strict=True) if d == min(cost)]
        ties += len({c.tobytes() for c in best}) > 1
        np.testing.assert_array_equal(native.codewords[w], best[0])
        np.testing.assert_array_equal(numpy.codewords[w], best[0])
    assert ties >= 150


def native_trials(code, rng, count, eta):
    hard = rng.integers(0, 256, (count, code.n), dtype=np.uint8)
    hard[: count // 2] = code.encode(hard[: count // 2, code.n - code.k:])  # near codewords too
    weak = np.stack([rng.permutation(code.n)[:eta] for _ in range(count)]).astype(np.int64)
    second = rng.integers(0, 256, (count, eta), dtype=np.uint8)
    second[:, 0] = np.take_along_axis(hard, weak[:, :1], 1)[:, 0]  # a value that changes nothing
    return hard, weak, second


@pytest.mark.parametrize("nk, eta", [((15, 11), 1), ((15, 11), 10), ((255, 239), 6),
                                     ((255, 223), 9), ((7, 1), 7)])
def test_native_chase_trials_decode_as_their_test_words_do(nk, eta):
    from rsl import _native
    code = ReedSolomon(*nk)
    rng = np.random.default_rng(eta)
    hard, weak, second = native_trials(code, rng, 30, eta)
    for w in range(len(hard)):  # a few wrong symbols: test words within the radius as well
        hard[w, rng.permutation(code.n)[:code.classical_radius + 1]] ^= np.uint8(w % 3)
    patterns = (np.arange(1, 1 << eta)[:, None] >> np.arange(eta)) & 1 == 1
    trials = np.repeat(hard[:, None, :], len(patterns), axis=1)
    for w in range(len(hard)):
        trials[w][:, weak[w]] = np.where(patterns, second[w], hard[w, weak[w]])
    want = _native.decode_classical(code.n, code.k, trials.reshape(-1, code.n), None, 1)
    for threads in (1, 2):
        got = _native.chase_trials(code.n, code.k, hard, weak, second, threads)
        np.testing.assert_array_equal(got[1], want[1])
        np.testing.assert_array_equal(got[0], want[0])
    assert want[1].any() and not want[1].all()


def shaped(array, **changes):
    return {"hard": np.zeros((2, 15), np.uint8), "weak": np.array([[0, 1], [2, 3]]),
            "second": np.ones((2, 2), np.uint8), **changes}


@pytest.mark.parametrize("args, error, match", [
    (shaped(None, weak=np.array([[0, 15], [2, 3]])), ValueError, r"weak positions .* 0\.\.14"),
    (shaped(None, weak=np.array([[0, 1], [-1, 3]])), ValueError, r"weak positions .* 0\.\.14"),
    (shaped(None, weak=np.array([[4, 4], [2, 3]])), ValueError, "must be distinct"),
    (shaped(None, weak=np.array([[0, 1], [2, 3]], np.int32)), TypeError, "weak must be an int64"),
    (shaped(None, weak=np.array([[0.0, 1], [2, 3]])), TypeError, "weak must be an int64"),
    (shaped(None, weak=np.array([[0, 1]])), ValueError, "one row per word"),
    (shaped(None, weak=np.zeros((2, 0), np.int64)), ValueError, "eta .* must be in 1"),
    (shaped(None, weak=np.arange(34).reshape(2, 17)), ValueError, "eta .* must be in 1"),
    (shaped(None, weak=np.array([[0, 1, 2, 3], [2, 3, 4, 5]])[:, ::2]), ValueError,
     "weak must be C-contiguous"),
    (shaped(None, second=np.ones((2, 3), np.uint8)), ValueError, r"second must have shape"),
    (shaped(None, second=np.ones((1, 2), np.uint8)), ValueError, "second must have one row"),
    (shaped(None, second=np.ones((2, 2), np.int16)), TypeError, "second must be a uint8"),
    (shaped(None, hard=np.zeros((2, 14), np.uint8)), ValueError, r"hard must have shape"),
])
def test_native_chase_trials_refuse_what_would_read_out_of_bounds(args, error, match):
    from rsl import _native
    with pytest.raises(error, match=match):
        _native.chase_trials(15, 11, args["hard"], args["weak"], args["second"], 1)


def chase_args(**changes):
    return {"soft": np.zeros((3, 15, 8)), "rows": np.array([0, 2]), "eta": 2, "prim": 0x11D,
            "symbols_in": None} | changes


@pytest.mark.parametrize("args, error, match", [
    (chase_args(soft=np.zeros((3, 15, 8), np.float32)), TypeError, "soft must be a float64"),
    (chase_args(soft=np.zeros((3, 15, 16))), ValueError,
     r"soft must have shape \(words, 15, 8\) of bit LLRs or \(words, 15, 256\)"),
    (chase_args(soft=np.zeros((3, 14, 8))), ValueError, "soft must have shape"),
    (chase_args(soft=np.zeros((15, 8))), ValueError, "soft must have shape"),
    (chase_args(soft=np.zeros((3, 15, 16))[..., ::2]), ValueError, "soft must be C-contiguous"),
    (chase_args(soft=np.zeros((3, 30, 8))[:, ::2]), ValueError, "soft must be C-contiguous"),
    (chase_args(rows=np.array([0, 3])), ValueError, r"rows must name words of soft \(it has 3\)"),
    (chase_args(rows=np.array([-1])), ValueError, "rows must name words of soft"),
    (chase_args(rows=np.array([0], np.int32)), TypeError, "rows must be an int64"),
    (chase_args(rows=np.zeros((1, 1), np.int64)), ValueError, "rows must be one-dimensional"),
    (chase_args(rows=np.array([0, 1, 2, 3])[::2]), ValueError, "rows must be C-contiguous"),
    (chase_args(eta=0), ValueError, r"eta must be in 1\.\.min\(16, n\)"),
    (chase_args(eta=16), ValueError, r"eta must be in 1\.\.min\(16, n\)"),
    (chase_args(symbols_in=np.zeros((15, 256), np.uint8)), ValueError,
     "symbols_in row 0 is not a bijection"),
    (chase_args(symbols_in=np.tile(np.arange(256, dtype=np.uint8), (14, 1))), ValueError,
     r"symbols_in must have shape \(n, 2\^m\)"),
    (chase_args(symbols_in=np.arange(256, dtype=np.uint8)), ValueError,
     r"symbols_in must have shape \(n, 2\^m\)$"),
    (chase_args(soft=np.zeros((3, 15, 4)), prim=0x13, symbols_in=np.zeros((15, 16), np.int8)),
     TypeError, "symbols_in must be a uint8"),
])
def test_native_chase_decode_refuses_what_would_read_out_of_bounds(args, error, match):
    from rsl import _native
    with pytest.raises(error, match=match):
        _native.chase_decode(15, 11, args["soft"], args["rows"], args["eta"], 1,
                             prim=args["prim"], symbols_in=args["symbols_in"])
