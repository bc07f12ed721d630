"""ReedSolomon.decode(words, radius=r): every codeword within r of each word, nearest first, none
left out, where wu_decode's list (decode without radius) can miss some."""

import itertools
import re
import subprocess
import sys

import numpy as np
import pytest

from rsl import Candidates, ReedSolomon

pytestmark = pytest.mark.usefixtures("in_tmp_dir")


def distances(code, messages, word):
    return np.count_nonzero(code.encode(messages) != np.asarray(word, np.uint8), axis=1)


def check_listed(code, word, messages, r):
    """Every listed message is a codeword within r, nearest first (then by bytes), each once."""
    d = distances(code, messages, word)
    assert (d <= r).all()
    keys = [(int(di), *m.tolist()) for di, m in zip(d, messages)]
    assert keys == sorted(set(keys))


def words_between(code, r, count, rng):
    """count words, each within r of two codewords (c_a, c_b at distance <= 2r): the words and
    both messages. c_b agrees with c_a on n − d chosen positions; the word takes c_b's symbols
    on part of where they differ and, where room is left, noise where they agree."""
    n, k = code.n, code.k
    out = []
    while len(out) < count:
        a = rng.integers(0, 256, k, dtype=np.uint8)
        ca = code.encode(a)
        d = int(rng.integers(n - k + 1, min(2 * r, n) + 1))
        free = rng.permutation(n)[:d]
        w = ca.copy()
        w[free] = rng.integers(0, 256, d, dtype=np.uint8)
        b, ok = code.decode_classical(w, erasures=rng.permutation(free)[:n - k].tolist())
        cb = code.encode(b)
        diff = np.flatnonzero(ca != cb)
        if not ok or len(diff) == 0 or len(diff) > 2 * r:
            continue
        # The middle of what keeps both within r: the hardest words, as far from both as can be.
        ea = (len(diff) + int(rng.integers(0, 2))) // 2
        ea = min(max(ea, len(diff) - r), r)
        word = ca.copy()
        take = rng.permutation(diff)[:ea]
        word[take] = cb[take]
        same = np.flatnonzero(ca == cb)
        z = int(rng.integers(0, r - max(ea, len(diff) - ea) + 1))
        noise = rng.permutation(same)[:z]
        word[noise] ^= rng.integers(1, 256, len(noise), dtype=np.uint8)
        out.append((word, a, b))
    return out


# --- the reported words ----------------------------------------------------------------------

REPORTED = [
    # (15, 3), 7 errors: wu_decode's list is empty.
    (15, 3, 7, [247, 4, 201, 15, 81, 250, 48, 238, 51, 132, 100, 15, 217, 170, 78],
     [[66, 170, 31]]),
    # Within 6 of two codewords; wu_decode lists only the first.
    (15, 5, 6, [70, 18, 212, 95, 91, 24, 101, 80, 157, 200, 55, 7, 151, 103, 22],
     [[55, 7, 151, 55, 95], [149, 7, 197, 103, 106]]),
    # Within 12 of two codewords; wu_decode lists only the second.
    (31, 11, 12, [60, 52, 221, 203, 98, 19, 230, 126, 44, 8, 240, 120, 195, 136, 92, 120, 39, 14,
                  243, 64, 35, 126, 76, 221, 26, 130, 131, 246, 129, 239, 54],
     [[35, 126, 76, 221, 26, 130, 169, 74, 221, 191, 54],
      [35, 59, 151, 135, 252, 152, 131, 246, 129, 239, 244]]),
]


@pytest.mark.parametrize("n, k, r, word, expected", REPORTED)
def test_the_reported_words_list_every_codeword_they_are_near(n, k, r, word, expected):
    code = ReedSolomon(n, k)
    found = code.decode(word, radius=r)
    check_listed(code, word, found, r)
    for m in expected:
        assert m in found.tolist()
    assert not all(m in code.decode(word, -1).tolist() for m in expected)  # the fault, still there


