"""The native soft channel (rsl._native.channel_frames and channel_values): its streams, the
laws of its hard decisions and reliabilities against theory and against the numpy reference,
and the simulator's numbers through it."""

import csv
import math
import os
import select
import signal
import subprocess
import sys
import time

import numpy as np
import pytest
from scipy import stats

from rsl import _native
from rsl.channels import symbol_error_probability, symbol_outcomes
from rsl.cli import main
from rsl.sim import Run, chunk_result, local_chunks, run_point
from rsl.sim.run import block_rng, channel_key
from rsl.sim.sources import code_of
from rsl.soft.channels import channel_snr, soft_frames

pytestmark = pytest.mark.usefixtures("in_tmp_dir")


def native(run, value, count, chunk=0, first=0, threads=1):
    """(messages, hard decisions, erasures, reliabilities of every frame) of the native
    channel."""
    code = code_of(run.n, run.k, run.code)
    snr, key = channel_snr(run, value, run.bits), channel_key(run, value)
    msgs, hard, erased = _native.channel_frames(run.channel, run.n, run.k, run.bits, snr, key,
                                                chunk, first, count, threads,
                                                run.erasure_threshold)
    hard ^= code.encode(msgs)
    frames = np.arange(first, first + count, dtype=np.int64)
    values = _native.channel_values(run.channel, run.n, run.bits, snr, key, chunk, frames, hard,
                                    threads)
    return msgs, hard, erased, values


def reference(run, value, count):
    code = code_of(run.n, run.k, run.code)
    msgs, hard, values, erased = soft_frames(code, run, value, count, block_rng(run, value, 0, 0))
    return msgs, hard, erased, values


def test_the_streams_are_numpys_philox():
    run = Run(15, 7, "awgn", seed=11, decoders="gmd")
    key = channel_key(run, 3.0)
    msgs, _, _ = _native.channel_frames("awgn", 15, 7, 8, 1.0, key, 2, 5, 1, 1)
    # numpy steps its counter before each block: this one's first block is (0, 5, 2, 0).
    philox = np.random.Philox(key=np.array(key, dtype=np.uint64),
                              counter=np.array([2**64 - 1, 4, 2, 0], dtype=np.uint64))
    assert msgs[0].tobytes() == philox.random_raw(1).astype("<u8").tobytes()[:7]


@pytest.mark.parametrize("channel, n, k, code", [("awgn", 255, 223, ""), ("fsk", 63, 12, "jt65")])
def test_a_frame_is_the_same_in_any_batch_on_any_threads(channel, n, k, code):
    run = Run(n, k, channel, code=code, decoders="gmd")
    whole = native(run, 2.0, 300, threads=1)
    part = native(run, 2.0, 100, first=150, threads=2)
    for a, b in zip(whole, part):
        assert (a is None and b is None) or np.array_equal(a[150:250], b)
    other_chunk = native(run, 2.0, 10, chunk=1)
    assert not np.array_equal(other_chunk[0], whole[0][:10])


@pytest.mark.parametrize("channel, tau", [("awgn", 0.0), ("awgn", 0.4), ("fsk", 0.0)])
def test_frames_encoded_natively_are_the_code_objects_codewords_plus_the_pattern(channel, tau):
    run = Run(255, 223, channel, decoders="gmd", erasure_threshold=tau)
    args = (channel, 255, 223, 8, channel_snr(run, 3.0, 8), channel_key(run, 3.0), 0, 0, 50, 2,
            tau)
    msgs, pattern, erased = _native.channel_frames(*args)
    same, received, erased_too = _native.channel_frames(*args, encode=True)
    assert np.array_equal(same, msgs) and pattern.any()
    assert np.array_equal(received, code_of(255, 223).encode(msgs) ^ pattern)
    assert (erased is None and erased_too is None) or np.array_equal(erased, erased_too)


def test_the_reliabilities_of_a_frame_do_not_depend_on_which_frames_are_asked():
    run = Run(31, 15, "awgn", decoders="gmd")
    msgs, hard, _, values = native(run, 1.0, 40)
    snr, key = channel_snr(run, 1.0, 8), channel_key(run, 1.0)
    some = np.array([37, 3, 3], dtype=np.int64)
    again = _native.channel_values("awgn", 31, 8, snr, key, 0, some, hard[some], 2)
    assert np.array_equal(again, values[some])


@pytest.mark.parametrize("channel, value", [("awgn", 3.0), ("awgn", 6.0), ("fsk", 1.0),
                                            ("fsk", 4.0)])
def test_hard_decisions_err_as_the_channel_says_and_agree_with_the_reliabilities(
        channel, value):
    run = Run(31, 11, channel, decoders="classical,gmd")
    msgs, hard, _, values = native(run, value, 600)  # 18 600 symbols
    wrong = np.count_nonzero(hard != code_of(31, 11).encode(msgs))
    trials, p = hard.size, symbol_error_probability(run, value)
    assert abs(wrong - trials * p) < 5 * math.sqrt(trials * p * (1 - p)) + 1, (wrong, trials * p)
    if channel == "awgn":
        bits = np.unpackbits(hard[..., None], axis=-1, bitorder="little")
        assert np.array_equal(bits == 1, values < 0)
    else:
        assert np.array_equal(np.argmax(values, axis=-1), hard)
        assert np.array_equal(values.max(axis=-1), np.ones(hard.shape))


