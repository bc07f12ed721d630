"""wu_decode's entry and classical path, and its trace log."""

import json
import multiprocessing
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
from collections import Counter
from pathlib import Path

import pytest

import words
from rsl import encode
from rsl_engine import berlekamp_massey, rs_syndromes, wu_decode

pytestmark = pytest.mark.usefixtures("in_tmp_dir")

# The codeword of [231, 238, 231, 97, 94] (n = 15, k = 5) with errors at positions 7 to 10
# and 12: five errors, the classical radius of this code.
FIVE_ERRORS = [159, 80, 134, 31, 20, 59, 236, 61, 238, 240, 148, 238, 43, 97, 94]
FIVE_ERRORS_MSG = [231, 238, 231, 97, 94]


def trace(tmp):
    return (tmp / "debug.txt").read_text()


def record1(n, k, t_target):
    return f"wu_decode_cpp called with n={n}, k={k}, t_target={t_target}\n"


def test_record_1_is_the_first_line_of_every_call(in_tmp_dir):
    wu_decode(15, 5, FIVE_ERRORS)
    assert trace(in_tmp_dir).startswith("wu_decode_cpp called with n=15, k=5, t_target=-1\n")


def test_codewords_return_their_message_after_record_1_alone(in_tmp_dir):
    msg, word = words.random_codeword(15, 5, random.Random(1))
    assert wu_decode(15, 5, word, -1) == [msg]
    assert wu_decode(n=4, k=4, received=[9, 8, 7, 6]) == [[9, 8, 7, 6]]  # no syndromes at all
    assert trace(in_tmp_dir) == record1(15, 5, -1) + record1(4, 4, -1)


@pytest.mark.parametrize("t_target", [0, 1, 4, 5])
def test_a_classical_radius_returns_the_classical_candidate_alone(in_tmp_dir, t_target):
    # (n − k + 1) ÷ 2 = 5 is the largest radius that still asks for classical decoding.
    assert wu_decode(15, 5, FIVE_ERRORS, t_target) == [FIVE_ERRORS_MSG]
    assert trace(in_tmp_dir) == record1(15, 5, t_target)


# Bits past the field. Those of entry 0 reach every syndrome (Horner's rule XORs the constant
# term in whole), so the word is no codeword and no correction makes it one: the list path
# tries every series of the decoder's polynomials and recovers nothing. Those of a check symbol
# are dropped; those of a message symbol come back in the message.
@pytest.mark.parametrize(
    "position, bits, result",
    [
        (0, 256, []),
        (0, -256, []),
        (3, 512, [FIVE_ERRORS_MSG]),
        (14, 256, [FIVE_ERRORS_MSG[:4] + [94 + 256]]),
    ],
)
def test_bits_past_the_field_in_the_received_word(in_tmp_dir, position, bits, result):
    word = list(FIVE_ERRORS)
    word[position] ^= bits
    assert wu_decode(15, 5, word, 0) == result
    if not result:
        Lam, B = berlekamp_massey(rs_syndromes(15, 5, word))
        log = trace(in_tmp_dir)
        assert f"L_Lam={len(Lam) - 1}, L_xB={len(B)}, " in log
        assert set(re.findall(r"recover_from_series returned (\d+) cands", log)) == {"0"}


@pytest.mark.parametrize("t_target", [-1, 6, 2**31 - 1, -(2**31)])
def test_other_radii_go_on_to_the_list_path_and_keep_the_classical_candidate(t_target):
    assert wu_decode(15, 5, FIVE_ERRORS, t_target) == [FIVE_ERRORS_MSG]


# The codeword of [68, 32, 130, 60, 253] with errors at the six positions 3, 6, 7, 10, 12 and
# 13: one more than the classical path can correct, and Λ has no roots among the positions.
SIX_ERRORS = [141, 166, 109, 130, 165, 247, 38, 79, 146, 133, 161, 32, 155, 52, 253]
SIX_ERRORS_MSG = [68, 32, 130, 60, 253]


@pytest.mark.parametrize("t_target", [-1, 0])
def test_six_errors_are_list_decoded_with_the_whole_trace(in_tmp_dir, t_target):
    # t_target = 0 asks for classical decoding, but the classical attempt fails.
    assert wu_decode(15, 5, SIX_ERRORS, t_target) == [SIX_ERRORS_MSG]
    assert trace(in_tmp_dir) == record1(15, 5, t_target) + (
        "t=6, L_Lam=5, L_xB=6, ok=1\n"
        "max_c = 90, nu = 116\n"
        "rows: 90, max_c: 90, nu: 116, Ns.size(): 26\n"
        "slist size: 1\n"
        "Recover called with series: 104 244 67 69 225 \n"
        "recover_from_series returned 3 cands\n"
    )


