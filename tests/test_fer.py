"""Error-rate curves (rsl.sim): channels, counting, stopping rule, streams, tails, files, CLI."""

import csv
import json
import math
import os
import re
import signal
import subprocess
import sys
import time

import numpy as np
import pytest
from scipy.stats import binom, norm

import rsl
from fer_reference import count
from rsl.channels import frames
from rsl.cli import main
from rsl.sim import (
    Counts,
    Run,
    chunk_counts,
    chunk_rng,
    chunk_sizes,
    dask_chunks,
    local_chunks,
    run_point,
)
from rsl.sim.sources import chunk_frames, decode_and_count

pytestmark = pytest.mark.usefixtures("in_tmp_dir")


def errors_of(code, msgs, received):
    return received ^ code.encode(msgs)


@pytest.mark.parametrize(
    "n, k, channel, value",
    [(31, 11, "exact", 12), (31, 11, "qsc", 0.3), (255, 223, "qsc", 0.05), (63, 31, "awgn", 4.0)],
)
def test_channels_put_the_errors_they_promise(n, k, channel, value):
    run = Run(n, k, channel, seed=5)
    code = rsl.ReedSolomon(n, k)
    msgs, received, erased = frames(code, run, value, 4000, chunk_rng(run, value, 0))
    assert erased is None
    e = errors_of(code, msgs, received)
    per_frame = np.count_nonzero(e, axis=1)
    if channel == "exact":
        assert (per_frame == value).all()
        return
    if channel == "qsc":
        ps, pb = value, None
    else:  # a code bit carries (k/n)·Eb; it flips when Gaussian noise crosses the threshold
        pb = norm.sf(math.sqrt(2 * k / n * 10 ** (value / 10)))
        ps = 1 - (1 - pb) ** 8
    trials = e.size
    assert abs(per_frame.sum() - trials * ps) < 5 * math.sqrt(trials * ps * (1 - ps))
    hits = e[e != 0]
    if pb is None:  # uniform over the 255 non-zero values
        assert abs(np.bincount(hits, minlength=256)[1:].std() / (hits.size / 255)) < 0.3
    else:
        bits = int(np.bitwise_count(e).sum())
        assert abs(bits - trials * 8 * pb) < 5 * math.sqrt(trials * 8 * pb)


def test_awgn_erasures_mark_the_symbols_with_an_unreliable_bit():
    run = Run(63, 31, "awgn", seed=6, erasure_threshold=0.2)
    code = rsl.ReedSolomon(63, 31)
    msgs, received, erased = frames(code, run, 6.0, 4000, chunk_rng(run, 6.0, 0))
    e = errors_of(code, msgs, received)
    sigma = 1 / math.sqrt(2 * 31 / 63 * 10 ** 0.6)
    unreliable = norm.cdf(0.2, 1, sigma) - norm.cdf(-0.2, 1, sigma)  # |y| < τ, sent +1
    flip, keep_sure = norm.cdf(0, 1, sigma), norm.sf(0.2, 1, sigma)
    trials = e.size
    for observed, p in [
        (erased.sum(), 1 - (1 - unreliable) ** 8),
        (np.count_nonzero(e), 1 - (1 - flip) ** 8),  # the hard decisions are as without τ
        # wrong with every bit reliable: all reliable, less all reliable and right
        (np.count_nonzero(e[~erased]), (1 - unreliable) ** 8 - keep_sure**8),
    ]:
        assert abs(observed - trials * p) < 5 * math.sqrt(trials * p * (1 - p)), (observed, p)


