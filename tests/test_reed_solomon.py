"""rsl.ReedSolomon: the batch decoder object against rsl_engine, reedsolo and brute force."""

import inspect
import itertools
import re
import random
import os
import pydoc
import subprocess
import sys
import textwrap
import threading
from pathlib import Path

import numpy as np
import pytest
from reedsolo import RSCodec

import rsl
import rsl_engine
from rsl import Candidates, ReedSolomon
from rsl.params import wu_decodable, wu_radius
from words import interrupt_batch


def noisy_batch(code, count, errors, seed):
    """count random codewords, each with `errors` (an int or an array per word) symbols changed
    at distinct random positions; returns (messages, words)."""
    rng = np.random.default_rng(seed)
    messages = rng.integers(0, 256, (count, code.k), dtype=np.uint8)
    words = code.encode(messages)
    errors = np.broadcast_to(errors, (count,))
    for w, e in zip(words, errors):
        pos = rng.permutation(code.n)[:e]
        w[pos] ^= rng.integers(1, 256, e, dtype=np.uint8)
    return messages, words


# --- the object -------------------------------------------------------------------------------

@pytest.mark.parametrize("n, k, message", [
    (256, 10, r"n must be in 2\.\.255, got 256"),
    (1, 1, r"n must be in 2\.\.255, got 1"),
    (15, 15, r"k must be in 1\.\.n-1 = 1\.\.14 for n=15, got 15"),
    (15, 0, r"k must be in 1\.\.n-1 = 1\.\.14 for n=15, got 0"),
])
def test_codes_outside_the_field_are_refused(n, k, message):
    with pytest.raises(ValueError, match=message):
        ReedSolomon(n, k)


@pytest.mark.parametrize("n, k, t0, tl, list_decodable, text", [
    (255, 223, 16, 16, False,
     "ReedSolomon(n=255, k=223): classical radius 16, no list decoding by default (max 17)"),
    (15, 7, 4, 5, True, "ReedSolomon(n=15, k=7): classical radius 4, list radius 5 (max 5)"),
    (31, 11, 10, 13, True, "ReedSolomon(n=31, k=11): classical radius 10, list radius 13 (max 13)"),
])
def test_attributes_and_repr(n, k, t0, tl, list_decodable, text):
    code = ReedSolomon(n, k)
    assert (code.n, code.k, code.classical_radius, code.list_radius) == (n, k, t0, tl)
    assert code.list_decodable is list_decodable
    assert repr(code) == text
    with pytest.raises(AttributeError):
        code.n = 7  # type: ignore[misc]


@pytest.mark.usefixtures("in_tmp_dir")
@pytest.mark.parametrize("n, k, count", [(15, 7, 60), (31, 11, 60), (31, 15, 60), (23, 10, 60),
                                         (40, 30, 60), (71, 30, 2), (255, 223, 20)])
def test_wu_decodable_says_whether_real_decodes_reach_interpolation(n, k, count):
    """The trace's interpolation record appears for some word beyond the radius exactly when
    wu_decodable says wu_decode's list path can run."""
    code = ReedSolomon(n, k)
    _, words = noisy_batch(code, count, wu_radius(n, k), seed=n * 1000 + k)
    rng = np.random.default_rng(k)
    words = np.vstack([words, rng.integers(0, 256, (count, n), dtype=np.uint8)])
    for w in words:
        rsl_engine.wu_decode(n, k, w.tolist(), -1)
    interpolated = "rows: " in Path("debug.txt").read_text()
    assert interpolated == wu_decodable(n, k)


def test_encode_is_rsl_encode_for_one_message_and_a_batch():
    code = ReedSolomon(31, 11)
    msgs = np.random.default_rng(0).integers(0, 256, (50, 11))
    batch = code.encode(msgs)
    assert batch.dtype == np.uint8 and batch.shape == (50, 31)
    assert [list(w) for w in batch] == [rsl.encode(31, 11, list(m)) for m in msgs]
    assert list(code.encode(msgs[3].tolist())) == list(batch[3])


# --- decode: exactly wu_decode ---------------------------------------------------------------

