"""decode_soft over GF(2^m) for m < 8 and through a translation of the caller's symbols and
positions: constructed words with known answers, the translation against decoding the
translated word directly, brute-force maximum likelihood on small codes, refused inputs."""

import numpy as np
import pytest
from gf_reference import gf_mul, gf_pow

from rsl import ReedSolomon, SoftDecodings, _native
from rsl.soft import decode_soft

GF16, GF64, GF8 = 0x13, 0x43, 0xB
METHODS = [("gmd", {}), ("chase", {"eta": 4}), ("erasures", {"trials": 3000}),
           ("kv", {"multiplicity": 4}), ("osd", {})]


def bits_of(words, m):
    return np.unpackbits(np.asarray(words, np.uint8)[..., None], axis=-1, count=m,
                         bitorder="little")


def symbol_costs(llr):
    m = llr.shape[-1]
    wrong = bits_of(np.arange(1 << m), m)[None] != (llr[..., None, :] < 0)
    return (wrong * np.abs(llr)[..., None, :]).sum(-1)


def encode(n, k, prim, messages):
    return _native.encode(n, k, np.ascontiguousarray(messages, np.uint8), 1, prim=prim)


def weak_errors(sent, m, rng, weak):
    """LLRs of codewords sent (N, n) with `weak` symbols each wrong in bit 0 alone, where
    |llr| < 1, and every other bit sure (|llr| = 6)."""
    llr = np.where(bits_of(sent, m) == 1, -6.0, 6.0)
    for row in llr:
        places = rng.permutation(sent.shape[1])[:weak]
        row[places, 0] *= -rng.uniform(0.05, 0.15, weak)
    return llr


# prim, n, k, weak errors: 3 past the classical radius ⌊(n − k)/2⌋ (within η = 4 of it)
FIELD_CODES = [(GF16, 15, 7, 7), (GF64, 63, 39, 15), (GF64, 63, 12, 28)]


@pytest.mark.parametrize("method, params", METHODS)
@pytest.mark.parametrize("prim, n, k, weak", FIELD_CODES)
@pytest.mark.parametrize("as_probs", [False, True], ids=["llr", "probs"])
def test_errors_on_unreliable_symbols_are_corrected_in_smaller_fields(
        method, params, prim, n, k, weak, as_probs):
    m = prim.bit_length() - 1
    rng = np.random.default_rng(n + weak)
    sent = encode(n, k, prim, rng.integers(0, 1 << m, (4, k)))
    llr = weak_errors(sent, m, rng, weak)
    soft = (None, np.exp(-symbol_costs(llr))) if as_probs else (llr, None)
    got = decode_soft(n, k, *soft, method, 1, True, params, prim=prim)
    assert got.decoded.all()
    np.testing.assert_array_equal(got.codewords, sent)
    np.testing.assert_array_equal(got.messages, sent[:, n - k:])
    np.testing.assert_allclose(got.distances, symbol_costs(llr)[
        np.arange(4)[:, None], np.arange(n), sent].sum(1))


def random_translation(n, m, prim, fcr, reverse, rng):
    """T[p, v] = α^(fcr·i)·L(v), L a random invertible GF(2)-linear map of the m bits and i the
    position inside (n − 1 − p when reversed)."""
    while True:
        L = rng.integers(0, 2, (m, m))
        if round(abs(np.linalg.det(L))) % 2 == 1:  # odd determinant: invertible over GF(2)
            break
    linear = (bits_of(np.arange(1 << m), m) @ L.T % 2) @ (1 << np.arange(m))
    inside = n - 1 - np.arange(n) if reverse else np.arange(n)
    return np.array([[gf_mul(gf_pow(2, fcr * int(i) % ((1 << m) - 1), prim), int(x), prim)
                      for x in linear] for i in inside], np.uint8)


@pytest.mark.parametrize("method, params", METHODS)
@pytest.mark.parametrize("prim, n, k, fcr, reverse", [
    (GF16, 15, 7, 1, True), (GF64, 63, 39, 3, False), (0x11D, 31, 15, 112, True)])
