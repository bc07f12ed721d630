"""rsl.encode (the native encoder for one word) against reedsolo, and the error channel."""

import random

import numpy as np
import pytest
from reedsolo import RSCodec

from rsl import add_errors, encode, noisy_word
from rsl_engine import rs_syndromes, wu_decode

CODES = [(7, 3), (15, 5), (31, 11), (63, 31), (255, 223), (255, 254), (10, 9), (5, 1), (2, 1)]


@pytest.mark.parametrize("n, k", CODES)
def test_encode_matches_reedsolo(n, k):
    rng = random.Random(n * 256 + k)
    # reedsolo writes words highest power first: its codeword is ours reversed.
    peer = RSCodec(n - k, nsize=n, fcr=0, prim=0x11D, generator=2)
    for _ in range(5):
        msg = [rng.randrange(256) for _ in range(k)]
        word = encode(n, k, msg)
        assert word[n - k:] == msg
        assert rs_syndromes(n, k, word) == [0] * (n - k)
        assert word == list(reversed(peer.encode(bytearray(reversed(msg)))))


@pytest.mark.usefixtures("in_tmp_dir")
@pytest.mark.parametrize("n, k, t", [(15, 5, 5), (15, 5, 6), (31, 11, 12), (63, 31, 17)])
def test_the_decoder_returns_the_message_of_a_noisy_codeword(n, k, t):
    rng = random.Random(t)
    for _ in range(3):
        msg, received = noisy_word(n, k, t, rng)
        assert msg in wu_decode(n, k, received)


@pytest.mark.parametrize("t", [0, 1, 7, 15])
def test_the_channel_adds_exactly_t_nonzero_errors(t):
    word = encode(15, 5, [9, 8, 7, 6, 5])
    for seed in range(20):
        noisy = add_errors(word, t, random.Random(seed))
        assert sum(a != b for a, b in zip(word, noisy)) == t  # distinct positions, e ≠ 0
    assert add_errors(word, t, random.Random(3)) == add_errors(word, t, random.Random(3))
    assert word == encode(15, 5, [9, 8, 7, 6, 5])  # the input is not touched


@pytest.mark.parametrize(
    "call, message",
    [
        (lambda: encode(15, 5, [1, 2, 3]), r"the message has 3 symbols, the code takes k=5"),
        (lambda: encode(15, 5, [1, 2, 3, 4, 256]), r"message symbols are field elements 0\.\.255"),
        (lambda: encode(256, 5, [0] * 5), r"n must be in 2\.\.255, got 256"),
        (lambda: encode(5, 6, [0] * 6), r"k must be in 1\.\.n-1 = 1\.\.4 for n=5, got 6"),
        (lambda: encode(5, 0, []), r"k must be in 1\.\.n-1 = 1\.\.4 for n=5, got 0"),
        (lambda: add_errors([0] * 4, 5, random.Random(0)), r"cannot put 5 errors in a word of 4"),
        (lambda: add_errors([0] * 4, -1, random.Random(0)), r"cannot put -1 errors"),
    ],
)
def test_bad_codes_messages_and_error_counts_are_refused(call, message):
    with pytest.raises(ValueError, match=message):
        call()


@pytest.mark.parametrize(
    "call, message",
    [
        (lambda: encode(7, 3, [1.5, 2, 3]), r"msg\[0\] must be an integer, got float"),
        (lambda: encode(7, 3, np.array([1, 2, 3.5], np.float32)),
         r"msg\[0\] must be an integer, got float32"),
        (lambda: encode(7, 3, "abc"), r"msg must be a sequence of integers, got str"),
        (lambda: encode(7, 3, 5), r"msg must be a sequence of integers, got int"),
        (lambda: encode(7.0, 3, [1, 2, 3]), r"n must be an integer, got float"),
        (lambda: encode(7, "3", [1, 2, 3]), r"k must be an integer, got str"),
        (lambda: add_errors([0, 0.0, 0], 1, random.Random(0)), r"word\[1\] must be an integer"),
        (lambda: add_errors([0] * 4, 1.0, random.Random(0)), r"t must be an integer, got float"),
        (lambda: noisy_word(15, 5, 2.5, random.Random(0)), r"t must be an integer, got float"),
    ],
)
def test_non_integers_are_refused_with_the_argument_named(call, message):
    with pytest.raises(TypeError, match=message):
        call()


@pytest.mark.parametrize(
    "call, message",
    [
        (lambda: add_errors([0, 300, 0], 1, random.Random(0)),
         r"word symbols are field elements 0\.\.255, word\[1\] is 300"),
    ],
)
def test_symbols_outside_the_field_are_refused(call, message):
    with pytest.raises(ValueError, match=message):
        call()


@pytest.mark.parametrize(
    "msg",
    [
        np.array([1, 2, 3], np.uint8),
        (np.int64(1), np.uint16(2), 3),
        [True, 2, 3],  # a bool is an int, as rsl_engine takes it
        iter([1, 2, 3]),
    ],
)
def test_numpy_integers_bools_and_iterables_encode_like_ints(msg):
    assert encode(np.int32(7), np.int64(3), msg) == encode(7, 3, [1, 2, 3])