def test_count_takes_the_sent_message_else_the_nearest_candidate_else_the_received_part():
    code = rsl.ReedSolomon(15, 5)
    msgs = np.array([[1, 2, 3, 4, 5], [6, 7, 8, 9, 10], [11, 12, 13, 14, 15]], dtype=np.uint8)
    received = code.encode(msgs)
    received[1, 10] ^= 0xFF  # the received message part of frame 1: one symbol, 8 bits wrong
    near = msgs[2] ^ np.array([3, 0, 0, 0, 0], np.uint8)  # its codeword is far from frame 2's
    far = np.array([0, 0, 0, 0, 0], np.uint8)
    received[2] = code.encode(near)  # ... but frame 2 received exactly near's codeword
    lists = [
        np.array([[9, 9, 9, 9, 9], msgs[0]], np.uint8),  # found, second of two
        np.empty((0, 5), np.uint8),  # nothing: the received message part counts
        np.array([far, near], np.uint8),  # not found: the nearer candidate counts
    ]
    wrong = msgs[1].copy()
    wrong[0] ^= 1
    classical = (np.array([msgs[0], wrong, msgs[2]]), np.array([True, True, False]))
    flat = (np.array([len(c) for c in lists]), np.concatenate(lists))
    got = count(code, msgs, received, flat, classical)
    assert got == Counts(
        frames=3,
        list_errors=2,
        list_multi=2,
        list_candidates=2 + 0 + 2,
        list_symbols=1 + 1,
        list_bits=8 + 2,
        classical_errors=2,  # a wrong message, and a failure even with the right message part
        classical_symbols=1,
        classical_bits=1,
        list_undetected=1,  # frame 2: candidates, none of them sent
        classical_undetected=1,  # frame 1: decoded to a wrong message
    )


def two_candidate_frames():
    """(15, 5) frames whose received word lies within the list radius (6) of two codewords:
    c1 at distance 5 and c2 at 6 (g(x), of weight 11, is the codeword of [1, 0, 0, 0, 0])."""
    code = rsl.ReedSolomon(15, 5)
    a = np.array([7, 1, 2, 3, 4], np.uint8)
    c1, c2 = code.encode(a), code.encode(a ^ np.array([1, 0, 0, 0, 0], np.uint8))
    apart = np.flatnonzero(c1 != c2)
    between = c1.copy()
    between[apart[:5]] = c2[apart[:5]]
    beyond = between.copy()
    beyond[apart[5:8]] = c2[apart[5:8]]  # 8 from c1, 3 from c2: c2 alone in the list
    other = np.array([9, 9, 9, 9, 9], np.uint8)
    msgs = np.array([a, a ^ np.array([1, 0, 0, 0, 0], np.uint8), other, other])
    received = np.array([between, between, between, beyond])
    return msgs, received, None


@pytest.mark.parametrize(
    "n, k, channel, value, threshold",
    [
        (15, 5, "hand", None, 0.0),  # lists of two; not found: the nearer candidate counts
        (15, 5, "exact", 6, 0.0),  # between the radii: found by the list decoder alone
        (15, 5, "exact", 8, 0.0),  # beyond the list radius: empty lists
        (31, 11, "qsc", 0.33, 0.0),
        (255, 223, "qsc", 0.07, 0.0),
        (63, 31, "awgn", 3.0, 0.3),  # erasures for the classical decoder alone
    ],
)
def test_the_simulator_tallies_frames_as_count_tallies_both_decoders_answers(
    n, k, channel, value, threshold
):
    code = rsl.ReedSolomon(n, k)
    if channel == "hand":
        run, sent = Run(n, k, "exact"), two_candidate_frames()
    else:
        run = Run(n, k, channel, seed=11, erasure_threshold=threshold)
        sent = frames(code, run, value, 600, chunk_rng(run, value, 0))
    msgs, received, erased = sent
    lists = code.decode_flat(received)
    classical = code.decode_classical(received, erasures=erased)
    expected = count(code, msgs, received, lists, classical)
    if channel == "hand":
        assert expected.list_multi == 3 and expected.list_errors == 2
        assert expected.list_candidates == 2 + 2 + 2 + 1
    for threads in (1, 3):
        assert decode_and_count(run, sent, threads) == expected


def test_the_success_table_counts_the_exact_channels_frames():
    n, k, words = 15, 3, 600
    rows = rsl.simulate(n, k, [6, 9, 10], words, seed=4)
    assert [r.errors for r in rows] == [6, 9, 10]
    code = rsl.ReedSolomon(n, k)
    run = Run(n, k, "exact", seed=4, max_errors=words, max_frames=words)
    for row in rows:
        total = Counts()
        for c, size in enumerate(chunk_sizes(run)):
            msgs, received, _ = chunk_frames(run, row.errors, c, size)
            total += count(code, msgs, received, code.decode_flat(received),
                           code.decode_classical(received))
        assert total.frames == words
        assert row.success == pytest.approx(1 - total.list_errors / words)
        assert row.mean_list == pytest.approx(total.list_candidates / words)
        assert row.mean_seconds > 0
    # within the classical radius and up to the list radius (9) every word, beyond it none
    assert rows[0].success == 1 and rows[1].success == 1 and rows[2].success == 0