@pytest.mark.usefixtures("in_tmp_dir")
@pytest.mark.parametrize("n, k, count, targets", [
    (7, 3, 400, [-1, 0, 2, 3]), (15, 5, 800, [-1, 0, 5, 6]), (31, 11, 600, [-1, 0, 10, 12]),
    (40, 30, 400, [-1, 0, 5, 6]), (71, 30, 12, [-1]), (255, 223, 300, [-1, 16])])
def test_decode_is_wu_decode_word_for_word(n, k, count, targets):
    code = ReedSolomon(n, k)
    rng = np.random.default_rng(n + k)
    errors = rng.integers(0, min(n, code.list_radius + 3) + 1, count)
    _, words = noisy_batch(code, count, errors, seed=k)
    words[: count // 10] = rng.integers(0, 256, (count // 10, n))  # far from any codeword
    for t_target in targets:
        found = code.decode(words, t_target, threads=2)
        for w, got in zip(words, found):
            want = rsl_engine.wu_decode(n, k, w.tolist(), t_target)
            assert got.dtype == np.uint8 and got.shape == (len(want), k)
            assert got.tolist() == want, (w.tolist(), t_target)


@pytest.mark.usefixtures("in_tmp_dir")
def test_decode_writes_no_trace_and_takes_any_integer_dtype():
    code = ReedSolomon(15, 5)
    _, words = noisy_batch(code, 20, 6, seed=1)
    want = code.decode(words)
    for dtype in (np.int8, np.uint16, np.int32, np.int64, np.uint64):
        if np.iinfo(dtype).max >= 255:
            assert [a.tolist() for a in code.decode(words.astype(dtype))] == [a.tolist() for a in want]
    assert code.decode(words[0].tolist()).tolist() == want[0].tolist()
    assert not Path("debug.txt").exists()


def test_with_codewords_gives_the_codewords_and_the_changed_positions():
    code = ReedSolomon(31, 11)
    _, words = noisy_batch(code, 60, np.arange(60) % 14, seed=2)
    plain = code.decode(words)
    full = code.decode(words, with_codewords=True)
    for w, msgs, cands in zip(words, plain, full):
        assert isinstance(cands, Candidates)
        assert cands.messages.tolist() == msgs.tolist()
        assert cands.codewords.tolist() == [rsl.encode(31, 11, list(m)) for m in msgs]
        assert len(cands.error_positions) == len(msgs)
        for cw, pos in zip(cands.codewords, cands.error_positions):
            assert pos.tolist() == [p for p in range(31) if cw[p] != w[p]]
    single = code.decode(words[5], with_codewords=True)
    assert single.codewords.tolist() == full[5].codewords.tolist()


@pytest.mark.parametrize("method", ["decode", "decode_classical"])
def test_results_do_not_depend_on_threads_and_python_threads_may_call_at_once(method):
    code = ReedSolomon(31, 11)
    _, words = noisy_batch(code, 300, np.arange(300) % 16, seed=3)
    call = getattr(code, method)

    def flat(result):
        return [a.tolist() for a in result] if method == "decode" else [a.tolist() for a in result]

    want = flat(call(words, threads=1))
    for threads in (2, 3, None):
        assert flat(call(words, threads=threads)) == want
    got = [None] * 4

    def worker(i):
        got[i] = flat(call(words, threads=2))

    pool = [threading.Thread(target=worker, args=(i,)) for i in range(4)]
    for t in pool:
        t.start()
    for t in pool:
        t.join()
    assert got == [want] * 4


# --- decode_classical ------------------------------------------------------------------------

CLASSICAL_CODES = [(7, 3), (15, 7), (31, 11), (71, 30), (255, 223), (255, 254), (200, 1)]


@pytest.mark.parametrize("n, k", CLASSICAL_CODES)
def test_any_errors_and_erasures_within_the_distance_decode(n, k):
    code = ReedSolomon(n, k)
    rng = np.random.default_rng(n * k)
    count = 2000
    f = rng.integers(0, n - k + 1, count)
    e = rng.integers(0, (n - k - f) // 2 + 1)
    messages = rng.integers(0, 256, (count, k), dtype=np.uint8)
    words = code.encode(messages)
    mask = np.zeros((count, n), dtype=bool)
    lists = []
    for i in range(count):
        pos = rng.permutation(n)[: e[i] + f[i]]
        words[i, pos[: e[i]]] ^= rng.integers(1, 256, e[i], dtype=np.uint8)
        words[i, pos[e[i]:]] = rng.integers(0, 256, f[i])
        mask[i, pos[e[i]:]] = True
        lists.append(pos[e[i]:].tolist())
    for erasures in (mask, lists):
        got, decoded = code.decode_classical(words, erasures=erasures, threads=2)
        assert decoded.dtype == np.bool_ and decoded.all()
        np.testing.assert_array_equal(got, messages)


def peer(n, k):
    return RSCodec(n - k, nsize=n, fcr=0, generator=2, prim=0x11D)


@pytest.mark.parametrize("n, k", [(15, 7), (31, 15), (63, 31), (255, 223)])
def test_agrees_with_reedsolo_within_the_distance(n, k):
    code, codec = ReedSolomon(n, k), peer(n, k)
    rng = np.random.default_rng(k)
    for _ in range(150):
        f = int(rng.integers(0, n - k + 1))
        e = int(rng.integers(0, (n - k - f) // 2 + 1))
        _, word = noisy_batch(code, 1, e, seed=int(rng.integers(1 << 30)))
        erased = rng.permutation(n)[:f]
        word = word[0]
        word[erased] = rng.integers(0, 256, f)
        theirs, _, _ = codec.decode(bytearray(word[::-1].tobytes()),
                                    erase_pos=[n - 1 - int(p) for p in erased])
        ours, ok = code.decode_classical(word, erasures=erased.tolist())
        assert ok and ours.tolist() == list(theirs)[::-1]


@pytest.mark.parametrize("n, k", [(5, 1), (6, 2), (8, 2), (7, 1)])
def test_brute_force_nearest_codeword_on_small_codes(n, k):
    """decoded exactly when a codeword lies within 2·errors + erasures ≤ n − k (errors counted
    outside the erased places), and then its message; otherwise the received message part."""
    code = ReedSolomon(n, k)
    every = code.encode(np.array(list(itertools.product(range(256), repeat=k)), dtype=np.uint8))
    rng = np.random.default_rng(n + 10 * k)
    count = 300
    words = every[rng.integers(0, len(every), count)]
    for w in words:  # mostly a few symbols changed, some words far off
        w[rng.permutation(n)[: rng.integers(0, n + 1)]] = rng.integers(0, 256)
    masks = rng.random((count, n)) < 0.25
    got, decoded = code.decode_classical(words, erasures=masks)
    for w, m, g, d in zip(words, masks, got, decoded):
        errors = ((every != w) & ~m).sum(axis=1)
        near = np.flatnonzero(2 * errors + m.sum() <= n - k)
        assert d == (len(near) == 1), (w, m)
        assert g.tolist() == (every[near[0], n - k:] if d else w[n - k:]).tolist()


def test_too_many_errors_or_erasures_are_not_decoded_and_keep_the_received_message():
    code = ReedSolomon(255, 223)
    messages, words = noisy_batch(code, 200, 17 + np.arange(200) % 40, seed=4)
    got, decoded = code.decode_classical(words)
    assert not decoded.any()
    np.testing.assert_array_equal(got, words[:, 32:])
    erased = np.zeros((200, 255), dtype=bool)
    erased[:, :33] = True  # more erasures than check symbols
    _, decoded = code.decode_classical(code.encode(messages) ^ erased.astype(np.uint8),
                                       erasures=erased)
    assert not decoded.any()


@pytest.mark.parametrize("n, k", [(15, 7), (31, 15), (63, 31), (255, 223)])
def test_with_errors_gives_reedsolos_errata_and_the_error_count(n, k):
    """reedsolo lists every erasure it was given among its errata; ours are the places the
    correction changed, so an erased symbol that was already right is not among them."""
    code, codec = ReedSolomon(n, k), peer(n, k)
    rng = np.random.default_rng(n + k)
    count = 120
    f = rng.integers(0, n - k + 1, count)
    e = rng.integers(0, (n - k - f) // 2 + 1)
    messages, words = noisy_batch(code, count, e, seed=k)
    erased = []
    for m, w, fi in zip(code.encode(messages), words, f):  # some errors, some right symbols
        changed = np.flatnonzero(m != w)
        pos = rng.permutation(np.setdiff1d(np.arange(n), changed))[: fi - fi // 2]
        erased.append(sorted(pos.tolist() + changed[: fi // 2].tolist()))
    found = code.decode_classical(words, erasures=erased, with_errors=True)
    assert found.decoded.all()
    np.testing.assert_array_equal(found.messages, messages)
    kept = [set(er) - set(p.tolist()) for er, p in zip(erased, found.errata_positions)]
    assert any(kept) and any(set(er) - k for er, k in zip(erased, kept))  # both kinds of erasure
    for i, (w, er) in enumerate(zip(words, erased)):
        _, _, theirs = codec.decode(bytearray(w[::-1].tobytes()), erase_pos=[n - 1 - p for p in er])
        theirs = {n - 1 - p for p in theirs}
        ours = found.errata_positions[i]
        fixed = code.encode(found.messages[i])
        assert ours.tolist() == sorted(p for p in theirs if fixed[p] != w[p])
        assert theirs == set(ours.tolist()) | set(er)
        assert found.error_count[i] == len(theirs - set(er))
        one = code.decode_classical(w, erasures=er, with_errors=True)
        assert one.decoded is True and one.error_count == found.error_count[i]
        assert one.messages.tolist() == messages[i].tolist()
        assert one.errata_positions.tolist() == ours.tolist()


def test_with_errors_marks_words_not_decoded_with_no_positions_and_a_count_of_minus_one():
    code = ReedSolomon(31, 11)
    errors = np.arange(40) % 14  # 11 to 13 errors are past the classical radius
    _, words = noisy_batch(code, 40, errors, seed=6)
    plain = code.decode_classical(words)
    found = code.decode_classical(words, with_errors=True)
    np.testing.assert_array_equal(found.messages, plain[0])
    np.testing.assert_array_equal(found.decoded, plain[1])
    assert found.decoded.tolist() == (errors <= 10).tolist()
    assert found.error_count.tolist() == np.where(errors <= 10, errors, -1).tolist()
    assert [len(p) for p in found.errata_positions] == np.where(errors <= 10, errors, 0).tolist()
    one = code.decode_classical(words[12], with_errors=True)
    assert (one.decoded, one.errata_positions.tolist(), one.error_count) == (False, [], -1)


@pytest.mark.parametrize("method", ["encode", "decode", "decode_classical", "decode_flat"])
def test_bytes_are_read_as_symbols_as_bytearray_is(method):
    code = ReedSolomon(15, 5)
    _, words = noisy_batch(code, 4, [0, 5, 6, 9], seed=7)
    rows = words[:, code.n - code.k:] if method == "encode" else words
    call = getattr(code, method)
    want_one, want_all = repr(call(bytearray(rows[1].tobytes()))), repr(call(rows))
    assert repr(call(rows[1].tobytes())) == want_one
    for batch in ([r.tobytes() for r in rows], tuple(r.tobytes() for r in rows)):
        assert repr(call(batch)) == want_all


def test_decode_does_not_show_an_erasures_parameter():
    assert "erasures" not in inspect.signature(ReedSolomon.decode).parameters
    signature = pydoc.plain(pydoc.render_doc(ReedSolomon.decode)).split("Each word's")[0]
    assert "with_codewords" in signature and "erasures" not in signature


# Beyond n − k erasures every word is as near one codeword as another: none is decoded, a
# codeword itself included. (15, 5): n − k = 10; D is a codeword of weight 11.
C = ReedSolomon(15, 5).encode([1, 2, 3, 4, 5])
D = ReedSolomon(15, 5).encode([0, 0, 0, 0, 1])
FIRST_TEN = np.arange(15) < 10
ALL = np.ones(15, dtype=bool)


@pytest.mark.parametrize("word, erased, decodes", [
    (C, FIRST_TEN, True),  # f = n − k exactly, no error
    (np.where(FIRST_TEN, 0, C).astype(np.uint8), FIRST_TEN, True),  # f = n − k, all changed
    (C, np.arange(15) < 11, False),  # f = n − k + 1, a codeword
    (C ^ D, D != 0, False),  # f = n − k + 1: C and C ^ D both fit the symbols left
    (C, ALL, False),  # f = n, a codeword
    (C ^ 7, ALL, False),  # f = n, no codeword
])
def test_more_erasures_than_check_symbols_are_never_decoded(word, erased, decodes):
    got, decoded = ReedSolomon(15, 5).decode_classical(word, erasures=erased)
    assert decoded == decodes
    assert got.tolist() == ([1, 2, 3, 4, 5] if decodes else word[10:].tolist())


# --- input ------------------------------------------------------------------------------------

BAD_WORDS = [
    (np.zeros(15, dtype=float), {}, TypeError, "words must be integer symbols, got an array of dtype float64"),
    (np.zeros(15, dtype=bool), {}, TypeError, "dtype bool"),
    (np.array([0] * 14 + [None]), {}, TypeError, "dtype object"),
    ([0] * 14, {}, ValueError, "a word has 15 symbols, got 14"),
    (np.zeros((2, 3, 15), dtype=np.uint8), {}, ValueError, r"got shape \(2, 3, 15\)"),
    ([[0] * 15] * 4 + [[0] * 17 + [300]], {}, ValueError, "word 4 has 18 symbols, a word has 15"),
    ("word 3", {}, TypeError, "dtype <U6"),
    (np.where(np.arange(75).reshape(5, 15) == 62, 300, 0), {}, ValueError,
     r"word 4, position 2: symbol 300 is not in 0\.\.255"),
    ([0] * 14 + [-1], {}, ValueError, r"word 0, position 14: symbol -1 is not in 0\.\.255"),
    ([0] * 15, {"erasures": [15]}, ValueError, r"word 0: erasure position 15 is not in 0\.\.14"),
    ([0] * 15, {"erasures": [3, 4, 3]}, ValueError, "word 0: erasure position 3 is given more than once"),
    ([0] * 15, {"erasures": [True] * 14}, ValueError, r"an erasure mask must have shape \(15,\), got \(14,\)"),
    ([[0] * 15] * 2, {"erasures": [[1]]}, ValueError, r"one list of erased positions per word \(2\), got 1"),
    ([[0] * 15] * 2, {"erasures": [[1], [2.5]]}, TypeError, "word 1: erasures must be a boolean mask"),
    ([0] * 15, {"threads": 0}, ValueError, "threads must be at least 1, got 0"),
    ([0] * 15, {"threads": 2**32}, ValueError, r"threads must be in 1\.\.4294967295, got 4294967296"),
    ([0] * 14 + [2**64], {}, ValueError,
     r"word 0, position 14: symbol 18446744073709551616 is not in 0\.\.255"),
    ([[0] * 15, [0] * 3 + [-2**70] + [0] * 11], {}, ValueError, "word 1, position 3: symbol -1180591"),
    ([[0] * 15, [0] * 3 + [1.5] + [0] * 11], {}, TypeError, "word 1, position 3: symbol 1.5 is not an integer"),
    ([0] * 7 + [2.0] + [0] * 7, {}, TypeError, "word 0, position 7: symbol 2.0 is not an integer"),
    ([0] * 14 + ["7"], {}, TypeError, "word 0, position 14: symbol '7' is not an integer"),
    ([[0] * 15, [0] * 14 + [None]], {}, TypeError, "word 1, position 14: symbol None is not an integer"),
    ([[0] * 15, b"\0" * 15, [0] * 2], {}, ValueError, "word 2 has 2 symbols, a word has 15"),
    ([[0] * 15, 7], {}, TypeError, "word 1 is 7, not a row of 15 symbols"),
    ([0] * 15, {"erasures": np.arange(15) % 2}, TypeError, r"looks like a mask: .*astype\(bool\)"),
    ([[0] * 15] * 3, {"erasures": np.eye(3, 15, dtype=np.uint8)}, TypeError, "looks like a mask"),
    ([[0] * 15] * 2, {"erasures": [[0] * 15, [1] * 15]}, TypeError, "looks like a mask"),
]


@pytest.mark.parametrize("words, kwargs, error, message", BAD_WORDS)
def test_bad_input_is_refused_before_any_work(words, kwargs, error, message):
    with pytest.raises(error, match=message):
        ReedSolomon(15, 5).decode_classical(words, **kwargs)


def test_decode_refuses_erasures_and_odd_targets():
    code = ReedSolomon(15, 5)
    with pytest.raises(TypeError, match="decode does not take erasures"):
        code.decode([0] * 15, erasures=[1])
    with pytest.raises(ValueError, match="t_target must fit in 32 bits, got 4294967296"):
        code.decode([0] * 15, 1 << 32)
    with pytest.raises(ValueError, match=r"message 0, position 1: symbol 256 is not in 0\.\.255"):
        code.encode([0, 256, 0, 0, 0])


def test_input_is_never_modified():
    code = ReedSolomon(31, 11)
    _, words = noisy_batch(code, 50, 12, seed=5)
    for arr in (words, words.astype(np.int64)):
        before = arr.copy()
        mask = np.zeros(arr.shape, dtype=bool)
        mask[:, :4] = True
        code.decode(arr)
        code.decode(arr, with_codewords=True)
        code.decode_classical(arr, erasures=mask)
        np.testing.assert_array_equal(arr, before)
        assert mask[:, :4].all() and not mask[:, 4:].any()


@pytest.mark.parametrize("call, error, message", [
    (lambda m: m.decode(15, 5, np.zeros((2, 15)), -1, 1, False), TypeError, "words must be a uint8 array"),
    (lambda m: m.decode(15, 5, np.zeros((2, 14), np.uint8), -1, 1, False), ValueError, r"shape \(count, 15\)"),
    (lambda m: m.decode(15, 5, np.zeros((4, 30), np.uint8)[:, ::2], -1, 1, False), ValueError, "C-contiguous"),
    (lambda m: m.encode(15, 15, np.zeros((1, 15), np.uint8), 1), ValueError, "need 1 <= k < n <= 255"),
    (lambda m: m.decode_classical(15, 5, np.zeros((2, 15), np.uint8), np.zeros((3, 15), np.uint8), 1),
     ValueError, "one row per word"),
    (lambda m: m.decode_classical(15, 5, np.zeros((2, 15), np.uint8), None, 0), ValueError, "threads"),
    (lambda m: m.tally(15, 5, np.zeros((3, 5), np.uint8), np.zeros((2, 15), np.uint8), None, -1, 1),
     ValueError, "messages must have one row per word"),
    (lambda m: m.tally(15, 5, np.zeros((2, 5), np.uint8), np.zeros((2, 15), np.uint8),
                       np.zeros((2, 15), bool), -1, 1), TypeError, "erased must be a uint8 array"),
])
def test_the_native_module_checks_its_buffers(call, error, message):
    from rsl import _native
    with pytest.raises(error, match=message):
        call(_native)


# wu_decode's list path and the complete one at the same radius.
@pytest.mark.parametrize("keywords", ["", "radius=25, "])
def test_ctrl_c_stops_a_long_batch(tmp_path, keywords):
    script = textwrap.dedent(f"""
        import sys, numpy as np, rsl
        code = rsl.ReedSolomon(71, 30)
        words = np.random.default_rng(0).integers(0, 256, (200000, 71), dtype=np.uint8)
        print("started", flush=True)
        try:
            code.decode(words, {keywords}threads=int(sys.argv[1]))
        except KeyboardInterrupt:
            print("interrupted", flush=True)
    """)
    for threads in ("1", "2"):
        out, status, _ = interrupt_batch(tmp_path, script, threads)
        assert out == "interrupted\n" and status == 0
    assert not (tmp_path / "debug.txt").exists()


# A word of (255, 40) at radius 153 interpolates at multiplicity 21 for seconds: Ctrl-C stops
# it inside the word, on the calling thread and on a helper alike (a word a thread, each begun
# when the batch is).
def test_ctrl_c_stops_a_costly_word_inside_it(tmp_path):
    script = textwrap.dedent("""
        import sys, numpy as np, rsl
        code = rsl.ReedSolomon(255, 40)
        threads = int(sys.argv[1])
        words = np.random.default_rng(1).integers(0, 256, (threads, 255), dtype=np.uint8)
        print("started", flush=True)
        try:
            code.decode(words, radius=153, threads=threads)
        except KeyboardInterrupt:
            print("interrupted", flush=True)
    """)
    for threads in ("1", "2"):
        out, status, seconds = interrupt_batch(tmp_path, script, threads)
        assert out == "interrupted\n" and status == 0
        assert seconds < 0.5


USES_THE_CODE_OBJECT = """\
import numpy as np
from numpy.typing import NDArray
from rsl import Candidates, ReedSolomon

code = ReedSolomon(31, 11)
n: int = code.n + code.k + code.classical_radius + code.list_radius
ok: bool = code.list_decodable
words: NDArray[np.uint8] = code.encode(np.zeros((4, 11), dtype=np.uint8), threads=2)
lists = code.decode(words, 12, threads=1)
full = code.decode(words[0], with_codewords=True)
msgs, decoded = code.decode_classical(words, erasures=[[0, 1]] * 4, threads=None)
one, flag = code.decode_classical([0] * 31, erasures=np.zeros(31, dtype=bool))
"""


def test_mypy_accepts_the_documented_calls_and_refuses_wrong_ones(tmp_path):
    wrong = ["code.decode(words, threads='2')", "code.n = 5", "code.decode(words, 1.5)"]
    (tmp_path / "use.py").write_text(USES_THE_CODE_OBJECT + "\n".join(wrong) + "\n")
    res = subprocess.run([sys.executable, "-m", "mypy", "--strict", "--no-incremental", "use.py"],
                         cwd=tmp_path, capture_output=True, text=True)
    first = USES_THE_CODE_OBJECT.count("\n") + 1
    errors = re.findall(r"^use.py:(\d+): error", res.stdout, re.M)
    assert sorted({int(e) for e in errors}) == [first, first + 1, first + 2], res.stdout


def test_the_private_dense_switch_decodes_the_same_lists():
    # The benchmarks compare the two ways of finding the nullspace through this switch; both
    # must give the lists rsl_engine gives.
    from rsl import _native

    rng = random.Random(5)
    words = np.array([rsl.add_errors(rsl.encode(31, 11, [rng.randrange(256) for _ in range(11)]),
                                     t, rng) for t in (11, 12, 13) for _ in range(10)],
                     dtype=np.uint8)
    code = rsl.ReedSolomon(31, 11)
    structured = code.decode(words, threads=2)
    _native._use_dense_interpolation(True)
    try:
        dense = code.decode(words, threads=2)
    finally:
        _native._use_dense_interpolation(False)
    assert [d.tolist() for d in dense] == [s.tolist() for s in structured]
    assert sum(len(s) for s in structured) >= 20  # 11 and 12 errors list-decode; 13 is past t


def test_decode_flat_is_decode_in_one_piece():
    rng = random.Random(8)
    code = rsl.ReedSolomon(15, 5)
    words = np.array([rsl.add_errors(rsl.encode(15, 5, [rng.randrange(256) for _ in range(5)]),
                                     t, rng) for t in (0, 5, 6, 7, 9) for _ in range(12)],
                     dtype=np.uint8)
    lists = code.decode(words, threads=2)
    sizes, cands = code.decode_flat(words, threads=2)
    assert sizes.tolist() == [len(c) for c in lists]
    assert cands.tolist() == [row for c in lists for row in c.tolist()]
    assert 0 in sizes and cands.shape[1] == 5  # words with nothing in their list are counted too
