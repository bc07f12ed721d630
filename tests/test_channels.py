"""The frame channels: the same frames on every CPU and numpy build, any channel point."""

import hashlib
import resource
import subprocess
import sys

import numpy as np
import pytest

import rsl
from rsl.channels import corrupt, frames, symbol_outcomes
from rsl.cli import main
from rsl.sim import Counts, Run, chunk_rng, local_chunks, run_point

pytestmark = pytest.mark.usefixtures("in_tmp_dir")

POINTS = [
    (Run(15, 3, "exact", seed=1), 7),
    (Run(255, 131, "exact", seed=1), 100),
    (Run(31, 11, "qsc", seed=2), 0.33),
    (Run(63, 31, "awgn", seed=3, erasure_threshold=0.3), 5.0),
]


def digest(run, value):
    """What a chunk of frames and the channel's outcome probabilities come to, as one hash."""
    msgs, received, erased = frames(rsl.ReedSolomon(run.n, run.k), run, value, 500,
                                    chunk_rng(run, value, 0))
    h = hashlib.sha256(received.tobytes() + msgs.tobytes())
    h.update(b"-" if erased is None else erased.tobytes())
    h.update(repr(symbol_outcomes(run, value)).encode())
    return h.hexdigest()


def other_half_order(select):
    """numpy's (arg)partition with each side of kth in reverse: as valid a result as its own,
    and what another SIMD kernel may well return."""

    def reordered(a, kth, axis=-1, **kwargs):
        out = np.moveaxis(select(a, kth, axis=axis, **kwargs), axis, -1)
        out = np.concatenate([out[..., :kth][..., ::-1], out[..., kth:kth + 1],
                              out[..., kth + 1:][..., ::-1]], axis=-1)
        return np.moveaxis(out, -1, axis)

    return reordered


@pytest.mark.parametrize("run, value", POINTS[:2])
def test_exact_frames_do_not_depend_on_the_order_a_selection_returns(monkeypatch, run, value):
    before = digest(run, value)
    monkeypatch.setattr(np, "argpartition", other_half_order(np.argpartition))
    monkeypatch.setattr(np, "partition", other_half_order(np.partition))
    assert digest(run, value) == before


# numpy's x86 dispatch levels up to AVX2: where the machine has more (AVX-512), numpy's own
# kernels for selection and powers differ from these, and a worker without them must still
# draw the same frames.
UP_TO_AVX2 = ["SSE", "SSE2", "SSE3", "SSSE3", "SSE41", "POPCNT", "SSE42", "AVX", "F16C", "FMA3",
              "AVX2"]


def test_frames_are_the_same_with_numpy_limited_to_older_instruction_sets():
    from numpy._core._multiarray_umath import __cpu_features__ as features

    older = [f for f in UP_TO_AVX2 if features.get(f)]
    if not older:
        pytest.skip("not an x86 machine")
    code = ("import sys; sys.path.insert(0, sys.argv[1]); import test_channels as t; "
            "print(*(t.digest(r, v) for r, v in t.POINTS))")
    child = subprocess.run(
        [sys.executable, "-c", code, __file__.rsplit("/", 1)[0]], capture_output=True,
        text=True, check=True, timeout=120,
        env={"NPY_ENABLE_CPU_FEATURES": " ".join(older), "PATH": "/usr/bin:/bin"})
    assert child.stdout.split() == [digest(r, v) for r, v in POINTS]


@pytest.mark.parametrize("run, value, counts", [
    (POINTS[0][0], 7, (1500, 0, 0, 1500, 0, 0, 1500, 2072, 8261)),
    (POINTS[2][0], 0.33, (1000, 105, 0, 895, 564, 2351, 428, 1928, 7735)),
    (POINTS[3][0], 5.0, (1000, 253, 0, 747, 2727, 3124, 972, 8919, 13862, 0, 79)),
])
def test_small_points_keep_their_numbers(run, value, counts):
    # Pinned: a change here changes every run's numbers, and deserves a word in its commit.
    limits = Run(run.n, run.k, run.channel, run.seed, max_errors=10**6, max_frames=counts[0],
                 chunk=256, erasure_threshold=run.erasure_threshold)
    assert run_point(limits, value, local_chunks(1)).counts() == Counts(*counts)


@pytest.mark.parametrize("channel, value, threshold, symbols_hit", [
    ("qsc", 0.0, 0.0, 0),
    ("qsc", 1e-18, 0.0, 0),  # gaps near 2^63: their running sum overflowed
    ("qsc", 1.0, 0.0, 1.0),
    ("awgn", 4000.0, 0.0, 0),  # 10^400 is past the floats
    ("awgn", 4000.0, 1.0, 0),  # every bit on the threshold, which is exactly right
    ("awgn", 25.0, 0.0, 0),  # P(symbol wrong) near 1e-50: gaps saturate as for qsc
    ("awgn", 400.0, 0.0, 0),
    ("awgn", -4000.0, 0.0, 255 / 256),  # all noise: each bit a coin
    ("awgn", -4000.0, 1e300, 255 / 256),
])
def test_any_channel_point_gives_frames(channel, value, threshold, symbols_hit):
    run = Run(31, 11, channel, erasure_threshold=threshold)
    words = np.zeros((2000, 31), np.uint8)
    for seed, block in enumerate(np.split(words, 4)):  # a few streams: overflows are random
        erased = corrupt(run, value, block, np.random.default_rng(seed))
        if threshold:
            assert erased is not None and erased.shape == block.shape
    hit = np.count_nonzero(words) / words.size
    assert hit == pytest.approx(symbols_hit, abs=0.01)
    wrong, gone = symbol_outcomes(run, value)
    assert 0 <= wrong <= 1 and 0 <= gone <= 1


def limit_memory():
    resource.setrlimit(resource.RLIMIT_AS, (4 << 30, 4 << 30))


def test_the_command_line_runs_the_channels_ends(capsys):
    # Gaps that saturate at 2^63 - 1 (1e-300, the smallest float) once looped for ever, their
    # parts piling up: a child with a time and memory limit.
    argv = [sys.executable, "-m", "rsl", "simulate", "-n", "15", "-k", "5", "--p",
            "0,5e-324,1e-300,1e-18,1", "--max-frames", "3000", "--no-progress"]
    done = subprocess.run(argv, capture_output=True, text=True, timeout=60,
                          preexec_fn=limit_memory)
    assert done.returncode == 0, done.stderr
    frames_run = [line.split()[1] for line in done.stdout.splitlines()[-5:]]
    assert frames_run == ["3000", "3000", "3000", "3000", "256"]
    assert main(["simulate", "-n", "15", "-k", "5", "--ebn0=-4000,4000", "--max-frames",
                 "300", "--no-progress"]) == 0
    assert [line.split()[:3] for line in capsys.readouterr().out.splitlines()[-2:]] == [
        ["-4000", "256", "|"], ["4000", "300", "|"]]