def test_decoding_through_a_translation_is_decoding_the_translated_word(
        method, params, prim, n, k, fcr, reverse):
    m, q = prim.bit_length() - 1, 1 << (prim.bit_length() - 1)
    rng = np.random.default_rng(fcr)
    T = random_translation(n, m, prim, fcr, reverse, rng)
    inverse = np.argsort(T, axis=1).astype(np.uint8)
    inside = np.arange(n)[::-1] if reverse else np.arange(n)
    sent_inside = encode(n, k, prim, rng.integers(0, q, (6, k)))
    sent = inverse[np.arange(n), sent_inside[:, inside]]  # the caller's codewords
    # Weak errors past the radius, and on two words noise that no method may undo.
    llr = weak_errors(sent, m, rng, (n - k) // 2 + 2)
    llr[4:] += rng.normal(0, 4, llr[4:].shape)
    got = decode_soft(n, k, llr, None, method, 1, True, params, prim=prim, translation=T,
                      reverse=reverse)
    # The same channel in the computation field's symbols and positions, decoded plainly.
    probs = np.exp(-symbol_costs(llr))
    moved = np.empty_like(probs)
    moved[:, inside[:, None], T] = probs
    plain = decode_soft(n, k, None, moved, method, 1, True, params, prim=prim)
    if method == "osd":
        # A search over the binary image reads the symbols' bits, which a translation changes:
        # only the words it decodes are the same both ways.
        got, plain, llr = ([f[:4] for f in got], [f[:4] for f in plain], llr[:4])
        got, plain = SoftDecodings(*got), SoftDecodings(*plain)
    assert got.decoded[:4].all()
    np.testing.assert_array_equal(got.codewords[:4], sent[:4])
    np.testing.assert_array_equal(got.decoded, plain.decoded)
    back = inverse[np.arange(n), plain.codewords[:, inside]]
    np.testing.assert_array_equal(got.codewords, back)
    message = slice(0, k) if reverse else slice(n - k, n)
    np.testing.assert_array_equal(got.messages, back[:, message])
    np.testing.assert_allclose(got.distances, plain.distances, rtol=1e-9)
    hard = np.packbits(llr < 0, axis=-1, bitorder="little")[..., 0]
    for w in range(len(llr)):
        np.testing.assert_array_equal(got.positions[w], np.flatnonzero(got.codewords[w] != hard[w]))
        if np.isnan(got.distances[w]):  # no candidate: the caller's received message symbols
            np.testing.assert_array_equal(got.messages[w], hard[w, message])


@pytest.mark.parametrize("code", [
    ReedSolomon.preset("jt65"), ReedSolomon.preset("ccsds"),
    ReedSolomon(31, 19, prim=0x25, alpha=5, fcr=7, layout="message-first")],
    ids=["jt65", "ccsds", "gf32-message-first"])
@pytest.mark.parametrize("method, params", METHODS)
def test_a_code_in_another_convention_decodes_its_own_words_soft(code, method, params):
    # Bits, symbols and positions are the convention's: errors on its weak bits are undone.
    m = code.prim.bit_length() - 1
    rng = np.random.default_rng(code.n)
    messages = rng.integers(0, 1 << m, (3, code.k), dtype=np.uint8)
    sent = code.encode(messages)
    llr = weak_errors(sent, m, rng, code.classical_radius + 3)
    got = code.decode_soft(llr, method=method, with_codewords=True, **params)
    assert got.decoded.all()
    np.testing.assert_array_equal(got.codewords, sent)
    np.testing.assert_array_equal(got.messages, messages)


@pytest.mark.parametrize("prim, n, k", [(GF8, 7, 3), (GF16, 15, 3)])
@pytest.mark.parametrize("method, params", METHODS[:3] + [("kv", {"multiplicity": 3}),
                                                          ("erasures", {"trials": 20000})])
def test_small_codes_against_brute_force_maximum_likelihood(prim, n, k, method, params):
    m, q = prim.bit_length() - 1, 1 << (prim.bit_length() - 1)
    rng = np.random.default_rng(n)
    every = encode(n, k, prim, np.indices((q,) * k).reshape(k, -1).T)
    sent = every[rng.integers(0, len(every), 150)]
    llr = 2 * (1 - 2.0 * bits_of(sent, m) + rng.normal(0, 0.7, sent.shape + (m,))) / 0.7**2
    costs = symbol_costs(llr)
    got = decode_soft(n, k, llr, None, method, 1, True, params, prim=prim)
    hard = costs.argmin(axis=2)
    reachable = best = 0
    for w, cost in enumerate(costs):
        distance = cost[np.arange(n), every].sum(axis=1)
        ml = every[distance.argmin()]
        if not got.decoded[w]:
            continue
        delivered = cost[np.arange(n), got.codewords[w]].sum()
        assert any((got.codewords[w] == every).all(axis=1))  # a codeword of this field's code
        assert delivered >= distance.min() - 1e-9
        assert got.distances[w] == pytest.approx(delivered - cost.min(axis=1).sum())
        if (ml != hard[w]).sum() <= n - k:  # an erasure trial can reach it
            reachable += 1
            best += delivered == pytest.approx(distance.min())
    assert reachable >= 100
    if params.get("trials") == 20000:  # many trials on few check symbols: nearly always ML
        assert best >= 0.95 * reachable


@pytest.mark.parametrize("changes, error, match", [
    ({"llr": np.zeros((2, 15, 8))}, ValueError, r"llr must have shape \(15, 4\)"),
    ({"llr": None, "probs": np.ones((2, 15, 256))}, ValueError,
     r"probs must have shape \(15, 16\)"),
    ({"translation": np.zeros((15, 16), np.uint8)}, ValueError,
     "translation's row 0 is not a bijection"),
    ({"translation": np.tile(np.arange(16), (14, 1))}, ValueError,
     r"translation must have shape \(15, 16\)"),
    ({"translation": np.tile(np.arange(16.0), (15, 1))}, TypeError,
     "translation must hold integers"),
    ({"reverse": 1}, TypeError, "reverse must be True or False"),
    ({"prim": 0x200}, ValueError, r"prim must be a polynomial of degree 3 to 8"),
    ({"prim": 0x7}, ValueError, r"prim must be a polynomial of degree 3 to 8"),
    ({"prim": 1.5}, TypeError, "prim must be an integer"),
    ({"prim": 0xB}, ValueError, r"n must be at most 2\^3 - 1 = 7 for prim=0xb, got 15"),
    ({"prim": 0x1F}, ValueError, "primitive"),
])
def test_bad_inputs_are_refused_naming_the_argument(changes, error, match):
    T = np.tile(np.arange(16), (15, 1))
    T[3] = T[3][::-1]
    args = {"llr": np.zeros((2, 15, 4)), "probs": None, "prim": GF16, "translation": T,
            "reverse": False} | changes
    with pytest.raises(error, match=match):
        decode_soft(15, 7, args["llr"], args["probs"], "kv", 1, False, {}, prim=args["prim"],
                    translation=args["translation"], reverse=args["reverse"])


@pytest.mark.parametrize("call, error, match", [
    (lambda h, c: _native.kv_decode(15, 7, h, c[..., :256], 2, 1, prim=GF16), ValueError,
     r"cost must have shape \(count, 15, 16\)"),
    (lambda h, c: _native.kv_decode(15, 7, h + 16, c[..., :16], 2, 1, prim=GF16), ValueError,
     "hard must hold symbols below 2\\^4 = 16, got 16 at row 0, column 0"),
    (lambda h, c: _native.kv_decode(15, 7, h, c[..., :16], 2, 1, prim="0x13"), TypeError,
     "prim must be an int"),
    (lambda h, c: _native.erasure_trials(15, 7, h, np.zeros((2, 15)), np.zeros(2, np.uint64),
                                         c[..., :16], 3, 1, prim=0xB), ValueError,
     "need n <= 2\\^3 - 1 = 7"),
    (lambda h, c: _native.erasure_trials(15, 7, h + 255, np.zeros((2, 15)),
                                         np.zeros(2, np.uint64), c[..., :32], 3, 1, prim=0x25),
     ValueError, "hard must hold symbols below 2\\^5"),
])
def test_native_soft_decoders_refuse_symbols_and_tables_outside_the_field(call, error, match):
    with pytest.raises(error, match=match):
        call(np.zeros((2, 15), np.uint8), np.zeros((2, 15, 256)))


def test_erasures_reach_most_jt65_words_at_its_threshold():
    # Noncoherent 64-FSK at SNR -24 dB in 2500 Hz (Es/N0 = 5.7 dB): about 35 of the 63 hard
    # decisions wrong, where a trial must erase most of them; erasing by the ratio of the two
    # most likely values alone, about 19 symbols a trial, reached under half of these words.
    from scipy.special import i0e

    code = ReedSolomon.preset("jt65")
    rng = np.random.default_rng(5)
    messages = rng.integers(0, 64, (60, 12), dtype=np.uint8)
    sent = code.encode(messages)
    amplitude = np.sqrt(10 ** 0.57)
    energy = rng.standard_exponential((60, 63, 64))
    tone = rng.standard_normal((60, 63, 2)) * np.sqrt(0.5) + [amplitude, 0]
    np.put_along_axis(energy, sent[..., None].astype(np.intp),
                      np.square(tone).sum(-1)[..., None], -1)
    x = 2 * amplitude * np.sqrt(energy)
    log_l = np.log(i0e(x)) + x
    probs = np.exp(log_l - log_l.max(-1, keepdims=True))
    got, ok = code.decode_soft(probs=probs, method="erasures", trials=3000, threads=2)
    assert (ok & (got == messages).all(1)).mean() >= 0.8


def noisy_words(code, m, rng, count, kind):
    """LLRs of count codewords with t to t + 3 wrong symbols, mostly on weak bits, and weak
    right bits too; "quantized" makes |llr| small integers (many equal gaps and distances) and
    puts a zero of either sign on a bit of each word (-0.0 reads as bit 0)."""
    sent = code.encode(rng.integers(0, 1 << m, (count, code.k), dtype=np.uint8))
    sign = 1 - 2.0 * bits_of(sent, m)
    size = rng.integers(1, 4, sign.shape) if kind != "llr" else rng.uniform(0.05, 1, sign.shape)
    llr = 4 * sign * size
    for row in llr:
        wrong = rng.permutation(code.n)[:code.classical_radius + rng.integers(0, 4)]
        for p in wrong:
            bits = rng.permutation(m)[:rng.integers(1, 3)]
            row[p, bits] *= -0.25 if rng.random() < 0.8 else -1
        row[rng.integers(0, code.n, 4), rng.integers(0, m)] /= 4
    if kind == "quantized":  # on a bit of one right symbol a word: the least reliable one
        p, b = rng.integers(0, code.n, count), rng.integers(0, m, count)
        llr[np.arange(count), p, b] = np.where(llr[np.arange(count), p, b] > 0, -0.0, 0.0)
    return llr


@pytest.mark.parametrize("code", [
    ReedSolomon(255, 239), ReedSolomon(255, 223, prim=0x187, alpha=173, fcr=112),
    ReedSolomon(63, 39, prim=GF64), ReedSolomon(31, 19, prim=0x25, alpha=5, fcr=7,
                                                layout="message-first"),
    ReedSolomon.preset("ccsds")],
    ids=["default", "0x187-alpha-fcr", "gf64", "gf32-message-first", "ccsds-dual"])
@pytest.mark.parametrize("kind", ["llr", "quantized", "probs"])
def test_native_chase_delivers_what_the_numpy_one_does_in_any_convention(
        monkeypatch, code, kind):
    import rsl.soft

    m = code.prim.bit_length() - 1
    rng = np.random.default_rng(code.n + code.k)
    llr = noisy_words(code, m, rng, 40, kind)
    soft = {"probs": np.exp(-symbol_costs(llr))} if kind == "probs" else {"llr": llr}
    got = {}
    for native in (True, "trials", False):
        monkeypatch.setattr(rsl.soft, "_NATIVE_CHASE", native)
        got[native] = code.decode_soft(**soft, eta=5, with_codewords=True)
    for mode in (True, "trials"):
        for a, b in zip(got[mode], got[False], strict=True):
            if isinstance(a, tuple):
                for x, y in zip(a, b, strict=True):
                    np.testing.assert_array_equal(x, y)
            else:
                np.testing.assert_array_equal(a, b)
    failing = ~code.decode_classical(np.packbits(llr < 0, -1, bitorder="little")[..., 0])[1]
    assert failing.sum() >= 10 and (got[True].decoded & failing).sum() >= 5


def interleaved(code, m, rng, blocks, weak):
    """Blocks of code.interleave codewords, and their LLRs with `weak` symbols of each
    codeword wrong in bit 0 alone: (messages, sent, llr) in the blocks' layout."""
    i, n = code.interleave, code.n
    messages = rng.integers(0, 1 << m, (blocks, i * code.k), dtype=np.uint8)
    sent = code.encode(messages)
    codewords = sent.reshape(blocks, n, i).transpose(0, 2, 1).reshape(-1, n)
    llr = weak_errors(codewords, m, rng, weak)
    return messages, sent, llr.reshape(blocks, i, n, m).transpose(0, 2, 1, 3).reshape(
        blocks, i * n, m)


INTERLEAVED = [ReedSolomon(255, 239, interleave=3), ReedSolomon.preset("ccsds", interleave=4),
               ReedSolomon(15, 7, prim=GF16, layout="message-first", interleave=2)]


@pytest.mark.parametrize("code", INTERLEAVED, ids=["default-3", "ccsds-4", "gf16-2"])
@pytest.mark.parametrize("method, params", METHODS)
@pytest.mark.parametrize("as_probs", [False, True], ids=["llr", "probs"])
def test_interleaved_blocks_decode_codeword_by_codeword(code, method, params, as_probs):
    # Every codeword of every block past the classical radius on its weak bits: each needs the
    # channel's reliabilities, and the answers come per block as decode_classical's do.
    m = code.prim.bit_length() - 1
    rng = np.random.default_rng(code.interleave)
    messages, sent, llr = interleaved(code, m, rng, 2, code.classical_radius + 3)
    hard = np.packbits(llr < 0, -1, bitorder="little")[..., 0]
    assert not code.decode_classical(hard)[1].any()
    soft = {"probs": np.exp(-symbol_costs(llr))} if as_probs else {"llr": llr}
    got = code.decode_soft(**soft, method=method, with_codewords=True, **params)
    assert got.decoded.shape == got.distances.shape == (2, code.interleave)
    assert got.decoded.all()
    np.testing.assert_array_equal(got.messages, messages)
    np.testing.assert_array_equal(got.codewords, sent)
    for b in range(2):
        np.testing.assert_array_equal(got.positions[b], np.flatnonzero(hard[b] != sent[b]))
    one = code.decode_soft(**{key: v[1] for key, v in soft.items()}, method=method, **params)
    np.testing.assert_array_equal(one[0], messages[1])
    np.testing.assert_array_equal(one[1], [True] * code.interleave)


@pytest.mark.parametrize("shape, match", [
    ((2, 255, 8), r"llr must have shape \(765, 8\) for one block of 3 interleaved codewords or "
                  r"\(N, 765, 8\) for a batch, got \(2, 255, 8\)"),
    ((764, 8), r"llr must have shape \(765, 8\)"),
    ((2, 766, 8), r"llr must have shape \(765, 8\)"),
])
def test_interleaved_blocks_of_the_wrong_length_are_refused(shape, match):
    with pytest.raises(ValueError, match=match):
        INTERLEAVED[0].decode_soft(np.zeros(shape))
