"""The command line, `python -m rsl`: decode, simulate, their errors and the trace log."""

import contextlib
import io
import json
import os
import re
import select
import signal
import subprocess
import sys
from importlib import metadata

import numpy as np
import pytest

from rsl import ReedSolomon, _native, encode
from rsl.cli import main
from rsl import simulate

pytestmark = pytest.mark.usefixtures("in_tmp_dir")

# The codeword of [231, 238, 231, 97, 94] (15, 5) with 5 errors, and of [68, 32, 130, 60, 253]
# with 6, one more than the classical radius.
FIVE = [159, 80, 134, 31, 20, 59, 236, 61, 238, 240, 148, 238, 43, 97, 94]
SIX = [141, 166, 109, 130, 165, 247, 38, 79, 146, 133, 161, 32, 155, 52, 253]


def run(capsys, *argv):
    status = main(list(argv))
    out, err = capsys.readouterr()
    return status, out, err


def test_decode_reads_every_format_and_keeps_the_trace_out_of_the_cwd(in_tmp_dir, capsys):
    (in_tmp_dir / "words.txt").write_text(
        f"# one word per line\n{' '.join(map(str, FIVE))}\n\n{json.dumps(SIX)}\n"
        + ",".join(map(str, SIX)) + "\n"
    )
    status, out, err = run(capsys, "decode", "words.txt", "-n", "15", "-k", "5")
    assert status == 0
    assert out.splitlines() == [
        "[[231, 238, 231, 97, 94]]", "[[68, 32, 130, 60, 253]]", "[[68, 32, 130, 60, 253]]"
    ]
    assert "temporary directory, now removed" in err
    assert not (in_tmp_dir / "debug.txt").exists()


def test_decode_from_stdin_with_a_trace_dir_and_a_classical_radius(in_tmp_dir, capsys, monkeypatch):
    monkeypatch.setattr(sys, "stdin", io.StringIO(f"{SIX}\n"))
    status, out, err = run(capsys, "decode", "-n", "15", "-k", "5", "--t-target", "5",
                           "--trace-dir", "logs")
    # The classical attempt fails on six errors, so the list path runs even for t_target = 5.
    assert (status, out) == (0, "[[68, 32, 130, 60, 253]]\n")
    log = in_tmp_dir / "logs" / "debug.txt"
    assert f"trace log: appended to {log}" in err
    assert log.read_text().startswith("wu_decode_cpp called with n=15, k=5, t_target=5\n")