def test_chunks_double_and_the_budget_cuts_the_last():
    assert list(chunk_sizes(Run(31, 11, "qsc", max_frames=2000, chunk=600))) == [
        256, 512, 600, 600, 32]


def test_a_point_stops_at_the_first_chunk_with_enough_frame_errors():
    run = Run(31, 11, "qsc", seed=2, max_errors=40, chunk=128)
    point = run_point(run, 0.33)
    # The same chunks by hand, in order: the point is their sum up to the stopping chunk.
    total = Counts()
    for c, size in enumerate(chunk_sizes(run)):
        total += chunk_counts(run, 0.33, c, size)
        if total.list_errors >= run.max_errors:
            break
    assert point.counts() == total
    assert total.list_errors >= 40 and total.frames < run.max_frames


def test_a_point_depends_on_its_seed_alone_not_threads_nor_neighbours():
    run = Run(31, 11, "qsc", seed=7, max_errors=30, max_frames=1000, chunk=128)
    one = run_point(run, 0.3, local_chunks(threads=1)).counts()
    assert run_point(run, 0.3, local_chunks(threads=2)).counts() == one
    assert run_point(run, 0.1 + 0.2, local_chunks(threads=2)).counts() == one  # same key
    assert run_point(Run(31, 11, "qsc", seed=8, max_errors=30, max_frames=1000, chunk=128),
                     0.3).counts() != one


def test_measured_fer_matches_the_binomial_tails_beyond_each_radius():
    run = Run(31, 11, "qsc", seed=11, max_errors=10**9, max_frames=3000)
    p = 0.3
    point = run.check_value(p)
    rec = run_point(run, point).record(run)
    # Classical decoding corrects every word within 10 errors and no word beyond; the list
    # decoder reaches 13. Either FER is a tail of the binomial number of symbol errors.
    assert rec["tail_classical"] == pytest.approx(binom.sf(10, 31, p))
    assert rec["tail_list"] == pytest.approx(binom.sf(13, 31, p))
    assert rec["classical_fer_low"] <= rec["tail_classical"] <= rec["classical_fer_high"]
    assert rec["list_fer_low"] <= rec["tail_list"] <= rec["list_fer_high"]
    assert rec["list_fer"] < rec["classical_fer"]


def test_erasures_take_the_classical_decoder_to_its_errors_and_erasures_tail():
    run = Run(31, 11, "awgn", seed=12, max_errors=10**9, max_frames=1200, erasure_threshold=0.1)
    rec = run_point(run, 6.0).record(run)
    hard = Run(31, 11, "awgn").check_value(6.0)
    errors_only = binom.sf(10, 31, 1 - (1 - norm.sf(math.sqrt(2 * 11 / 31 * 10 ** 0.6))) ** 8)
    assert rec["classical_fer_low"] <= rec["tail_classical"] <= rec["classical_fer_high"]
    assert rec["classical_fer_high"] < errors_only
    assert rec["tail_list"] == pytest.approx(binom.sf(13, 31, 1 - (1 - norm.sf(
        math.sqrt(2 * 11 / 31 * 10 ** (hard / 10)))) ** 8))


@pytest.mark.parametrize(
    "value, message",
    [(1.5, r"symbol error probabilities lie in 0\.\.1"), (math.nan, "must be finite")],
)
def test_bad_channel_points(value, message):
    with pytest.raises(ValueError, match=message):
        run_point(Run(31, 11, "qsc"), value)


