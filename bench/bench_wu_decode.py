"""wu_decode from Python, per (255, 223) word with 16 random errors, beside reedsolo's decode;
and per word on the list-decoding path, beyond the classical radius, up to the largest
interpolation problems the decoder accepts ((71, 30): 1988 × 1995, (199, 130): 1990 × 1992).

Not part of the tests: run it as `python -m pytest bench/bench_wu_decode.py` (scripts/dev.sh
bench does). The words come from the package's encoder and error channel (rsl.noisy_word).
"""

import itertools
import random

import pytest
from reedsolo import RSCodec

from rsl import noisy_word
from rsl_engine import wu_decode

N, K, ERRORS = 255, 223, 16


@pytest.fixture(scope="module")
def words():
    rng = random.Random(2024)
    out = []
    for _ in range(64):
        out.append(noisy_word(N, K, ERRORS, rng))
    return out


@pytest.fixture(autouse=True)
def in_tmp_dir(tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)  # wu_decode appends to ./debug.txt


def test_wu_decode_255_223_16_errors(benchmark, words):
    benchmark.group = "decode one (255, 223) word with 16 errors"
    cycle = itertools.cycle(words)

    def one():
        msg, received = next(cycle)
        return wu_decode(N, K, received, 0) == [msg]

    assert all(wu_decode(N, K, received, 0) == [msg] for msg, received in words)
    assert benchmark(one)


def test_reedsolo_255_223_16_errors(benchmark, words):
    benchmark.group = "decode one (255, 223) word with 16 errors"
    codec = RSCodec(N - K, nsize=N)
    cycle = itertools.cycle([(msg, bytearray(reversed(r))) for msg, r in words])

    def one():
        msg, received = next(cycle)
        return list(reversed(codec.decode(received)[0])) == msg

    assert benchmark(one)


# (n, k, errors, words, rounds): the two largest cost seconds per word, so they run few rounds.
LIST_PATH = [(15, 5, 6, 32, 50), (31, 11, 12, 32, 20), (71, 30, 25, 2, 2), (199, 130, 38, 2, 2)]


@pytest.mark.parametrize("n, k, errors, count, rounds", LIST_PATH)
def test_wu_decode_list_path(benchmark, n, k, errors, count, rounds):
    benchmark.group = "decode one word beyond the classical radius (list path)"
    rng = random.Random(n * 1000 + k)
    cases = []
    for _ in range(count):
        cases.append(noisy_word(n, k, errors, rng))
    cycle = itertools.cycle(cases)

    def one():
        msg, received = next(cycle)
        return msg in wu_decode(n, k, received, -1)

    assert benchmark.pedantic(one, rounds=rounds, iterations=1, warmup_rounds=0)