@pytest.mark.parametrize(
    "argv, stdin, message",
    [
        (["decode", "-n", "15", "-k", "5"], "1 2 3\n", "line 1: 3 symbols, the code has n=15"),
        (["decode", "-n", "3", "-k", "1"], "\n1 2 0x3\n", "line 2: '0x3' is not an integer"),
        (["decode", "-n", "3", "-k", "1"], "1 2 256\n", r"line 1: symbols are field elements"),
        (["decode", "-n", "3", "-k", "1"], "[1, 2\n", "line 1: not a JSON list"),
        (["decode", "-n", "3", "-k", "1"], '[1, 2, "3"]\n', "line 1: the JSON list must hold"),
        (["decode", "-n", "3", "-k", "1", "missing.txt"], "", "cannot read missing.txt"),
        (["decode", "-n", "3", "-k", "1", "--t-target", str(2**31)], "1 2 3\n",
         r"--t-target must fit in 32 bits"),
        (["decode", "-n", "300", "-k", "1"], "", r"n must be in 2\.\.255, got 300"),
        (["simulate", "-n", "15", "-k", "16"], "", r"k must be in 1\.\.n-1 = 1\.\.14 for n=15, got 16"),
        (["simulate", "--errors", "30-32"], "", r"error counts must lie in 0\.\.n = 0\.\.31"),
        (["simulate", "--plot", "no/such/dir/x.png"], "", "--plot: there is no directory .*/no/such/dir"),
        # Numbers are ASCII decimal: int() alone would read these.
        (["decode", "-n", "3", "-k", "1"], "1 2 1_5_9\n", "line 1: '1_5_9' is not an integer"),
        (["decode", "-n", "3", "-k", "1"], "1 2 \u0663\n", "line 1: '\u0663' is not an integer"),
        (["decode", "-n", "3", "-k", "1"], "# a long number\n[1, 2, " + "9" * 5000 + "]\n",
         r"line 2: symbols are field elements 0\.\.255, got '9{24}'\.\.\. \(5000 characters\)$"),
        (["decode", "-n", "3", "-k", "1"], "[" * 100_000 + "]" * 100_000 + "\n",
         "line 1: the JSON list must hold integers only"),
        (["simulate", "--errors", "0-" + "9" * 30], "", r"error counts must lie in 0\.\.n = 0\.\.31"),
        # Where the results cannot go, nothing is decoded.
        (["simulate", "--plot", "/proc/x.png"], "", "--plot: cannot write /proc/x.png: "),
        (["simulate", "--plot", "."], "", r"--plot: .* is a directory"),
        (["simulate", "--plot", "curve.txt"], "", "--plot: matplotlib cannot write .txt files"),
        (["decode", "-n", "3", "-k", "1", "--trace-dir", "/dev/null/logs"], "1 2 3\n",
         "--trace-dir: cannot write in /dev/null/logs: Not a directory"),
        (["encode", "-n", "15", "-k", "5"], "# messages\n1 2 3\n", "line 2: 3 symbols, the code has k=5"),
        (["encode", "-n", "15", "-k", "5", "--errors", "16"], "1 2 3 4 5\n",
         "--errors: cannot put 16 errors in a word of n=15 symbols"),
        (["simulate", "--chunk", "1000000000"], "", r"the chunk must be 1\.\.65536 frames, "
         r"got 1000000000$"),
        (["simulate", "--channel", "awgn", "--ebn0", "5", "--radius", "12", "--decoders",
          "classical,gmd"], "", r"radius is the list decoder's, and the decoders "
         r"\(classical,gmd\) have none$"),
        # Refused for its cost before the table's header, not after it.
        (["simulate", "-n", "255", "-k", "64", "--radius", "128", "--p", "0.3"], "",
         r"radius 128 for n=255, k=64 would cost about .* s a word"),
        (["decode", "--code", "jt65", "--trace-dir", "logs"], "0\n",
         r"--trace-dir: this code is decoded by rsl's own decoder, which writes no trace"),
        # Radii that wu_decode would quietly read as -1: the list radius of (15, 5) is 6.
        *((["decode", "-n", "15", "-k", "5", "--t-target", t], f"{SIX}\n",
           r"--t-target for RS\(15, 5\) is -1 \(list decoding\), 0\.\.5 \(the classical "
           r"candidate when classical decoding finds one\) or 6 \(list decoding up to the list "
           f"radius 6\\); got {t}, which decodes as -1 does$") for t in ("-5", "9", "100")),
    ],
)
def test_bad_input_is_one_line_of_error_and_status_2(capsys, monkeypatch, argv, stdin, message):
    monkeypatch.setattr(sys, "stdin", io.StringIO(stdin))
    status, out, err = run(capsys, *argv)
    assert status == 2
    assert out == ""
    assert err.startswith(f"rsl {argv[0]}: error: ")
    assert len(err.splitlines()) == 1
    assert re.search(message, err)


@pytest.mark.parametrize(
    "argv, message",
    [
        (["simulate", "--errors", "5-3"], "argument --errors: empty range '5-3'"),
        (["simulate", "--errors", "a"], "argument --errors: expected A-B or a number, got 'a'"),
        (["simulate", "-n", "x"], "argument -n: invalid int value: 'x'"),
        (["simulate", "-n", "1_5"], "argument -n: invalid int value: '1_5'"),
        (["decode", "-n", "\u0661\u0665", "-k", "5"], "argument -n: invalid int value: '\u0661\u0665'"),
        (["simulate", "--errors", "\u0661-\u0663"], "argument --errors: expected A-B or a number"),
        (["simulate", "--seed", "9" * 100_000],
         "argument --seed: invalid int value: '999999999999999999999999'... (100000 characters)"),
        (["frobnicate"], "invalid choice: 'frobnicate'"),
    ],
)
def test_malformed_arguments_get_argparse_usage_errors(capsys, argv, message):
    with pytest.raises(SystemExit) as e:
        main(argv)
    assert e.value.code == 2
    assert message in capsys.readouterr().err


