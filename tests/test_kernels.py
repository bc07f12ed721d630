"""RSL_ISA and rsl.isa(): the instruction set is forced when the modules load, refused there
when the CPU lacks it, and changes no result."""

import os
import subprocess
import sys

import pytest

import rsl

NAMES = ("reference", "scalar", "avx2", "avx512bw", "gfni")

# A list decode past the classical radius, its trace, and a soft decode, printed by a child.
DECODES = """\
import random, numpy as np, rsl, rsl_engine
print(rsl.isa())
rng = random.Random(5)
for n, k, e in [(71, 30, 25), (31, 11, 12)]:
    msg, word = rsl.noisy_word(n, k, e, rng)
    print(rsl_engine.wu_decode(n, k, word, e))
print(open("debug.txt").read())
code = rsl.ReedSolomon(255, 239)
g = np.random.default_rng(7)
sent = code.encode(g.integers(0, 256, (6, 239), dtype=np.uint8))
bits = np.unpackbits(sent[..., None], axis=-1, bitorder="little")
llr = 4 * (1 - 2.0 * bits) + g.normal(0, 3.6, bits.shape)
for kw in ({"method": "chase", "eta": 4}, {"method": "kv", "multiplicity": 2}):
    messages, decoded = code.decode_soft(llr, threads=1, **kw)
    print(messages.tobytes().hex(), decoded.tolist())
"""


def run(code: str, isa: str | None, cwd) -> subprocess.CompletedProcess:
    env = {k: v for k, v in os.environ.items() if k != "RSL_ISA"}
    if isa is not None:
        env["RSL_ISA"] = isa
    return subprocess.run([sys.executable, "-c", code], env=env, cwd=cwd, capture_output=True,
                          text=True)


@pytest.fixture(scope="module")
def best(tmp_path_factory):
    """The instruction set this CPU runs when nothing is forced."""
    res = run("import rsl; print(rsl.isa())", None, tmp_path_factory.mktemp("best"))
    assert res.returncode == 0, res.stderr
    return res.stdout.strip()


def test_isa_names_what_runs(best):
    assert best in NAMES[1:]
    assert rsl.isa() == os.environ.get("RSL_ISA", best)


# Every variant this CPU has gives the same lists, trace and soft decisions as the reference.
def test_every_variant_decodes_alike(best, tmp_path):
    have = NAMES[: NAMES.index(best) + 1]
    out = {}
    for isa in have:
        (tmp_path / isa).mkdir()
        res = run(DECODES, isa, tmp_path / isa)
        assert res.returncode == 0, res.stderr
        first, _, rest = res.stdout.partition("\n")
        assert first == isa
        out[isa] = rest
    assert "[[" in out["reference"]  # the list decodes found their messages
    assert all(o == out["reference"] for o in out.values())


@pytest.mark.parametrize("module", ["rsl", "rsl_engine"])
@pytest.mark.parametrize(
    "isa, message",
    [
        ("sse2", "RSL_ISA=sse2: no instruction set is called sse2; choose one of reference, "
                 "scalar, avx2, avx512bw, gfni"),
        ("AVX2", "RSL_ISA=AVX2: no instruction set is called AVX2;"),
        (" avx2", "RSL_ISA= avx2: no instruction set is called  avx2;"),
    ],
)
def test_an_unknown_name_is_refused_at_import(module, isa, message, tmp_path):
    res = run(f"import {module}", isa, tmp_path)
    assert res.returncode != 0
    assert f"ImportError: {message}" in res.stderr


@pytest.mark.parametrize("module", ["rsl", "rsl_engine"])
def test_a_set_the_cpu_lacks_is_refused_at_import(module, best, tmp_path):
    if best == "gfni":
        pytest.skip("this CPU has every instruction set")
    lacking = NAMES[NAMES.index(best) + 1]
    have = ", ".join(NAMES[: NAMES.index(best) + 1])
    res = run(f"import {module}", lacking, tmp_path)
    assert res.returncode != 0
    last = res.stderr.strip().splitlines()[-1]
    assert last == f"ImportError: RSL_ISA={lacking}: this CPU lacks {lacking}; it runs {have}"


def test_an_empty_value_leaves_the_cpus_choice(best, tmp_path):
    res = run("import rsl, rsl_engine; print(rsl.isa())", "", tmp_path)
    assert res.returncode == 0, res.stderr
    assert res.stdout.strip() == best