@pytest.mark.parametrize(
    "kwargs, message",
    [({"channel": "bsc"}, "channel must be one of exact, qsc, awgn, fsk, got 'bsc'"),
     ({"channel": "qsc", "seed": -1}, "the seed must be a non-negative integer"),
     ({"channel": "qsc", "max_errors": 0}, "the stopping rule needs at least one"),
     ({"channel": "qsc", "erasure_threshold": 0.1}, "erasures come from the awgn channel"),
     ({"channel": "qsc", "decoders": "list,gmd"}, r"soft decoders \(gmd\) need a channel"),
     ({"channel": "awgn", "decoders": "list,chase"}, "must be given as parse_decoders"),
     ({"channel": "fsk", "erasure_threshold": 0.1}, "erasures come from the awgn channel")],
)
def test_bad_runs(kwargs, message):
    with pytest.raises(ValueError, match=message):
        Run(31, 11, **kwargs)


CURVE = ["simulate", "-n", "31", "-k", "11", "--channel", "qsc", "--p", "0.3:0.4:0.05",
         "--max-errors", "20", "--max-frames", "2000", "--seed", "4", "--no-progress"]


def numbers(out):
    """The counts of each table line (the figures before the analytic columns)."""
    return [line.split("|")[:3] for line in out.splitlines() if re.match(r"\s+0\.\d+ ", line)]


@pytest.mark.parametrize("suffix", [".csv", ".json"])
def test_resume_continues_a_run_with_identical_points(in_tmp_dir, capsys, suffix):
    assert main([*CURVE, "--out", f"full{suffix}", "--plot", "fer.png"]) == 0
    full = capsys.readouterr().out
    lines = full.splitlines()
    assert lines[:2] == ["RS(31, 11) over GF(2^8): classical radius 10, list radius 13 (m=7, Ly=17, LQ=39)",
                         "channel: q-ary symmetric channel (symbol error probability p); seed 4"]
    assert len(numbers(full)) == 3
    assert (in_tmp_dir / "fer.png").read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"

    first = [*CURVE[:8], "0.3", *CURVE[9:], "--out", f"part{suffix}"]
    assert main(first) == 0
    assert main([*CURVE, "--out", f"part{suffix}", "--resume"]) == 0
    resumed = capsys.readouterr().out.split("RS(31, 11)")[-1]
    assert numbers(resumed) == numbers(full)

    def points(name):
        text = (in_tmp_dir / name).read_text()
        rows = list(csv.DictReader(text.splitlines())) if suffix == ".csv" else json.loads(
            text)["points"]
        return [{k: str(r[k]) for k in ("value", "frames", "list_errors", "classical_bits")}
                for r in rows]

    assert points(f"part{suffix}") == points(f"full{suffix}")
    assert len(points(f"full{suffix}")) == 3


@pytest.mark.parametrize(
    "argv, message",
    [
        (["--channel", "awgn", "--p", "0.1"], "--p is for --channel qsc, not awgn"),
        (["--channel", "qsc"], "--channel qsc needs --p"),
        (["--p", "0.5,1.5"], r"symbol error probabilities lie in 0\.\.1, got 1\.5"),
        (["--channel", "exact", "--errors", "40"], r"error counts must lie in 0\.\.n = 0\.\.31"),
        # checked before the range is expanded (10^11 counts would exhaust memory first)
        (["--channel", "exact", "--errors", "0-99999999999"],
         r"error counts must lie in 0\.\.n = 0\.\.31, got '0-99999999999'"),
        # checked before the run, not when the plot is drawn at its end
        (["--p", "0.1", "--plot", "curve.txt"], r"matplotlib cannot write \.txt files"),
        (["--p", "0.1", "--out", "x.txt"], "--out: the file must end in .csv or .json"),
        (["--p", "0.1", "--resume"], "--resume needs --out FILE"),
        (["--p", "0.1", "--out", "taken.csv"], "taken.csv exists .continue it with --resume"),
        (["--p", "0.1", "--max-frames", "10", "--out", "other.csv", "--resume", "--seed", "1"],
         "holds a different run .its seed differ"),
    ],
)
def test_bad_curve_arguments_are_one_line_errors(in_tmp_dir, capsys, argv, message):
    (in_tmp_dir / "taken.csv").write_text("")
    assert main(["simulate", "--p", "0.1", "--max-frames", "10", "--out", "other.csv",
                 "--no-progress"]) == 0
    capsys.readouterr()
    assert main(["simulate", "--no-progress", *argv]) == 2
    out, err = capsys.readouterr()
    assert out == ""
    assert err.startswith("rsl simulate: error: ") and len(err.splitlines()) == 1
    assert re.search(message, err)