@pytest.mark.parametrize("command, option", [("decode", "--trace-dir DIR"),
                                             ("simulate", "--max-frames N")])
def test_python_m_rsl_has_help_for_each_command(command, option):
    res = subprocess.run([sys.executable, "-m", "rsl", command, "--help"],
                         capture_output=True, text=True, check=True)
    assert res.stdout.startswith(f"usage: rsl {command}")
    assert option in res.stdout


# simulate sends one codeword a frame: its help offers no interleaving it would refuse.
@pytest.mark.parametrize("command, offered", [("decode", True), ("encode", True),
                                              ("simulate", False)])
def test_interleave_is_offered_where_it_is_taken(capsys, command, offered):
    with pytest.raises(SystemExit):
        main([command, "--help"])
    assert ("--interleave" in capsys.readouterr().out) == offered


# A code rsl decodes itself writes no trace, and nothing is said about one.
def test_decode_says_nothing_of_a_trace_it_did_not_write(in_tmp_dir, capsys, monkeypatch):
    monkeypatch.setattr(sys, "stdin", io.StringIO(f"{[0] * 15}\n"))
    status, out, err = run(capsys, "decode", "-n", "15", "-k", "5", "--fcr", "1")
    assert (status, out, err) == (0, "[[0, 0, 0, 0, 0]]\n", "")
    assert list(in_tmp_dir.iterdir()) == []


def test_a_bad_argument_from_the_shell_prints_no_traceback():
    res = subprocess.run([sys.executable, "-m", "rsl", "simulate", "-n", "256"],
                         capture_output=True, text=True)
    assert res.returncode == 2
    assert res.stderr == "rsl simulate: error: n must be in 2..255, got 256\n"


def test_simulate_prints_the_table_and_draws_the_plot(in_tmp_dir, capsys):
    status, out, err = run(capsys, "simulate", "-n", "15", "-k", "5", "--errors", "4-8",
                           "--max-frames", "10", "--seed", "3", "--plot", "curve.png")
    assert (status, err) == (0, "")
    lines = out.splitlines()
    assert lines[:3] == [
        "RS(15, 5) over GF(2^8): classical radius 5, list radius 7 (m=7, Ly=15, LQ=18)",
        "channel: exactly t symbol errors per frame; seed 3",
        "each point stops at 100 list-decoder frame errors or 10 frames (chunks of up to 8192)",
    ]
    assert lines[4].split() == ["errors", "frames", "|", "FE", "FER", "mean", "list", ">1",
                                "cand", "|", "FE", "FER", "|", "ms/word", "Mb/s", "elapsed"]
    # errors, frames | FE, FER, mean list size, >1 cand | classical FE, FER
    assert [line.split()[:10] for line in lines[5:10]] == [
        ["4", "10", "|", "0", "0.00e+00", "1.000", "0", "|", "0", "0.00e+00"],
        ["5", "10", "|", "0", "0.00e+00", "1.000", "0", "|", "0", "0.00e+00"],
        ["6", "10", "|", "0", "0.00e+00", "1.000", "0", "|", "10", "1.00e+00"],
        ["7", "10", "|", "0", "0.00e+00", "1.000", "0", "|", "10", "1.00e+00"],
        ["8", "10", "|", "10", "1.00e+00", "0.000", "0", "|", "10", "1.00e+00"],
    ]
    assert lines[10:] == [f"plot: {in_tmp_dir / 'curve.png'}",
                         f"plot: {in_tmp_dir / 'curve-success.png'}"]
    for png in ("curve.png", "curve-success.png"):
        assert (in_tmp_dir / png).read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"
    assert not (in_tmp_dir / "debug.txt").exists()


