"""The --out points file of `rsl simulate`: rows kept whole through cuts and full disks, one
run at a time on a file, and what an interrupted run says about it."""

import csv
import json
import os
import re
import resource
import select
import signal
import subprocess
import sys
import time

import pytest

from rsl.cli import main

pytestmark = pytest.mark.usefixtures("in_tmp_dir")

RUN = ["simulate", "-n", "31", "-k", "11", "--channel", "qsc", "--max-errors", "20",
       "--max-frames", "2000", "--seed", "4", "--no-progress"]
# 0.4 ends within its first chunk; 0.1 needs tens of millions of frames for 10 errors, so a
# run that reaches it is still running whenever the test looks.
ENDLESS = ["simulate", "--channel", "qsc", "--max-errors", "10", "--max-frames", "100000000",
           "--chunk", "64", "--no-progress"]


def rows(path):
    """The data rows, after checking that each line is a whole row of the header's width."""
    data = path.read_bytes()
    assert data.endswith(b"\r\n")
    lines = data.decode().splitlines()
    width = len(lines[0].split(","))
    assert all(len(next(csv.reader([line]))) == width for line in lines)
    return list(csv.DictReader(lines))


def counts(records):
    return [(r["value"], r["frames"], r["list_errors"], r["classical_bits"]) for r in records]


def python_m_rsl(*argv, **kwargs):
    return subprocess.Popen([sys.executable, "-m", "rsl", *argv], stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True, **kwargs)


@pytest.fixture
def clean(in_tmp_dir, capsys):
    """The rows of an undisturbed run at p = 0.3, 0.35 and 0.4."""
    assert main([*RUN, "--p", "0.3,0.35,0.4", "--out", "clean.csv"]) == 0
    capsys.readouterr()
    return rows(in_tmp_dir / "clean.csv")


def without_last(data):
    return data[:data.rindex(b"\n", 0, len(data) - 1) + 1]


# Each damages the file of a run that finished 0.3 and 0.35.
DAMAGE = {
    "last row cut short": lambda data: data[:-100],
    "last row without its line end": lambda data: data[:-1],
    "last row overwritten with NULs": lambda data: without_last(data) + b"\0" * 300 + b"\n",
    "only part of the header": lambda data: data[:40],
}


@pytest.mark.parametrize("damage", DAMAGE)
def test_resume_drops_a_damaged_last_row_and_runs_its_point_again(in_tmp_dir, capsys, clean,
                                                                  damage):
    assert main([*RUN, "--p", "0.3,0.35", "--out", "run.csv"]) == 0
    path = in_tmp_dir / "run.csv"
    path.write_bytes(DAMAGE[damage](path.read_bytes()))
    capsys.readouterr()
    assert main([*RUN, "--p", "0.3,0.35,0.4", "--out", "run.csv", "--resume"]) == 0
    assert counts(rows(path)) == counts(clean)
    err = capsys.readouterr().err
    assert "was cut short or damaged: dropped" in err


def damage_second_line(data):
    lines = data.split(b"\r\n")
    lines[1] = lines[1][:50]
    return b"\r\n".join(lines)


@pytest.mark.parametrize("damage, seed, message", [
    (damage_second_line, "4", r"--resume: run\.csv line 2 is damaged \(\d+ fields, the header has "
     r"47\); only a damaged last row is dropped"),
    # Nothing is dropped from another run's file.
    (DAMAGE["last row cut short"], "5", r"--resume: run\.csv holds a different run \(its seed "
     r"differ\)"),
])
def test_resume_refuses_a_file_it_cannot_continue_and_leaves_it_as_it_is(in_tmp_dir, capsys,
                                                                          damage, seed, message):
    assert main([*RUN, "--p", "0.3,0.35", "--out", "run.csv"]) == 0
    path = in_tmp_dir / "run.csv"
    path.write_bytes(damage(path.read_bytes()))
    before = path.read_bytes()
    capsys.readouterr()
    assert main([*RUN, "--p", "0.3,0.35,0.4", "--out", "run.csv", "--resume", "--seed", seed]) == 2
    assert re.fullmatch(f"rsl simulate: error: {message}\n", capsys.readouterr().err)
    assert path.read_bytes() == before


def test_a_full_disk_leaves_whole_rows_and_resume_finishes_the_run(in_tmp_dir, clean):
    data = (in_tmp_dir / "clean.csv").read_bytes()
    header_and_one = data.index(b"\n", data.index(b"\n") + 1) + 1
    limit = header_and_one + 200  # the second row does not fit

    def small_disk():
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))

    full = python_m_rsl(*RUN, "--p", "0.3,0.35,0.4", "--out", "run.csv", preexec_fn=small_disk)
    _, err = full.communicate(timeout=120)
    assert full.returncode == 2, err
    assert err.startswith("rsl simulate: error: ") and "File too large" in err
    path = in_tmp_dir / "run.csv"
    assert counts(rows(path)) == counts(clean[:1])

    resumed = python_m_rsl(*RUN, "--p", "0.3,0.35,0.4", "--out", "run.csv", "--resume")
    _, err = resumed.communicate(timeout=120)
    assert resumed.returncode == 0, err
    assert counts(rows(path)) == counts(clean)


def points_in(path):
    if path.suffix == ".csv":
        return [r["value"] for r in rows(path)]
    return [str(r["value"]) for r in json.loads(path.read_text())["points"]]


@pytest.mark.parametrize("suffix, resume", [(".csv", True), (".json", True), (".json", False)])
def test_a_second_run_on_a_file_in_use_stops_at_once(in_tmp_dir, suffix, resume):
    path = in_tmp_dir / f"run{suffix}"
    first = python_m_rsl(*ENDLESS, "--p", "0.4,0.1", "--out", path.name)
    try:
        deadline = time.monotonic() + 120
        while time.monotonic() < deadline and (
                not path.exists() or path.stat().st_size == 0 or not points_in(path)):
            time.sleep(0.05)
        assert points_in(path) == ["0.4"]
        # Without the first run it would resume 0.4 and run 0.35 in about a second.
        second = python_m_rsl(*ENDLESS, "--p", "0.4,0.35", "--out", path.name,
                              *(["--resume"] if resume else []))
        _, err = second.communicate(timeout=120)
        assert first.poll() is None  # still running: the second one did not wait for it
        assert second.returncode == 2
        assert err == (f"rsl simulate: error: --out: {path.name} is being written by another "
                       "run; wait for it to end, or choose another file\n")
        first.send_signal(signal.SIGINT)
        _, err = first.communicate(timeout=60)
    finally:
        first.kill()
    assert first.returncode == 130, err
    assert f"1 point finished, kept in {path.name}" in err
    assert points_in(path) == ["0.4"]


@pytest.mark.parametrize("suffix", [".csv", ".json"])
def test_ctrl_c_before_the_first_point_says_that_no_file_was_written(in_tmp_dir, suffix):
    env = {**os.environ, "PYTHONUNBUFFERED": "1"}  # the header shows when the run starts
    proc = python_m_rsl(*ENDLESS, "--p", "0.1", "--out", f"res{suffix}", env=env)
    try:
        ready, _, _ = select.select([proc.stdout], [], [], 120)
        assert ready and proc.stdout.readline().startswith("RS(31, 11)")
        time.sleep(0.5)
        proc.send_signal(signal.SIGINT)
        _, err = proc.communicate(timeout=60)
    finally:
        proc.kill()
    assert proc.returncode == 130, err
    assert err == f"rsl simulate: interrupted; 0 points finished, none written to res{suffix}\n"
    assert not (in_tmp_dir / f"res{suffix}").exists()