@pytest.mark.parametrize("impl", ["native", "numpy"])
@pytest.mark.parametrize("ebn0", [0.0, 4.0])
def test_bit_llrs_have_the_mean_and_variance_of_theory(impl, ebn0):
    # Seen from the bit sent, L = 2y/σ² is N(2/σ², 4/σ²) = N(4·snr, 8·snr).
    run = Run(31, 15, "awgn", decoders="gmd")
    msgs, _, _, llr = (native if impl == "native" else reference)(run, ebn0, 400)
    sent = np.unpackbits(code_of(31, 15).encode(msgs)[..., None], axis=-1, bitorder="little")
    seen = np.where(sent == 1, -llr, llr).ravel()  # 99 200 bits
    snr = channel_snr(run, ebn0, 8)
    mean, var, count = 4 * snr, 8 * snr, seen.size
    assert abs(seen.mean() - mean) < 5 * math.sqrt(var / count), (seen.mean(), mean)
    assert abs(seen.var() - var) < 5 * var * math.sqrt(2 / count), (seen.var(), var)
    # The tails too: the flip rate is Q(1/σ); and the whole shape is the normal's.
    flips, pb = np.count_nonzero(seen < 0), 0.5 * math.erfc(math.sqrt(snr))
    assert abs(flips - count * pb) < 5 * math.sqrt(count * pb) + 1
    assert stats.kstest((seen - mean) / math.sqrt(var), "norm").pvalue > 1e-4


def test_fsk_likelihoods_match_the_numpy_reference_in_law():
    run = Run(63, 12, "fsk", code="jt65", decoders="gmd")
    stats = []
    for draw in (native, reference):
        msgs, _, _, probs = draw(run, 3.0, 300)
        sent = code_of(63, 12, "jt65").encode(msgs).astype(np.intp)[..., None]
        of_sent = np.log(np.take_along_axis(probs, sent, -1)).ravel()  # 0 where it is strongest
        noise = np.log(probs).mean(axis=-1).ravel()
        stats.append([(x.mean(), x.var() / x.size) for x in (of_sent, noise)])
    for (mean_a, var_a), (mean_b, var_b) in zip(*stats):
        assert abs(mean_a - mean_b) < 5 * math.sqrt(var_a + var_b), (mean_a, mean_b)


def test_erasures_come_as_often_as_the_channel_says():
    run = Run(31, 15, "awgn", erasure_threshold=0.3, decoders="classical,gmd")
    _, _, erased, _ = native(run, 3.0, 600)
    trials, p = erased.size, symbol_outcomes(run, 3.0)[1]
    assert 0.2 < p < 0.8
    assert abs(erased.sum() - trials * p) < 5 * math.sqrt(trials * p * (1 - p))


@pytest.mark.parametrize("channel, value", [("awgn", 2.5), ("fsk", 1.0)])
def test_native_points_are_the_same_on_one_thread_or_two(channel, value):
    run = Run(15, 7, channel, seed=5, decoders="classical,list,gmd,chase:3", max_errors=30,
              max_frames=3000, chunk=512)
    one = run_point(run, value, local_chunks(1)).counts()
    assert run_point(run, value, local_chunks(2)).counts() == one
    assert one.classical_errors >= 30 and len(one.soft) == 2


@pytest.mark.parametrize("channel, value", [("awgn", 3.0), ("fsk", 1.5)])
def test_soft_decoders_count_as_decode_soft_answers_on_every_frame(channel, value):
    run = Run(15, 7, channel, seed=9, decoders="classical,gmd,chase:3")
    got = chunk_result(run, value, 0, 64).counts
    msgs, _, _, values = native(run, value, 64)
    soft = {"llr" if channel == "awgn" else "probs": values}
    code = code_of(15, 7)
    for (errors, symbols, bits, _), (method, params) in zip(got.soft, [("gmd", {}),
                                                                       ("chase", {"eta": 3})]):
        decoded, ok = code.decode_soft(method=method, **soft, **params)
        bad = ~ok | (decoded != msgs).any(axis=1)
        diff = decoded ^ msgs
        assert errors == bad.sum() > 0
        assert symbols == np.count_nonzero(diff[bad])
        assert bits == np.bitwise_count(diff[bad]).sum()


@pytest.mark.parametrize("channel, ebn0", [("awgn", 4.5), ("fsk", 3.0)])
def test_every_decoders_fer_is_the_numpy_references_within_its_interval(channel, ebn0):
    def fers(impl):
        run = Run(31, 21, channel, seed=1, decoders="classical,gmd,chase:2", max_errors=10**6,
                  max_frames=3000, channel_impl=impl)
        point = run_point(run, ebn0)
        return [point.classical_errors] + [errors for errors, *_ in point.soft], point.frames

    (native_errors, frames), (numpy_errors, _) = fers("native"), fers("numpy")
    for a, b in zip(native_errors, numpy_errors):
        p = (a + b) / (2 * frames)
        assert 0.02 < p < 0.6, p
        assert abs(a - b) < 4 * math.sqrt(2 * frames * p * (1 - p)), (a, b)