def test_simulate_says_when_the_list_decoder_never_runs(in_tmp_dir, capsys):
    status, out, _ = run(capsys, "simulate", "-n", "255", "-k", "223", "--errors", "16",
                         "--max-frames", "2", "--no-progress")
    assert status == 0
    assert out.splitlines()[:2] == [
        "RS(255, 223) over GF(2^8): classical radius 16",
        "the list decoder never runs for this code: decoding is classical here, both decoders' "
        "columns agree"]
    # No list radius, so no tail beyond it to head a column.
    status, out, _ = run(capsys, "simulate", "-n", "255", "-k", "223", "--p", "0.01",
                         "--max-frames", "2", "--no-progress", "--wide")
    assert status == 0 and "P(>16)" in out and "P(>-)" not in out


# Each channel with its points; the options below belong to one channel, or to none.
POINTS = {"exact": [], "qsc": ["--p", "0.1"], "awgn": ["--ebn0", "5"], "fsk": ["--ebn0", "5"]}
NOT_HERE = [
    (["--errors", "9"], ["qsc", "awgn"], "--errors is for --channel exact, not {}"),
    (["--p", "0.1"], ["exact", "awgn"], "--p is for --channel qsc, not {}"),
    (["--ebn0", "5"], ["exact", "qsc"], "--ebn0 is for --channel awgn or fsk, not {}"),
    (["--snr2500=-20"], ["exact", "qsc", "awgn"], "--snr2500 is for --channel fsk, not {}"),
    (["--erasure-threshold", "0.2"], ["exact", "qsc", "fsk"],
     "--erasure-threshold is for --channel awgn, not {}"),
    (["--words", "50"], list(POINTS), "--words: use --max-frames N (up to N frames per error "
     "count, default 1000; a point also stops at --max-errors list-decoder frame errors)"),
    (["--trace-dir", "logs"], list(POINTS), "--trace-dir: simulate decodes natively and writes "
     "no trace (rsl decode --trace-dir keeps wu_decode's debug.txt)"),
    (["--threads", "2", "--scheduler", "tcp://127.0.0.1:1"], list(POINTS),
     "--threads is for a local run; on a cluster each chunk runs on one thread of a worker"),
]


@pytest.mark.parametrize("option, channel, message", [
    (option, channel, message.format(channel))
    for option, channels, message in NOT_HERE for channel in channels
] + [
    # without --channel, the points given choose it
    (["--p", "0.1", "--errors", "9"], None, "--errors is for --channel exact, not qsc"),
    (["--p", "0.1", "--ebn0", "5"], None, "--ebn0 is for --channel awgn or fsk, not qsc"),
])
def test_an_option_for_another_channel_is_an_error_not_ignored(in_tmp_dir, capsys, option,
                                                               channel, message):
    where = [] if channel is None else ["--channel", channel, *POINTS[channel]]
    status, out, err = run(capsys, "simulate", *where, *option, "--max-frames", "1",
                           "--no-progress")
    assert (status, out, err) == (2, "", f"rsl simulate: error: {message}\n")
    assert list(in_tmp_dir.iterdir()) == []


def test_simulate_lists_within_the_radius_asked_for(capsys):
    # --radius 6 of (15, 5), list radius 7: 7 errors are beyond what this list decoder lists.
    status, out, err = run(capsys, "simulate", "-n", "15", "-k", "5", "--radius", "6",
                           "--max-frames", "10", "--no-progress")
    assert (status, err) == (0, "")
    lines = out.splitlines()
    assert lines[0].startswith("RS(15, 5) over GF(2^8): classical radius 5, list radius 6 (m=")
    rows = {line.split()[0]: line.split()[3] for line in lines if re.match(r" *\d+ +10 \|", line)}
    assert list(rows) == ["3", "4", "5", "6", "7", "8"]  # classical radius - 2 to 6 + 2
    assert (rows["6"], rows["7"]) == ("0", "10")  # list-decoder frame errors
    status, _, err = run(capsys, "simulate", "-n", "15", "-k", "5", "--radius", "8")
    assert status == 2 and "radius must be in 0..7 (max_radius) for n=15, k=5, got 8" in err