def test_the_classical_candidate_found_again_by_the_list_path_is_not_repeated(in_tmp_dir):
    # The all-zero series stands for λ = 1, β = 0, that is Λ itself: the classical message again.
    assert wu_decode(15, 5, FIVE_ERRORS) == [FIVE_ERRORS_MSG]
    assert trace(in_tmp_dir) == record1(15, 5, -1) + (
        "t=6, L_Lam=5, L_xB=6, ok=1\n"
        "max_c = 90, nu = 116\n"
        "rows: 90, max_c: 90, nu: 116, Ns.size(): 30\n"
        "slist size: 2\n"
        "Recover called with series: 0 0 0 0 0 \n"
        "recover_from_series returned 3 cands\n"
        "Recover called with series: 123 24 248 52 252 \n"
        "recover_from_series returned 0 cands\n"
    )


def test_a_correction_polynomial_of_too_high_degree_ends_after_record_2(in_tmp_dir):
    # The codeword of [242, 137, 179, 73, 195] with errors at 0, 4, 5 and 7: deg(x·B) = 7 > t.
    received = [195, 186, 87, 172, 153, 163, 133, 98, 75, 228, 242, 137, 179, 73, 195]
    assert wu_decode(15, 5, received) == [[242, 137, 179, 73, 195]]
    assert trace(in_tmp_dir) == record1(15, 5, -1) + "t=6, L_Lam=4, L_xB=7, ok=1\n"


def test_for_an_odd_redundancy_the_classical_radius_rounds_up(in_tmp_dir):
    # n − k = 11: (n − k + 1) ÷ 2 = 6 still asks for classical decoding, which corrects 5.
    rng = random.Random(4)
    msg, word = words.random_codeword(16, 5, rng)
    assert wu_decode(16, 5, words.corrupt(word, [0, 3, 6, 9, 12], rng), 6) == [msg]
    assert trace(in_tmp_dir) == record1(16, 5, 6)


@pytest.mark.parametrize("t_target", [0, -1])
def test_a_word_beyond_the_classical_path_yields_nothing_for_255_223(t_target):
    # The list path gives up at once for this code, so only the classical path decides.
    rng = random.Random(2)
    msg, word = words.random_codeword(255, 223, rng)
    bad = words.corrupt(word, rng.sample(range(255), 40), rng)
    assert wu_decode(255, 223, bad, t_target) == []
    good = words.corrupt(word, rng.sample(range(255), 16), rng)
    assert wu_decode(255, 223, good, t_target) == [msg]


def test_k_above_n_raises_from_the_syndromes(in_tmp_dir):
    with pytest.raises(ValueError, match="^vector too long$"):
        wu_decode(5, 6, [1, 2, 3, 4, 5])
    assert trace(in_tmp_dir) == record1(5, 6, -1)


@pytest.mark.parametrize(
    "n, k, received, result",
    [
        (15, 5, [0, 0, 0], []),  # all syndromes zero, but no message part
        (15, 5, [0] * 10, []),
        (15, 5, [0] * 12, [[0, 0]]),  # the message part is what there is of it
        (15, 5, [0] * 10 + [7], [[0]]),  # one error, inside the short word
        (15, 5, [1, 2, 3], []),  # error positions past the end of the word
        (15, 5, [], []),
        # Positions past 255 repeat the first 255 and would index past the field tables.
        (300, 290, [0] * 260 + [1] + [0] * 39, []),
        (256, 250, [0] * 256, [[0] * 250]),
        (2**31 - 1, 2**31 - 10, [1, 2, 3], []),
        (2**31 - 1, 2**31 - 10, [0, 1], []),
    ],
)
def test_words_outside_the_code_limits_decode_without_faults(n, k, received, result):
    assert wu_decode(n, k, received, 0) == result


