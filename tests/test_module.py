"""What every caller sees of the module itself: docstrings, registry, argument conversion."""

import importlib
import shutil
import subprocess
import sys
from pathlib import Path

import pytest

import rsl_engine

# The registry, in the order the functions are defined.
REGISTRY = [
    ("pmul", "Polynomial multiply over GF(2^8)"),
    ("peval", "Polynomial evaluate over GF(2^8)"),
    ("berlekamp_massey", "Berlekamp-Massey over GF(2^8)"),
    ("build_interp", "Build interpolation matrix (the #1 hotspot)"),
    ("nullspace", "Nullspace via GF(2^8) Gaussian elimination"),
    ("chien_search", "Chien search for error positions"),
    ("hensel_series", "Hensel lifting for power series roots"),
    ("rr_series", "RR series (DFS fallback root finder)"),
    ("monomial_list", "Build monomial support list"),
    ("vec_to_Q", "Reconstruct Q polynomial from nullspace vector"),
    ("wu_params", "Compute Wu decoder parameters"),
    ("recover_from_series", "Recover message candidates from power series"),
    ("wu_decode", "Full Wu list decode over GF(2^8)"),
    ("rs_syndromes", "Compute RS syndromes"),
]

INT = "typing.SupportsInt | typing.SupportsIndex"
SEQ = f"collections.abc.Sequence[{INT}]"
PAIRS = f"collections.abc.Sequence[tuple[{INT}, {INT}]]"
SEQ2 = f"collections.abc.Sequence[{SEQ}]"

SIGNATURES = {
    "pmul": f"pmul(arg0: {SEQ}, arg1: {SEQ}) -> list[int]",
    "peval": f"peval(arg0: {SEQ}, arg1: {INT}) -> int",
    "berlekamp_massey": f"berlekamp_massey(arg0: {SEQ}) -> tuple[list[int], list[int]]",
    "build_interp": f"build_interp(arg0: {SEQ}, arg1: {SEQ}, arg2: collections.abc.Sequence[bool], "
    f"arg3: {INT}, arg4: {PAIRS}, arg5: {INT}) -> list[list[int]]",
    "nullspace": f"nullspace(arg0: collections.abc.Sequence[{SEQ}]) -> list[list[int]]",
    "chien_search": f"chien_search(arg0: {SEQ}, arg1: {INT}) -> list[int]",
    "hensel_series": f"hensel_series(Q: {SEQ2}, K: {INT}, max_roots: {INT} = 64) -> list[list[int]]",
    "rr_series": f"rr_series(Q: {SEQ2}, K: {INT}, max_br: {INT} = 256) -> list[list[int]]",
    "monomial_list": f"monomial_list(arg0: {INT}, arg1: {INT}, arg2: {INT}) -> list[tuple[int, int]]",
    "vec_to_Q": f"vec_to_Q(arg0: {SEQ}, arg1: {PAIRS}, arg2: {INT}) -> list[list[int]]",
    "wu_params": f"wu_params(n: {INT}, k: {INT}, L_Lam: {INT}, L_B: {INT}, t: {INT} = -1) -> dict",
    "recover_from_series": f"recover_from_series(arg0: {INT}, arg1: {INT}, arg2: {SEQ}, "
    f"arg3: {SEQ}, arg4: {SEQ}, arg5: {INT}, arg6: {INT}, arg7: {INT}, arg8: {INT}, arg9: {SEQ})"
    " -> list[list[int]]",
    "wu_decode": f"wu_decode(n: {INT}, k: {INT}, received: {SEQ}, t_target: {INT} = -1)"
    " -> list[list[int]]",
    "rs_syndromes": f"rs_syndromes(arg0: {INT}, arg1: {INT}, arg2: {SEQ}) -> list[int]",
}


def test_module_docstring():
    assert rsl_engine.__doc__ == "C++ backend for GF(2^8) Wu list decoder (hot-path acceleration)"


def test_registry_names_in_definition_order():
    public = [name for name in vars(rsl_engine) if not name.startswith("_")]
    assert public == [name for name, _ in REGISTRY]


@pytest.mark.parametrize("name, doc", REGISTRY)
def test_function_docstrings(name, doc):
    assert getattr(rsl_engine, name).__doc__ == f"{SIGNATURES[name]}\n\n{doc}\n"


def test_reimport_gives_the_same_module_object():
    first = sys.modules.pop("rsl_engine")
    try:
        again = importlib.import_module("rsl_engine")
        assert again is first
        assert again.pmul([2], [128]) == [29]
    finally:
        sys.modules["rsl_engine"] = first