@pytest.mark.parametrize("n, k, errors", [
    (31, 11, range(8, 16)),  # classical radius 10 - 2 to list radius 13 + 2
    (15, 7, range(2, 8)),  # classical radius 4 - 2 to list radius 5 + 2
    (255, 223, range(14, 19)),
    (4, 2, range(0, 4)),
])
def test_the_exact_channel_runs_by_default_from_below_the_classical_radius_to_beyond_the_list_radius(
        capsys, n, k, errors):
    for channel in ([], ["--channel", "exact"]):
        status, out, _ = run(capsys, "simulate", "-n", str(n), "-k", str(k), *channel,
                             "--max-frames", "1", "--no-progress")
        assert status == 0
        counts = [line.split()[0] for line in out.splitlines() if re.match(r" *\d+ +1 \|", line)]
        assert counts == [str(t) for t in errors], channel


@pytest.mark.parametrize("code", [["-n", "255", "-k", "223"], ["-n", "15", "-k", "3"]])
@pytest.mark.parametrize("channel", [
    ["--errors", "5-7"],
    ["--channel", "qsc", "--p", "0.05,0.3"],
    ["--channel", "awgn", "--ebn0", "4,6", "--erasure-threshold", "0.25"],
])
def test_the_table_fits_100_columns_unless_asked_to_be_wide(capsys, code, channel):
    argv = ["simulate", *code, *channel, "--max-frames", "300", "--no-progress"]
    status, out, _ = run(capsys, *argv)
    assert status == 0
    assert max(len(line) for line in out.splitlines()) <= 100, out
    assert "SER" not in out
    status, wide, _ = run(capsys, *argv, "--wide")
    assert status == 0
    assert "95% interval" in wide and "SER" in wide and "BER" in wide


def test_plotting_without_matplotlib_fails_before_decoding(capsys, monkeypatch):
    monkeypatch.setitem(sys.modules, "matplotlib", None)  # import matplotlib now fails
    status, out, err = run(capsys, "simulate", "--plot", "x.png")
    assert (status, out) == (2, "")
    assert err == "rsl simulate: error: plotting needs matplotlib: pip install 'rsl_engine[plot]'\n"


def test_a_run_depends_on_the_seed_and_each_row_on_its_own_error_count_alone():
    def row(errors, seed):
        """(8, 2) words with 5 errors, its list radius: about one list in seven holds a second
        codeword, so the mean list size tells the words apart."""
        errors, success, mean_list, _ = simulate(8, 2, errors, 800, seed)[-1]
        return errors, success, mean_list

    five = row([5], 1)
    assert five[1] == 1 and 1 < five[2] < 2
    assert row([5], 1) == five != row([5], 3)
    assert row([4, 5], 1) == five


# `python -m rsl` in 1 GB of address space: what expands a huge range fails fast there.
LIMITED = ("import resource, runpy; resource.setrlimit(resource.RLIMIT_AS, (2**30, 2**30)); "
           "runpy.run_module('rsl', run_name='__main__')")


def rsl(*argv, limit_memory=False, **kwargs):
    """`python -m rsl ...` in a child process."""
    start = ["-c", LIMITED] if limit_memory else ["-m", "rsl"]
    return subprocess.run([sys.executable, *start, *argv], capture_output=True, timeout=120,
                          **kwargs)


@contextlib.contextmanager
def decoder():
    """`rsl decode -n 15 -k 5` in a child process fed and read through pipes."""
    with subprocess.Popen([sys.executable, "-m", "rsl", "decode", "-n", "15", "-k", "5"],
                          stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE) as proc:
        try:
            yield proc
        finally:
            proc.kill()


def first_answer(proc):
    """Send SIX and wait for its line, stdin left open."""
    proc.stdin.write(f"{SIX}\n".encode())
    proc.stdin.flush()
    ready, _, _ = select.select([proc.stdout], [], [], 120)
    assert ready, "no answer to the first word while stdin is still open"
    return proc.stdout.readline()