@pytest.mark.parametrize(
    "n, k, received",
    [
        (15, 5, SIX_ERRORS[:9]),  # shorter than n − k
        (15, 5, SIX_ERRORS[:12]),
        (15, 5, [c + 256 for c in SIX_ERRORS]),
        (300, 290, [0] * 260 + [1, 5, 7, 9, 11, 13, 200] + [0] * 33),
        (2**31 - 1, 2**31 - 11, list(range(1, 13))),
        (-5, -10, [1, 2, 3]),
        (40, 0, [1] * 40),
    ],
)
def test_words_outside_the_code_limits_on_the_list_path(n, k, received):
    result = wu_decode(n, k, received, -1)
    assert isinstance(result, list)


def test_the_trace_log_is_appended_to_never_emptied(in_tmp_dir):
    (in_tmp_dir / "debug.txt").write_text("earlier\n")
    wu_decode(15, 5, FIVE_ERRORS, 0)
    wu_decode(7, 3, [0] * 7, 1)
    assert trace(in_tmp_dir) == "earlier\n" + record1(15, 5, 0) + record1(7, 3, 1)


# One process's share of the concurrent decodes: the codeword path writes the entry record
# alone, the list path its groups of parameter, system, nullspace and series records as well.
def _decode_many(n):
    for _ in range(150):
        wu_decode(n, 5, [0] * n, 0)
        wu_decode(15, 5, SIX_ERRORS, -1)


def test_records_of_concurrent_processes_stay_whole_lines(in_tmp_dir, tmp_path_factory):
    sizes = (15, 150, 1500, 15000)
    ctx = multiprocessing.get_context("forkserver")
    procs = [ctx.Process(target=_decode_many, args=(n,)) for n in sizes]
    for p in procs:
        p.start()
    for p in procs:
        p.join()
    concurrent = Counter(trace(in_tmp_dir).splitlines(keepends=True))
    os.chdir(tmp_path_factory.mktemp("serial"))
    for n in sizes:
        _decode_many(n)
    assert concurrent == Counter(Path("debug.txt").read_text().splitlines(keepends=True))


# Trace logs that cannot be written, each with what must be left of it. Root ignores permission
# bits, so the decodes run in a child that drops to an unprivileged user when tests run as root.
def _debug_is_a_directory(d):
    (d / "debug.txt").mkdir()
    return lambda: list((d / "debug.txt").iterdir()) == []


def _debug_is_read_only(d):
    (d / "debug.txt").write_text("earlier\n")
    (d / "debug.txt").chmod(0o444)
    return lambda: (d / "debug.txt").read_text() == "earlier\n"


def _directory_is_read_only(d):
    d.chmod(0o555)
    return lambda: not (d / "debug.txt").exists()


def _debug_is_a_full_device(d):
    (d / "debug.txt").symlink_to("/dev/full")
    return lambda: (d / "debug.txt").is_symlink()


NOBODY = 65534
FAULT_WORDS = [(15, 5, FIVE_ERRORS, 5), (15, 5, FIVE_ERRORS, -1), (15, 5, SIX_ERRORS, -1),
               (15, 5, [c ^ 1 for c in SIX_ERRORS], -1), (7, 3, [0] * 7, -1)]


def _decode_unprivileged(directory, words):
    r, w = os.pipe()
    pid = os.fork()
    if pid == 0:  # the child: never returns into pytest
        status = 1
        try:
            os.close(r)
            if os.geteuid() == 0:
                os.setgid(NOBODY)
                os.setuid(NOBODY)
            os.chdir(directory)
            os.write(w, json.dumps([wu_decode(*args) for args in words]).encode())
            status = 0
        finally:
            os._exit(status)
    os.close(w)
    with os.fdopen(r, "rb") as f:
        out = f.read()
    _, status = os.waitpid(pid, 0)
    assert os.waitstatus_to_exitcode(status) == 0
    return json.loads(out)


@pytest.mark.parametrize(
    "make_fault",
    [_debug_is_a_directory, _debug_is_read_only, _directory_is_read_only, _debug_is_a_full_device],
)
def test_a_trace_log_that_cannot_be_written_changes_no_result(in_tmp_dir, make_fault):
    expected = [wu_decode(*args) for args in FAULT_WORDS]
    # Outside pytest's own temporary tree, whose parents the unprivileged user cannot enter.
    faulty = Path(tempfile.mkdtemp(prefix="rsl_trace_fault_"))
    try:
        faulty.chmod(0o777)
        left_alone = make_fault(faulty)
        assert _decode_unprivileged(faulty, FAULT_WORDS) == expected
        assert left_alone()
    finally:
        faulty.chmod(0o755)
        shutil.rmtree(faulty)


