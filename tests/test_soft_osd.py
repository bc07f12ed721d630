"""decode_soft's ordered-statistics method and the acceptance test every method now shares:
brute-force maximum likelihood on short codes, the classical codeword as one candidate among
others, the budget, and the decoded flag against words whose answer is known."""

import numpy as np
import pytest

import rsl.soft
from rsl import ReedSolomon
from rsl.soft import others_bound
from rsl.soft.osd import nullspace, parity_checks

METHODS = ["chase", "gmd", "erasures", "kv", "osd"]


def bits_of(words, m):
    return np.unpackbits(np.asarray(words, np.uint8)[..., None], axis=-1, count=m,
                         bitorder="little")


def awgn(code, m, ebn0, count, seed):
    """count codewords of code sent as BPSK over AWGN at ebn0 dB: (codewords, LLRs)."""
    rng = np.random.default_rng(seed)
    sent = code.encode(rng.integers(0, 1 << m, (count, code.k), dtype=np.uint8))
    sigma = np.sqrt(1 / (2 * code.k / code.n * 10 ** (ebn0 / 10)))
    y = 1 - 2.0 * bits_of(sent, m) + rng.normal(0, sigma, (count, code.n, m))
    return sent, 2 * y / sigma**2


def distance(llr, words, m):
    """Σ |llr| over the bits where each word leaves the hard decisions, (F,) or (F, C)."""
    wrong = bits_of(words, m).astype(bool) != (llr[..., None, :, :] < 0)
    return (wrong * np.abs(llr)[..., None, :, :]).sum(axis=(-1, -2))


@pytest.mark.parametrize("n, k, prim", [(7, 3, 0xB), (15, 4, 0x13)])
def test_short_codes_decode_to_the_most_likely_codeword(n, k, prim):
    m = prim.bit_length() - 1
    code = ReedSolomon(n, k, prim=prim)
    everything = code.encode(np.indices((1 << m,) * k).reshape(k, -1).T.astype(np.uint8))
    sent, llr = awgn(code, m, 3.0, 60, seed=n)
    got = code.decode_soft(llr, method="osd", with_codewords=True)
    for w in range(len(llr)):
        every = distance(llr[w][None], everything, m)[0]
        assert got.distances[w] == pytest.approx(every.min())
        if got.certified[w]:
            assert np.count_nonzero(np.isclose(every, every.min())) == 1


def test_the_binary_image_checks_are_those_of_the_code():
    code = ReedSolomon(15, 7, prim=0x13, alpha=3, fcr=2, layout="message-first")
    H = parity_checks(15, 7, 0x13, code._conv.soft_keywords()["translation"], True)
    rows = np.unpackbits(H.view(np.uint8), axis=1, bitorder="little")[:, :60]
    words = code.encode(np.random.default_rng(0).integers(0, 16, (50, 7), dtype=np.uint8))
    assert rows.shape == (32, 60)
    assert not (rows.astype(int) @ bits_of(words, 4).reshape(50, 60).T.astype(int) % 2).any()
    assert np.linalg.matrix_rank(rows.astype(float)) == 32
    assert nullspace(np.array([[1, 0, 1, 1], [0, 1, 1, 0]], bool)).astype(int).tolist() == [
        [1, 1, 1, 0], [1, 0, 0, 1]]


# A classical miscorrection, the word of (7, 3) over GF(8) whose hard decisions decode to
# [3, 2, 5, 7, 6, 1, 4] (distance 41 in these units) though [7, 4, 4, 7, 7, 1, 6] is sent and
# far more likely: every method must look past it.
MISCORRECTED = np.array([[-3.98, -5.72, 1.23], [5.37, 10.36, -1.41], [-1.26, 14.6, -7.22],
                         [-11.41, -7.71, -8.85], [-13.95, -8.06, -6.81], [-7.27, 1.28, 4.45],
                         [1.7, 0.67, -9.19]])


@pytest.mark.parametrize("method", METHODS)
def test_a_classical_miscorrection_is_not_final(method):
    code = ReedSolomon(7, 3, prim=0xB)
    hard = np.packbits(MISCORRECTED < 0, axis=-1, bitorder="little")[:, 0]
    wrong, ok = code.decode_classical(hard)
    assert ok and code.encode(wrong).tolist() == [3, 2, 5, 7, 6, 1, 4]
    got = code.decode_soft(MISCORRECTED, method=method, with_codewords=True)
    assert got.codewords.tolist() == [7, 4, 4, 7, 7, 1, 6] and got.decoded
    assert got.distances == pytest.approx(distance(MISCORRECTED[None], got.codewords[None],
                                                   3)[0, 0])