def test_decode_help_says_the_list_path_runs_when_classical_decoding_fails():
    res = rsl("decode", "--help", text=True, check=True)
    text = " ".join(res.stdout.split())
    assert ("From 0 to (n-k+1)//2 the result is the classical candidate alone when classical "
            "decoding finds one; when it finds none, the list decoder still runs: a (15, 5) "
            "word with 6 errors decoded with --t-target 5 still gets its list") in text


@pytest.mark.parametrize("n, k, t_target", [(15, 5, -1), (15, 5, 0), (15, 5, 5), (15, 5, 6),
                                             (31, 11, 11), (31, 11, 12)])
def test_decode_takes_each_t_target_the_decoder_reads_as_its_own(in_tmp_dir, capsys, monkeypatch,
                                                                 n, k, t_target):
    monkeypatch.setattr(sys, "stdin", io.StringIO(f"{[0] * n}\n"))
    status, out, _ = run(capsys, "decode", "-n", str(n), "-k", str(k), "--t-target",
                         str(t_target), "--trace-dir", "logs")
    assert (status, out) == (0, f"{[[0] * k]}\n")
    assert f"t_target={t_target}\n" in (in_tmp_dir / "logs" / "debug.txt").read_text()


@pytest.mark.parametrize("argv", [
    ["decode", "-n", "15", "-k", "5", "missing.txt"],
    ["simulate", "--errors", "6", "--plot", "no/such/dir/x.png"],
])
def test_a_refused_run_makes_no_trace_dir(in_tmp_dir, capsys, argv):
    status, out, err = run(capsys, *argv, "--trace-dir", "logs/today")
    assert (status, out) == (2, "")
    assert err.startswith(f"rsl {argv[0]}: error: ")
    assert not (in_tmp_dir / "logs").exists()


def test_the_command_list_says_simulate_draws_error_rate_curves_too():
    res = rsl("--help", text=True, check=True)
    assert re.search(r"\n +simulate +error-rate curves and list-decoding success of random "
                     r"words\n", res.stdout)


def test_a_huge_error_range_is_refused_before_it_is_expanded():
    res = rsl("simulate", "--errors", "0-400000000", limit_memory=True, text=True)
    assert (res.returncode, res.stdout) == (2, "")
    assert res.stderr == ("rsl simulate: error: error counts must lie in 0..n = 0..31, "
                          "got '0-400000000'\n")


@pytest.mark.parametrize("source", ["file", "stdin"])
def test_decode_prints_each_result_before_it_reads_a_bad_line(in_tmp_dir, capsys, monkeypatch,
                                                              source):
    # A byte-order mark before the first word, as some editors write it.
    text = f"\ufeff{' '.join(map(str, FIVE))}\n{SIX}\n1 2 x\n{SIX}\n"
    (in_tmp_dir / "words.txt").write_text(text, encoding="utf-8")
    monkeypatch.setattr(sys, "stdin", io.StringIO(text))
    status, out, err = run(capsys, "decode", "-n", "15", "-k", "5",
                           *(["words.txt"] if source == "file" else []))
    assert status == 2
    assert out == "[[231, 238, 231, 97, 94]]\n[[68, 32, 130, 60, 253]]\n"
    assert err == "rsl decode: error: line 3: 'x' is not an integer\n"


def test_decode_answers_each_line_as_it_arrives_and_names_a_line_that_is_not_utf8():
    with decoder() as proc:
        assert first_answer(proc) == b"[[68, 32, 130, 60, 253]]\n"
        proc.stdin.write(b"1 2 \xff\n")
        out, err = proc.communicate(timeout=120)
    assert (proc.returncode, out) == (2, b"")
    assert err == b"rsl decode: error: line 2: '\\udcff' is not an integer\n"