@pytest.mark.parametrize("k", range(2**31 - 40, 2**31 - 1, 3))
def test_absurd_code_lengths_end_in_a_list_or_memory_error(k):
    # Wrapped 32-bit parameters can pass every size test for such n; the kernels' memory caps
    # then refuse the work instead of the machine running out of memory.
    received = list(range(1, 20)) + [1] * 19
    try:
        assert isinstance(wu_decode(2**31 - 1, k, received, -1), list)
    except MemoryError:
        pass


def test_a_wrapped_parameter_search_ends_in_the_fallback_with_the_true_count(in_tmp_dir):
    # For n >= 159 wu_params' 32-bit N can wrap and pass its bound, reporting ok with m and Ly
    # in the thousands: about 10^9 monomials, which the decode must count, not build.
    msg = [1, 2, 3, 4, 5]
    word = [c ^ 1 if i < 23 else c for i, c in enumerate(encode(182, 5, msg))]
    assert wu_decode(182, 5, word) == [msg]
    # m = 3563, Ly = 4182, LQ = 240, w = −132: nu = Σ_{i <= 4182} (241 + 132·i).
    assert trace(in_tmp_dir) == record1(182, 5, -1) + (
        "t=155, L_Lam=23, L_xB=155, ok=1\n"
        "max_c = -991917236, nu = 1155566299\n"
    )


@pytest.mark.parametrize("n", range(2, 256))
def test_no_valid_word_raises(n):
    # Per code, the zero codeword with one error more than the classical path corrects.
    rng = random.Random(n)
    for k in range(1, n):
        errors = rng.sample(range(n), (n - k) // 2 + 1)
        word = [rng.randrange(1, 256) if i in errors else 0 for i in range(n)]
        assert all(len(c) == k for c in wu_decode(n, k, word))


def _run_child(code, cwd):
    # A regression must fail the test, not hang the suite.
    done = subprocess.run([sys.executable, "-c", code], cwd=cwd, capture_output=True, text=True,
                          timeout=60, check=True)
    return json.loads(done.stdout)


def test_a_fifo_without_a_reader_is_skipped_not_waited_on(in_tmp_dir):
    os.mkfifo(in_tmp_dir / "debug.txt")
    code = f"import json, rsl_engine; print(json.dumps(rsl_engine.wu_decode(15, 5, {SIX_ERRORS})))"
    assert _run_child(code, in_tmp_dir) == [SIX_ERRORS_MSG]
    assert (in_tmp_dir / "debug.txt").is_fifo()


# Under a file-size limit each write is cut short at the limit (Python ignores SIGXFSZ); the
# child decodes once per limit, from 0 to the whole trace's length, each in a fresh directory.
FSIZE_CHILD = """
import json, os, resource, sys, rsl_engine
word, limits = json.loads(sys.argv[1])
logs = []
for limit in limits:
    os.mkdir(str(limit))
    os.chdir(str(limit))
    resource.setrlimit(resource.RLIMIT_FSIZE, (limit, resource.RLIM_INFINITY))
    rsl_engine.wu_decode(15, 5, word)
    resource.setrlimit(resource.RLIMIT_FSIZE, (resource.RLIM_INFINITY, resource.RLIM_INFINITY))
    rsl_engine.wu_decode(15, 5, word)  # after the limit is lifted: whole records again
    logs.append(open("debug.txt").read())
    os.chdir("..")
print(json.dumps(logs))
"""


def _is_subsequence(lines, of):
    it = iter(of)
    return all(line in it for line in lines)


@pytest.mark.parametrize("word", [SIX_ERRORS, FIVE_ERRORS])
def test_writes_cut_short_by_a_file_size_limit_leave_whole_lines(in_tmp_dir, word):
    wu_decode(15, 5, word)
    full = trace(in_tmp_dir)
    (in_tmp_dir / "debug.txt").unlink()
    code = FSIZE_CHILD.replace("sys.argv[1]", repr(json.dumps([word, list(range(len(full)))])))
    for limit, log in enumerate(_run_child(code, in_tmp_dir)):
        cut, rest = log[: len(log) - len(full)], log[len(log) - len(full):]
        assert rest == full, limit
        assert len(cut) <= limit and (cut == "" or cut.endswith("\n")), limit
        assert _is_subsequence(cut.splitlines(True), full.splitlines(True)), limit