@pytest.mark.parametrize("impl, column", [("native", None), ("numpy", "numpy")])
def test_the_points_file_names_the_numpy_channel_alone(in_tmp_dir, impl, column):
    argv = ["simulate", "-n", "15", "-k", "7", "--ebn0", "3", "--decoders", "classical,gmd",
            "--max-frames", "300", "--channel-impl", impl, "--out", "run.csv", "--no-progress"]
    assert main(argv) == 0
    text = (in_tmp_dir / "run.csv").read_text()
    (row,) = csv.DictReader(text.splitlines())
    assert row.get("channel_impl") == column
    assert main([*argv, "--resume"]) == 0  # the point is kept, not run again
    assert (in_tmp_dir / "run.csv").read_text() == text


@pytest.mark.parametrize("threads", ["1", "2"])
def test_ctrl_c_stops_a_native_soft_run_within_a_chunk(threads):
    # Every frame fails at 3 dB: each chunk draws every frame's LLRs and runs Chase on them.
    argv = [sys.executable, "-m", "rsl", "simulate", "-n", "255", "-k", "239", "--ebn0", "3",
            "--decoders", "classical,chase:2", "--max-errors", str(10**9), "--max-frames",
            str(10**9), "--threads", threads, "--no-progress"]
    env = {**os.environ, "PYTHONUNBUFFERED": "1"}
    with subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                          env=env) as proc:
        try:
            ready, _, _ = select.select([proc.stdout], [], [], 120)
            assert ready and proc.stdout.readline().startswith("RS(255, 239)")
            time.sleep(1.0)
            sent = time.perf_counter()
            proc.send_signal(signal.SIGINT)
            _, err = proc.communicate(timeout=60)
            after_signal = time.perf_counter() - sent
        finally:
            proc.kill()
    assert proc.returncode == 130, err
    assert err == "rsl simulate: interrupted; 0 points finished\n"
    assert after_signal < 5, after_signal


@pytest.mark.parametrize("call, message", [
    (lambda: _native.channel_frames("bsc", 15, 7, 8, 1.0, (0, 0), 0, 0, 4, 1),
     "channel must be 'awgn' or 'fsk', got 'bsc'"),
    (lambda: _native.channel_frames("awgn", 15, 7, 9, 1.0, (0, 0), 0, 0, 4, 1),
     r"m must be in 3\.\.8, got 9"),
    (lambda: _native.channel_frames("awgn", 16, 7, 4, 1.0, (0, 0), 0, 0, 4, 1),
     r"n must be in 2\.\.2\^m - 1 = 15, got 16"),
    (lambda: _native.channel_frames("awgn", 15, 15, 8, 1.0, (0, 0), 0, 0, 4, 1),
     r"k must be in 1\.\.14, got 15"),
    (lambda: _native.channel_frames("fsk", 15, 7, 8, float("nan"), (0, 0), 0, 0, 4, 1),
     "snr must be a finite ratio above 0, got nan"),
    (lambda: _native.channel_frames("awgn", 15, 7, 8, 1.0, (0, 0), 0, 0, -1, 1),
     r"count must be in 0\.\.2\^32, got -1"),
    (lambda: _native.channel_frames("awgn", 15, 7, 8, 1.0, (0, 0), 0, 0, 4, 1, -0.5),
     "tau must be a finite number >= 0"),
    (lambda: _native.channel_frames("awgn", 15, 7, 8, 1.0, (0, 0), 0, 0, 4, 0),
     "threads must be at least 1"),
    (lambda: _native.channel_frames("fsk", 15, 7, 4, 1.0, (0, 0), 0, 0, 4, 1, encode=True),
     r"encode is rsl_engine's own code, over GF\(2\^8\): m must be 8, got 4"),
    (lambda: _native.channel_values("fsk", 15, 4, 1.0, (0, 0), 0, np.zeros(2, np.int64),
                                    np.full((2, 15), 16, np.uint8), 1),
     r"hard must hold symbols below 2\^4, got 16 at row 0, column 0"),
    (lambda: _native.channel_values("awgn", 15, 8, 1.0, (0, 0), 0, np.zeros(2, np.int64),
                                    np.zeros((3, 15), np.uint8), 1),
     r"hard must have shape \(len\(frames\), n\) = \(2, 15\)"),
    (lambda: _native.channel_values("awgn", 15, 8, 1.0, (0, 0), 0, np.array([-1]),
                                    np.zeros((1, 15), np.uint8), 1),
     "frames must be >= 0, got -1 at 0"),
    (lambda: Run(15, 7, "awgn", decoders="gmd", channel_impl="mkl"),
     "channel_impl must be one of native, numpy, got 'mkl'"),
])
def test_bad_channel_arguments_are_refused(call, message):
    with pytest.raises(ValueError, match=message):
        call()