def test_a_reader_that_goes_away_ends_the_run_quietly_like_a_unix_filter():
    with decoder() as proc:
        assert first_answer(proc) == b"[[68, 32, 130, 60, 253]]\n"
        proc.stdout.close()  # `| head -1` has its line and exits
        proc.stdin.write(f"{SIX}\n{SIX}\n".encode())
        proc.stdin.close()
        err = proc.stderr.read()
        proc.wait(timeout=120)
    assert (proc.returncode, err) == (128 + signal.SIGPIPE, b"")


@pytest.mark.parametrize("argv", [["decode", "-n", "15", "-k", "5"],
                                  ["simulate", "--max-frames", "1"]])
def test_a_deleted_current_directory_is_named(in_tmp_dir, capsys, monkeypatch, argv):
    gone = in_tmp_dir / "gone"
    gone.mkdir()
    os.chdir(gone)  # in_tmp_dir's monkeypatch brings the test back afterwards
    gone.rmdir()
    monkeypatch.setattr(sys, "stdin", io.StringIO(f"{SIX}\n"))
    status, out, err = run(capsys, *argv)
    assert (status, out) == (2, "")
    assert err == (f"rsl {argv[0]}: error: the current directory no longer exists (deleted?): "
                   "cd to an existing directory\n")


def test_version_is_the_installed_package_version():
    res = rsl("--version", text=True, check=True)
    assert res.stdout == f"rsl {metadata.version('rsl_engine')}\n"


def test_encode_makes_codewords_and_test_words_that_decode_reads(in_tmp_dir, capsys, monkeypatch):
    messages = [[231, 238, 231, 97, 94], [68, 32, 130, 60, 253]]
    text = f"# messages\n{' '.join(map(str, messages[0]))}\n\n{messages[1]}\n"
    monkeypatch.setattr(sys, "stdin", io.StringIO(text))
    status, out, err = run(capsys, "encode", "-n", "15", "-k", "5")
    assert (status, err) == (0, "")
    assert [json.loads(line) for line in out.splitlines()] == [encode(15, 5, m) for m in messages]

    monkeypatch.setattr(sys, "stdin", io.StringIO(text))
    status, noisy, _ = run(capsys, "encode", "-n", "15", "-k", "5", "--errors", "6", "--seed", "1")
    assert status == 0
    for word, m in zip(map(json.loads, noisy.splitlines()), messages, strict=True):
        assert sum(a != b for a, b in zip(word, encode(15, 5, m))) == 6
    monkeypatch.setattr(sys, "stdin", io.StringIO(text))
    assert run(capsys, "encode", "-n", "15", "-k", "5", "--errors", "6", "--seed", "1")[1] == noisy

    monkeypatch.setattr(sys, "stdin", io.StringIO(noisy))
    status, out, _ = run(capsys, "decode", "-n", "15", "-k", "5")
    assert (status, [json.loads(line) for line in out.splitlines()]) == (0, [[m] for m in messages])


@pytest.mark.parametrize(
    "argv, stdin, message",
    [
        (["decode", "-n", "3", "-k", "1"], "1 2 " + "9" * 10**6 + "\n",
         "line 1: symbols are field elements 0..255, got '999999999999999999999999'... "
         "(1000000 characters)"),
        (["decode", "-n", "3", "-k", "1"], "1 2 " + "x" * 10**6 + "\n",
         "line 1: 'xxxxxxxxxxxxxxxxxxxxxxxx'... (1000000 characters) is not an integer"),
        (["simulate", "--errors", "5-" + "9" * 1000], "",
         f"error counts must lie in 0..n = 0..31, got '5-{'9' * 22}'... (1002 characters)"),
    ],
)
def test_error_messages_quote_a_short_prefix_of_a_long_token(capsys, monkeypatch, argv, stdin,
                                                              message):
    monkeypatch.setattr(sys, "stdin", io.StringIO(stdin))
    status, out, err = run(capsys, *argv)
    assert (status, out) == (2, "")
    assert err == f"rsl {argv[0]}: error: {message}\n"


NATIVE_FIELDS = "prim" in (_native.encode.__doc__ or "")
needs_native_field = pytest.mark.skipif(
    not NATIVE_FIELDS, reason="this build of rsl._native computes in GF(2)[x]/0x11d only")