# (71, 30): the two-codeword words are 21–25 from both codewords, mostly 23–25 (radius 25).
BETWEEN = [(15, 3, 40), (15, 5, 40), (31, 11, 40), (31, 15, 40), (63, 31, 30), (71, 30, 30),
           (199, 130, 12)]


@pytest.mark.parametrize("n, k, count", BETWEEN)
def test_words_within_the_radius_of_two_codewords_list_both(n, k, count):
    code = ReedSolomon(n, k)
    r = code.list_radius
    cases = words_between(code, r, count, np.random.default_rng(n * 1000 + k))
    lists = code.decode(np.array([w for w, _, _ in cases]), radius=r, threads=2)
    for (word, a, b), found in zip(cases, lists, strict=True):
        check_listed(code, word, found, r)
        assert a.tolist() in found.tolist() and b.tolist() in found.tolist()


def words_near_one(code, r, e, count, rng):
    """count words e <= (n − k)/2 from a codeword c_a (its classical candidate) and within r of
    another, c_b, n − k + 1 from c_a: the word takes c_b's symbols on e of the positions where
    they differ. Berlekamp–Massey's Λ is then c_a's error locator, vanishing at e positions."""
    n, k = code.n, code.k
    out = []
    while len(out) < count:
        a = rng.integers(0, 256, k, dtype=np.uint8)
        ca = code.encode(a)
        free = rng.permutation(n)[:n - k + 1]
        w = ca.copy()
        w[free[-1]] ^= rng.integers(1, 256, dtype=np.uint8)
        b, ok = code.decode_classical(w, erasures=free[:-1].tolist())
        cb = code.encode(b)
        diff = np.flatnonzero(ca != cb)
        assert ok and len(diff) == n - k + 1
        word = ca.copy()
        take = rng.permutation(diff)[:e]
        word[take] = cb[take]
        assert len(diff) - e <= r
        out.append((word, a, b))
    return out


# A word within the classical radius of one codeword and within r of another: the interpolation
# takes the parameters made for the points where Λ vanishes (y = 0), far fewer monomials than a
# full-rank system needs. The nearest and the farthest such words of each code.
NEAR_ONE = [(15, 5, 7, 4), (15, 5, 7, 5), (31, 11, 13, 8), (31, 11, 13, 10), (71, 30, 25, 17),
            (71, 30, 25, 20), (255, 127, 74, 55), (255, 127, 74, 60), (255, 127, 74, 64),
            (255, 64, 121, 71), (255, 64, 121, 95)]


@pytest.mark.parametrize("n, k, r, e", NEAR_ONE)
def test_a_word_near_its_classical_candidate_lists_the_codeword_at_the_radius(n, k, r, e):
    code = ReedSolomon(n, k)
    cases = words_near_one(code, r, e, 3, np.random.default_rng(n * 100 + e))
    lists = code.decode(np.array([w for w, _, _ in cases]), radius=r, threads=2)
    for (word, a, b), found in zip(cases, lists, strict=True):
        check_listed(code, word, found, r)
        assert found[0].tolist() == a.tolist() and b.tolist() in found.tolist()
        if n <= 15:
            assert [(int(d), *m.tolist()) for d, m in
                    zip(distances(code, found, word), found)] == every_codeword_within(code, word, r)


# --- against a search of the whole code ------------------------------------------------------

def every_codeword_within(code, word, r):
    """The messages of every codeword within r of word, found without the list decoder: all
    messages for k <= 2; else the codeword through each k positions of the word (one that is
    within r < n − k + 1 agrees with it on at least k), by erasing the other n − k."""
    n, k = code.n, code.k
    if k <= 2:
        messages = np.array(list(itertools.product(range(256), repeat=k)), np.uint8)
    else:
        subsets = list(itertools.combinations(range(n), k))
        mask = np.ones((len(subsets), n), bool)
        for row, s in zip(mask, subsets):
            row[list(s)] = False
        messages, ok = code.decode_classical(np.tile(word, (len(subsets), 1)), erasures=mask)
        assert ok.all()
        messages = np.unique(messages, axis=0)
    d = distances(code, messages, word)
    keep = np.flatnonzero(d <= r)
    return sorted((int(d[i]), *messages[i].tolist()) for i in keep)