def test_words_from_a_very_noisy_channel_are_delivered_but_not_flagged():
    # At 2 dB (255, 239) is far past what any decoder recovers: gmd and erasures force out a
    # codeword for nearly every word, which must not count as decoded.
    code = ReedSolomon(255, 239)
    sent, llr = awgn(code, 8, 2.0, 40, seed=5)
    for method, params in [("gmd", {}), ("erasures", {"trials": 200})]:
        got = code.decode_soft(llr, method=method, with_codewords=True, **params)
        wrong = (got.codewords != sent).any(axis=1)
        assert wrong.all() and np.isfinite(got.distances).sum() > 30
        assert not got.decoded.any()
        everything = code.decode_soft(llr, method=method, accept=np.inf, **params)[1]
        assert everything.sum() == np.isfinite(got.distances).sum()


def test_accept_zero_flags_only_certified_words_and_certificates_hold():
    code = ReedSolomon(15, 9)
    sent, llr = awgn(code, 8, 4.0, 200, seed=9)
    got = code.decode_soft(llr, method="osd", with_codewords=True, accept=0)
    np.testing.assert_array_equal(got.decoded, got.certified)
    assert 20 < got.certified.sum() < 200
    hard = np.packbits(llr < 0, axis=-1, bitorder="little")[..., 0]
    gaps = np.abs(llr).min(axis=-1)
    bound = others_bound(got.codewords, hard, gaps, code.n - code.k)
    np.testing.assert_array_equal(got.certified, got.distances <= bound)
    # A certified codeword is at least as likely as the one sent.
    sent_distance = distance(llr, sent[:, None], 8)[:, 0]
    assert (got.distances[got.certified] <= sent_distance[got.certified] + 1e-9).all()


def test_the_budget_stops_a_search_with_the_best_found_and_says_so():
    code = ReedSolomon(255, 239)
    sent, llr = awgn(code, 8, 5.5, 12, seed=3)
    full = code.decode_soft(llr, method="osd", with_codewords=True)
    short = code.decode_soft(llr, method="osd", with_codewords=True, budget=1)
    searched = ~full.certified | ~code.decode_classical(
        np.packbits(llr < 0, axis=-1, bitorder="little")[..., 0])[1]
    assert short.stopped[searched].all() and not full.stopped.any()
    assert not short.stopped[~searched].any()
    # Never nearer than the whole search, and a codeword whenever it has a distance.
    both = np.isfinite(short.distances)
    assert (short.distances[both] >= full.distances[both] - 1e-9).all()
    assert code.decode_classical(short.codewords[both])[1].all()


@pytest.mark.parametrize("params", [{}, {"order": 3, "window": 64}, {"order": 0}])
def test_osd_gives_the_same_on_any_threads_and_runs(params):
    code = ReedSolomon(63, 51, prim=0x43)
    _, llr = awgn(code, 6, 3.5, 30, seed=4)
    one = code.decode_soft(llr, method="osd", threads=1, with_codewords=True, **params)
    for again in [code.decode_soft(llr, method="osd", threads=2, with_codewords=True, **params),
                  code.decode_soft(llr, method="osd", threads=1, with_codewords=True, **params)]:
        for a, b in zip(one[:4], again[:4], strict=True):
            np.testing.assert_array_equal(a, b)


def test_nan_and_infinite_llrs_are_refused_as_for_every_method():
    code = ReedSolomon(15, 11)
    llr = np.ones((15, 8))
    for bad in [np.nan, np.inf]:
        llr[3, 2] = bad
        with pytest.raises(ValueError, match="llr of word 0, position 3 holds"):
            code.decode_soft(llr, method="osd")


@pytest.mark.parametrize("code, ebn0", [
    (ReedSolomon(255, 239), 6.0), (ReedSolomon.preset("ccsds", interleave=2), 5.3),
    (ReedSolomon(15, 7, prim=0x13, fcr=1, layout="message-first"), 2.0)],
    ids=["default", "ccsds", "gf16"])
@pytest.mark.parametrize("kind", ["llr", "probs"])
def test_native_weights_and_bounds_are_numpys(code, ebn0, kind, monkeypatch):
    m, i = (code.n).bit_length(), code.interleave
    q = 1 << m
    one = ReedSolomon.preset("ccsds") if i > 1 else code
    _, llr = awgn(one, m, ebn0, 40, seed=6)
    # Blocks of i codewords, symbol j of codeword c at j·i + c.
    llr = llr.reshape(-1, i, code.n, m).transpose(0, 2, 1, 3).reshape(-1, i * code.n, m)
    wrong = (np.arange(q)[:, None] >> np.arange(m) & 1)[None, None] != (llr[..., None, :] < 0)
    soft = {"llr": llr} if kind == "llr" else {
        "probs": np.exp(-(wrong * np.abs(llr)[..., None, :]).sum(-1) / 3)}
    got = code.decode_soft(**soft, method="chase", with_codewords=True)
    assert got.certified.any() and not got.certified.all()
    monkeypatch.setattr(rsl.soft, "_NATIVE_BOUNDS", False)
    plain = code.decode_soft(**soft, method="chase", with_codewords=True)
    for name in ["messages", "decoded", "codewords", "certified", "stopped"]:
        np.testing.assert_array_equal(getattr(got, name), getattr(plain, name))
    np.testing.assert_allclose(got.distances, plain.distances, rtol=1e-12, equal_nan=True)