@pytest.mark.parametrize("options, code", [
    (["-n", "15", "-k", "5", "--fcr", "1", "--layout", "message-first"],
     lambda: ReedSolomon(15, 5, fcr=1, layout="message-first")),
    (["--code", "dvb", "-k", "180"], lambda: ReedSolomon.preset("dvb", k=180)),
    (["-n", "15", "-k", "5", "--interleave", "2", "--alpha", "0x4"],
     lambda: ReedSolomon(15, 5, interleave=2, alpha=4)),
    pytest.param(["--code", "jt65"], lambda: ReedSolomon.preset("jt65"),
                 marks=needs_native_field),
    pytest.param(["--code", "ccsds", "--interleave", "2"],
                 lambda: ReedSolomon.preset("ccsds", interleave=2), marks=needs_native_field),
])
def test_encode_and_decode_speak_the_convention_the_options_name(capsys, monkeypatch, options,
                                                                 code):
    code = code()
    messages = np.random.default_rng(1).integers(0, 1 << (code.prim.bit_length() - 1),
                                                 (2, code.interleave * code.k))
    monkeypatch.setattr(sys, "stdin", io.StringIO("".join(f"{m.tolist()}\n" for m in messages)))
    status, out, _ = run(capsys, "encode", *options)
    assert status == 0
    assert [json.loads(line) for line in out.splitlines()] == code.encode(messages).tolist()
    errors = code.classical_radius  # per line: no codeword of a block gets more
    monkeypatch.setattr(sys, "stdin", io.StringIO("".join(f"{m.tolist()}\n" for m in messages)))
    status, noisy, _ = run(capsys, "encode", *options, "--errors", str(errors), "--seed", "3")
    monkeypatch.setattr(sys, "stdin", io.StringIO(noisy))
    status, out, _ = run(capsys, "decode", *options)
    found = [json.loads(line) for line in out.splitlines()]
    assert status == 0 and len(found) == 2
    for lists, m in zip(found, messages):
        if code.interleave == 1:
            assert m.tolist() in lists
        else:  # a list per codeword of the block, each holding that codeword's message
            assert all(m[i::code.interleave].tolist() in lists[i]
                       for i in range(code.interleave))


@pytest.mark.parametrize("argv, stdin, message", [
    (["encode", "--code", "mpeg"], "1\n", "--code: unknown preset 'mpeg'; the presets are atsc, "),
    (["encode", "-n", "7", "-k", "3", "--prim", "0x11b"], "1 2 3\n",
     "prim=0x11b is not a primitive polynomial of degree 8"),
    (["decode", "-n", "7", "-k", "3", "--alpha", "1"], "1 2 3 4 5 6 7\n",
     "alpha=1 is not a primitive element of GF"),
    (["decode", "-n", "7", "-k", "3", "--fcr", "255"], "1 2 3 4 5 6 7\n", "fcr must be in 0..254"),
    (["encode", "-n", "7", "-k", "3", "--basis", "dual"], "1 2 3\n", "prim must be 0x187"),
    (["decode", "-n", "7", "-k", "3", "--interleave", "2"], "1 2 3 4 5 6 7\n",
     "line 1: 7 symbols, the code has I·n=14"),
    pytest.param(["encode", "-n", "15", "-k", "3", "--prim", "0x13"], "1 2 16\n",
                 "line 1: symbols are field elements 0..15, got 16", marks=needs_native_field),
    pytest.param(["decode", "--code", "jt65", "--t-target", "26"], "0\n",
                 "t_target is wu_decode's", marks=needs_native_field),
])
def test_a_bad_convention_is_one_line_of_error_before_any_output(capsys, monkeypatch, argv,
                                                                 stdin, message):
    monkeypatch.setattr(sys, "stdin", io.StringIO(stdin))
    status, out, err = run(capsys, *argv)
    assert (status, out, len(err.splitlines())) == (2, "", 1)
    assert err.startswith(f"rsl {argv[0]}: error: ") and message in err