def test_only_the_init_symbol_is_exported():
    nm = shutil.which("nm")
    if nm is None:
        pytest.skip("nm is not installed")
    out = subprocess.run(
        [nm, "-D", "--defined-only", rsl_engine.__file__], capture_output=True, text=True, check=True
    ).stdout
    exported = {line.split()[-1] for line in out.splitlines() if line.split()[1] in "TDBRVW"}
    assert exported == {"PyInit_rsl_engine"}


def _other_cpython():
    roots = [Path("/usr/bin")] + sorted(Path.home().glob(".pyenv/versions/3.1[0-2]*/bin"))
    for root in roots:
        for exe in sorted(root.glob("python3.1[0-2]")):
            if exe.is_file():
                return exe
    return None


def test_other_interpreter_versions_are_refused(tmp_path):
    exe = _other_cpython()
    if exe is None:
        pytest.skip("no CPython other than 3.13 on this machine")
    # A plain rsl_engine.so is importable by any CPython, so the version guard itself answers.
    shutil.copy(rsl_engine.__file__, tmp_path / "rsl_engine.so")
    # Bind lazily so that the guard runs before any symbol the older interpreter lacks is needed.
    probe = "import os, sys; sys.setdlopenflags(os.RTLD_LAZY); import rsl_engine"
    res = subprocess.run([exe, "-c", probe], cwd=tmp_path, capture_output=True, text=True)
    assert res.returncode != 0
    assert "ImportError: Python version mismatch: module was compiled for Python 3.13, " \
        "but the interpreter version is incompatible: 3.1" in res.stderr


# Argument conversion is pybind11's; these pin down the parts callers rely on.
@pytest.mark.parametrize(
    "call",
    [
        lambda: rsl_engine.peval([1, 2], 2.0),  # floats are not integers
        lambda: rsl_engine.peval([1, 2], 2**31),  # outside signed 32-bit
        lambda: rsl_engine.peval([1, 2], -(2**31) - 1),
        lambda: rsl_engine.pmul([1, 2**31], [1]),
        lambda: rsl_engine.pmul([1.0], [1]),
        lambda: rsl_engine.pmul("ab", [1]),  # str is not a sequence of integers here
        lambda: rsl_engine.pmul(b"\x01", [1]),
        lambda: rsl_engine.pmul([1]),  # wrong number of arguments
        lambda: rsl_engine.pmul(a=[1], b=[2]),  # unnamed parameters take no keywords
        lambda: rsl_engine.peval(arg0=[1], arg1=2),
    ],
)
def test_unconvertible_arguments_raise_type_error(call):
    with pytest.raises(TypeError, match="incompatible function arguments"):
        call()


@pytest.mark.parametrize(
    "a, b",
    [
        ((1, 2), (3,)),
        ((c for c in [1, 2]), {3}),
        ({1: "x", 2: "y"}.keys(), frozenset([3])),
        (map(int, "12"), range(3, 4)),
    ],
)
def test_any_sequence_or_iterable_of_integers_converts(a, b):
    assert rsl_engine.pmul(a, b) == rsl_engine.pmul([1, 2], [3])


def test_index_objects_convert_and_inputs_are_not_modified():
    class Index:
        def __index__(self):
            return 2

    p = [1, 2, 3]
    assert rsl_engine.peval(p, Index()) == 9
    assert rsl_engine.pmul(p, p) == rsl_engine.pmul([1, 2, 3], [1, 2, 3])
    assert p == [1, 2, 3]


class Enormous:
    """A sequence that claims 2**62 entries: the converter's reserve fails before any is read."""

    def __len__(self):
        return 2**62

    def __getitem__(self, i):
        raise IndexError(i)


HUGE = Enormous()


@pytest.mark.parametrize(
    "call",
    [
        lambda: rsl_engine.pmul(HUGE, [1]),  # a list of integers
        lambda: rsl_engine.berlekamp_massey(HUGE),
        lambda: rsl_engine.nullspace(HUGE),  # a list of lists
        lambda: rsl_engine.nullspace([[1, 2], HUGE]),
        lambda: rsl_engine.hensel_series([HUGE], 3),
        lambda: rsl_engine.vec_to_Q([1], HUGE, 1),  # a list of pairs
        lambda: rsl_engine.build_interp([1], [1], [False], 1, HUGE, 1),
        lambda: rsl_engine.wu_decode(15, 5, HUGE),
    ],
)
def test_a_length_no_vector_can_hold_is_vector_too_long(call):
    with pytest.raises(ValueError, match="^vector too long$"):
        call()
