"""Calling every function many times leaves the process's resident memory flat: nothing the
module allocates (native values, result lists, exception objects) outlives its call."""

import os

import pytest

import rsl_engine

# Decoder-shaped arguments: the worked list decode of n = 15, k = 5 and its stages.
SIX_ERRORS = [141, 166, 109, 130, 165, 247, 38, 79, 146, 133, 161, 32, 155, 52, 253]
LAM = [1, 51, 58, 136, 235, 38]
B = [0, 1, 200, 171, 13, 206]
TWO_SIMPLE = [[27, 15, 1, 1], [10, 3, 1], [1]]  # (y + 3 + x)(y + 9 + 2x + x^2)
MONS = rsl_engine.monomial_list(3, 6, 2)
XS = [rsl_engine.peval([0, 1], 142 if p else 1) for p in range(15)]

# name, arguments, calls. Every case returns normally except those that raise on purpose:
# their exception objects must not leak either.
CALLS = [
    ("pmul", (list(range(1, 30)), list(range(30, 0, -1))), 100_000),
    ("peval", (list(range(1, 30)), 7), 100_000),
    ("berlekamp_massey", (rsl_engine.rs_syndromes(15, 5, SIX_ERRORS),), 100_000),
    ("build_interp", (XS, list(range(15)), [p % 5 == 0 for p in range(15)], 2, MONS, 3), 100_000),
    ("nullspace", ([[(3 * i + j) % 7 for j in range(8)] for i in range(5)],), 100_000),
    ("chien_search", (LAM, 15), 100_000),
    ("hensel_series", (TWO_SIMPLE, 6), 100_000),
    ("rr_series", (TWO_SIMPLE, 6), 100_000),
    ("monomial_list", (7, 10, -1), 100_000),
    ("vec_to_Q", (list(range(len(MONS))), MONS, 3), 100_000),
    ("wu_params", (15, 5, 5, 5), 100_000),
    ("recover_from_series", (15, 5, [104, 244, 67, 69, 225], LAM, B, 5, 6, 6, 0, SIX_ERRORS),
     100_000),
    ("wu_decode", (15, 5, [0] * 15, 0), 100_000),  # a codeword: the entry record alone
    ("wu_decode", (15, 5, SIX_ERRORS), 2_000),  # the whole list path
    ("rs_syndromes", (15, 5, SIX_ERRORS), 100_000),
    ("rs_syndromes", (5, 6, [1]), 100_000),  # ValueError
    ("hensel_series", ([[0]], 2**31 - 1), 100_000),  # MemoryError, sized before lifting
]

# Allowed growth over the measured calls: a leak of 16 bytes per call is 1.6 MB over 100 000.
SLACK_KB = 1024


def rss_kb():
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * os.sysconf("SC_PAGESIZE") // 1024


def call_many(fn, args, times):
    for _ in range(times):
        try:
            fn(*args)
        except (ValueError, MemoryError):
            pass


@pytest.mark.parametrize("name, args, times", CALLS, ids=[f"{c[0]}-{i}" for i, c in enumerate(CALLS)])
def test_resident_memory_stays_flat(in_tmp_dir, name, args, times):
    fn = getattr(rsl_engine, name)
    call_many(fn, args, times // 10)  # allocator pools and the trace file reach their size
    before = rss_kb()
    call_many(fn, args, times)
    grown = rss_kb() - before
    print(f"{name}: {times} calls, resident {before} kB -> {before + grown} kB")
    assert grown < SLACK_KB