def mixed_words(code, count, rng):
    """Words that take each symbol from one of three codewords, some symbols then changed: near
    several codewords at once."""
    n = code.n
    cws = code.encode(rng.integers(0, 256, (count, 3, code.k), dtype=np.uint8).reshape(-1, code.k))
    cws = cws.reshape(count, 3, n)
    words = cws[np.arange(count)[:, None], rng.integers(0, 3, (count, n)), np.arange(n)]
    noisy = rng.random((count, n)) < rng.random((count, 1)) * 0.3
    words[noisy] = rng.integers(0, 256, int(noisy.sum()), dtype=np.uint8)
    return words


@pytest.mark.parametrize("n, k, count", [
    (7, 2, 60), (8, 2, 60), (10, 2, 60), (15, 2, 40), (15, 1, 40), (31, 1, 20),
    (10, 3, 40), (15, 3, 40), (15, 5, 30),
])
def test_small_codes_list_what_a_search_of_the_code_finds(n, k, count):
    code = ReedSolomon(n, k)
    rng = np.random.default_rng(n * 100 + k)
    between = [w for w, _, _ in words_between(code, code.max_radius, count // 2, rng)]
    words = np.concatenate([between, mixed_words(code, count - count // 2, rng)])
    truth = [every_codeword_within(code, w, code.max_radius) for w in words]
    assert any(len(t) > 1 for t in truth)
    for r in range(code.max_radius + 1):
        try:
            lists = code.decode(words, radius=r, threads=2)
        except ValueError as e:  # parameters exist, but past what the decoder takes
            assert r > code.list_radius and f"radius {r} for n={n}, k={k} " in str(e)
            continue
        for word, found, near in zip(words, lists, truth, strict=True):
            d = distances(code, found, word)
            assert [(int(di), *m.tolist()) for di, m in zip(d, found)] == \
                [t for t in near if t[0] <= r]
            # where wu_decode's list reaches every one of them, the two lists are the same set
            if r == code.list_radius:
                wu = {tuple(m) for m in code.decode(word, -1).tolist()
                      if distances(code, [m], word)[0] <= r}
                assert wu <= {tuple(m) for m in found.tolist()}


@pytest.mark.parametrize("n, k", [(15, 5), (31, 11), (63, 31), (71, 30), (199, 130)])
def test_wu_decodes_candidates_within_the_radius_are_all_listed(n, k):
    code = ReedSolomon(n, k)
    r = code.list_radius
    rng = np.random.default_rng(k)
    sent = rng.integers(0, 256, (24, k), dtype=np.uint8)
    words = code.encode(sent)
    for i, e in enumerate(np.arange(24) % (r + 1)):
        words[i, rng.permutation(n)[:e]] ^= rng.integers(1, 256, e, dtype=np.uint8)
    for word, m, wu, found in zip(words, sent, code.decode(words, -1, threads=2),
                                  code.decode(words, radius=r, threads=2), strict=True):
        check_listed(code, word, found, r)
        within = {tuple(c) for c, d in zip(wu.tolist(), distances(code, wu, word)) if d <= r}
        assert within <= {tuple(c) for c in found.tolist()}
        assert m.tolist() in found.tolist()


# Long codes from past the classical radius to their default radius, which the fixed system
# limits used to stop short of ((255, 127) at 72, (255, 64) at 120, (255, 191) at 33).
LONG = [(255, 191, [33, 34]), (255, 127, [66, 72, 74]), (255, 64, [100, 121, 124])]


@pytest.mark.parametrize("n, k, radii", LONG)
def test_long_codes_list_the_sent_message_up_to_their_list_radius(n, k, radii):
    code = ReedSolomon(n, k)
    assert radii[-1] == code.list_radius
    rng = np.random.default_rng(n + k)
    for r in radii:
        sent = rng.integers(0, 256, (3, k), dtype=np.uint8)
        words = code.encode(sent)
        for w in words:
            w[rng.permutation(n)[:r]] ^= rng.integers(1, 256, r, dtype=np.uint8)
        lists = code.decode(words, radius=r, threads=2)
        if r == code.list_radius:
            assert [a.tolist() for a in code.decode(words, threads=2)] == \
                [a.tolist() for a in lists]
        for word, m, found in zip(words, sent, lists, strict=True):
            check_listed(code, word, found, r)
            assert m.tolist() in found.tolist()


@pytest.mark.parametrize("n, k", [(15, 5), (31, 11), (255, 223)])
def test_a_radius_up_to_the_classical_one_is_classical_decoding(n, k):
    code = ReedSolomon(n, k)
    rng = np.random.default_rng(n)
    words = code.encode(rng.integers(0, 256, (40, k), dtype=np.uint8))
    for i, e in enumerate(np.arange(40) % (code.classical_radius + 3)):
        words[i, rng.permutation(n)[:e]] ^= rng.integers(1, 256, e, dtype=np.uint8)
    messages, decoded = code.decode_classical(words)
    for r in (0, 1, code.classical_radius):
        for word, m, ok, found in zip(words, messages, decoded, code.decode(words, radius=r)):
            near = ok and distances(code, [m], word)[0] <= r
            assert found.tolist() == ([m.tolist()] if near else [])


# --- the interface ---------------------------------------------------------------------------

def test_one_word_a_batch_codewords_and_the_flat_form_give_the_same_lists(in_tmp_dir):
    code = ReedSolomon(15, 5)
    words = mixed_words(code, 30, np.random.default_rng(1))
    lists = code.decode(words, radius=7, threads=1)
    assert [a.tolist() for a in code.decode(words, radius=7, threads=2)] == \
        [a.tolist() for a in lists]
    assert code.decode(words[3], radius=7).tolist() == lists[3].tolist()
    full = code.decode(words, radius=7, with_codewords=True)
    for word, found, cands in zip(words, lists, full, strict=True):
        assert isinstance(cands, Candidates)
        assert cands.messages.tolist() == found.tolist()
        assert cands.codewords.tolist() == code.encode(found).tolist()
        assert [p.tolist() for p in cands.error_positions] == \
            [np.flatnonzero(c != word).tolist() for c in cands.codewords]
    sizes, flat = code.decode_flat(words, radius=7)
    assert sizes.tolist() == [len(a) for a in lists]
    assert flat.tolist() == [m for a in lists for m in a.tolist()]
    assert code.decode(words[:0], radius=7) == []
    assert code.decode(words[:0], radius=7, with_codewords=True) == []
    assert not (in_tmp_dir / "debug.txt").exists()


# Radii up to max_radius that the decoder refuses, each by what its parameters would ask: seconds
# a word past the limit, at a multiplicity past the cap.
REFUSED = [
    (255, 64, 128, r"would cost about [\d.e+]+ s a word, .* root search steps \(m=1\d\d, "
                   r"Ly=\d+, LQ=\d+, basis degrees \d+, \d+\), past the decoder's limits of 5 s"),
    (255, 2, 239, r"needs a multiplicity past 512, at least [\d.e+]+ s a word"),
]


@pytest.mark.parametrize("n, k, r, message", REFUSED)
def test_a_radius_past_what_the_decoder_takes_is_refused_with_its_cost(n, k, r, message):
    # rsl_engine loaded in the same process once turned every length error of rsl._native
    # into its own "vector too long".
    import rsl_engine  # noqa: F401
    code = ReedSolomon(n, k)
    assert r <= code.max_radius
    with pytest.raises(ValueError, match=rf"radius {r} for n={n}, k={k} {message}"):
        code.decode_flat(np.zeros((1, n), np.uint8), radius=r)


# Past the list radius up to max_radius: (255, 127)'s is 75, about a second a word; the root
# search's work bound of a bare root finder refused these radii once. (31, 1) has 256
# codewords, and its list at max_radius is each word's whole ball.
@pytest.mark.parametrize("n, k, r", [(255, 127, 75), (255, 64, 126), (31, 1, 30)])
def test_radii_past_the_budget_list_a_word_with_that_many_errors(n, k, r):
    code = ReedSolomon(n, k)
    assert code.list_radius < r <= code.max_radius
    rng = np.random.default_rng(r)
    sent = rng.integers(0, 256, (2, k), dtype=np.uint8)
    words = code.encode(sent)
    for w in words:
        w[rng.permutation(n)[:r]] ^= rng.integers(1, 256, r, dtype=np.uint8)
    for word, m, found in zip(words, sent, code.decode(words, radius=r, threads=2), strict=True):
        check_listed(code, word, found, r)
        assert m.tolist() in found.tolist()
        if k == 1:
            every = np.arange(256, dtype=np.uint8)[:, None]
            ball = every[distances(code, every, word) <= r]
            assert sorted(found.tolist()) == ball.tolist()


@pytest.mark.parametrize("kwargs, error, message", [
    ({"radius": -1}, ValueError, r"radius must be in 0\.\.7 \(max_radius\) for n=15, k=5, got -1"),
    ({"radius": 8}, ValueError, r"radius must be in 0\.\.7 \(max_radius\).*got 8"),
    ({"radius": 2**40}, ValueError, "radius must be in 0..7"),
    ({"radius": 6, "t_target": 6}, ValueError, "give t_target or radius, not both"),
    ({"radius": 6.0}, TypeError, "radius must be an integer, got float"),
])
@pytest.mark.parametrize("method", ["decode", "decode_flat"])
def test_bad_radius_is_refused(method, kwargs, error, message):
    code = ReedSolomon(15, 5)
    with pytest.raises(error, match=message):
        getattr(code, method)(np.zeros((2, 15), np.uint8), **kwargs)


@pytest.mark.parametrize("n, k, max_radius", [
    (15, 5, 7), (31, 11, 13), (71, 30, 25), (255, 223, 17), (255, 127, 75), (7, 6, 1),
    (255, 64, 128), (255, 191, 34),
])
def test_max_radius(n, k, max_radius):
    code = ReedSolomon(n, k)
    assert code.max_radius == max_radius
    assert code.max_radius >= code.classical_radius


TYPED = """\
import numpy as np
from numpy.typing import NDArray
from rsl import ReedSolomon

code = ReedSolomon(31, 11)
batch: NDArray[np.uint8] = np.zeros((4, 31), dtype=np.uint8)
word = code.encode([0] * 11)
reveal_type(code.decode(word, radius=12))
reveal_type(code.decode(batch, radius=12))
reveal_type(code.decode(word, radius=12, with_codewords=True))
reveal_type(code.decode_flat(batch, radius=12))
reveal_type(code.max_radius)
code.decode(word, radius="12")
"""


def test_radius_keeps_the_result_types_of_one_word_and_a_batch(tmp_path):
    (tmp_path / "use.py").write_text(TYPED)
    res = subprocess.run([sys.executable, "-m", "mypy", "--strict", "--no-incremental", "use.py"],
                         cwd=tmp_path, capture_output=True, text=True)
    revealed = re.findall(r'note: Revealed type is "(.*)"$', res.stdout, re.M)
    assert revealed[0].startswith("numpy.ndarray[tuple[int, int]")
    assert revealed[1].startswith("list[numpy.ndarray[tuple[int, int]")
    assert "Candidates" in revealed[2] and "list" not in revealed[2]
    assert revealed[3].startswith("tuple[numpy.ndarray")
    assert revealed[4] in ("int", "builtins.int")
    errors = [line for line in res.stdout.splitlines() if ": error:" in line]
    assert len(errors) == 1 and "use.py:13:" in errors[0] and '"str"' in errors[0], res.stdout