@pytest.mark.parametrize("text", ["0.1:0.05:0.01", "a,b", "0.1:0.2"])
def test_malformed_point_lists_get_usage_errors(capsys, text):
    with pytest.raises(SystemExit):
        main(["simulate", "--p", text])
    assert "argument --p:" in capsys.readouterr().err


def test_the_header_says_when_the_list_decoder_never_runs(capsys):
    assert main(["simulate", "-n", "255", "-k", "223", "--p", "0.05", "--max-frames", "300",
                 "--no-progress"]) == 0
    out = capsys.readouterr().out
    assert "the list decoder never runs for this code" in out
    assert "list radius" not in out
    line = out.splitlines()[-1]
    assert line.split("|")[1].split()[:2] == line.split("|")[2].split()[:2]  # same FE, FER
    assert "P(>-)" not in out  # no list radius, so no tail beyond it


def test_missing_dask_is_a_clear_error(capsys, monkeypatch):
    monkeypatch.setitem(sys.modules, "distributed", None)
    assert main(["simulate", "--p", "0.1", "--scheduler", "tcp://127.0.0.1:1"]) == 2
    assert capsys.readouterr().err == (
        "rsl simulate: error: --scheduler needs dask distributed: "
        "pip install 'rsl_engine[cluster]'\n")


def test_ctrl_c_stops_cleanly_and_keeps_the_finished_points(in_tmp_dir):
    # 0.4 finishes in its first chunk; 0.1 would need tens of millions of frames for its 10
    # errors, so the signal always finds it running.
    argv = [sys.executable, "-m", "rsl", "simulate", "--channel", "qsc", "--p", "0.4,0.1",
            "--max-errors", "10", "--max-frames", "100000000", "--chunk", "64", "--out",
            "run.csv", "--no-progress"]
    proc = subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    csv_file = in_tmp_dir / "run.csv"
    deadline = time.monotonic() + 120
    while time.monotonic() < deadline and (
            not csv_file.exists() or len(csv_file.read_text().splitlines()) < 2):
        time.sleep(0.05)
    time.sleep(0.5)
    proc.send_signal(signal.SIGINT)
    out, err = proc.communicate(timeout=60)
    assert proc.returncode == 130, err
    assert "Traceback" not in err
    rows = list(csv.DictReader(csv_file.read_text().splitlines()))
    assert [r["value"] for r in rows] == ["0.4"]
    assert "rsl simulate: interrupted; 1 point finished, kept in run.csv" in err
    assert len(numbers(out)) == 1


def _executing(dask_worker):
    return dask_worker.state.executing_count


# A point that stops leaves no chunk running on the workers: the next point's chunks would
# queue behind it, and its time would be the earlier point's too.
def test_a_dask_point_leaves_no_chunk_running_when_it_stops():
    distributed = pytest.importorskip("distributed")
    run = Run(255, 191, "qsc", seed=1, max_errors=1, max_frames=10**6, chunk=512)
    with distributed.LocalCluster(n_workers=1, threads_per_worker=2, processes=True,
                                  dashboard_address=None, scheduler_port=0) as cluster, \
            distributed.Client(cluster) as client:
        point = run_point(run, 0.2, dask_chunks(client))
        assert point.frames == 256  # the first chunk's frame errors stop it
        assert not any(client.run(_executing).values())


def test_a_dask_cluster_gives_the_local_numbers():
    distributed = pytest.importorskip("distributed")
    run = Run(31, 11, "qsc", seed=3, max_errors=10, max_frames=1000, chunk=64)
    local = [run_point(run, p).counts() for p in (0.3, 0.36)]
    # A real scheduler and two worker processes on this machine.
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  dashboard_address=None, scheduler_port=0) as cluster, \
            distributed.Client(cluster) as client:
        far = [run_point(run, p, dask_chunks(client)).counts() for p in (0.3, 0.36)]
        pids = client.run(os.getpid)
    assert far == local
    assert len(set(pids.values()) - {os.getpid()}) == 2
