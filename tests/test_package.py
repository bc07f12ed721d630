"""What the wheel ships beside the module: type stubs that mypy reads, and the rsl package's
documented examples."""

import ast
import doctest
import importlib
import re
import subprocess
import sys
from pathlib import Path

import pytest

import rsl
import rsl_engine

README = Path(__file__).resolve().parent.parent / "README.md"
STUB = Path(rsl.__file__).parent.parent / "rsl_engine-stubs" / "__init__.pyi"
MODULES = ["rsl", "rsl.params", "rsl.words", "rsl.code", "rsl.results", "rsl.channels",
           "rsl.trace", "rsl.sim",
           "rsl.sim.run", "rsl.sim.sources", "rsl.sim.point", "rsl.sim.stats", "rsl.sim.held_file",
           "rsl.sim.points_file", "rsl.sim.table_text", "rsl.sim.plots", "rsl.sim.table", "rsl.cli",
           "rsl.sim.decoders", "rsl.soft.channels",
           "rsl.cli.common", "rsl.cli.conventions",
           "rsl.cli.encode", "rsl.cli.decode", "rsl.cli.simulate", "rsl.cli.curves",
           "rsl.soft", "rsl.field", "rsl.convention", "rsl.conventions", "rsl.kernels",
           # the old module paths, kept for their users
           "rsl.codec", "rsl.simulation", "rsl.fer"]

USES_EVERY_FUNCTION = """\
import numpy as np
import rsl_engine as r

v = np.array([1, 2, 3], dtype=np.uint8)
A = np.array([[1, 2], [3, 4]], dtype=np.int64)
mons: list[tuple[int, int]] = r.monomial_list(2, 3, 1)
p: list[int] = r.pmul([1, 2], v)
x: int = r.peval((1, 2), 3)
Lam, B = r.berlekamp_massey(v)
M: list[list[int]] = r.build_interp(v, [1, 2, 3], [True, False, True], 1, mons, 2)
N: list[list[int]] = r.nullspace(A)
pos: list[int] = r.chien_search(Lam, 15)
s1: list[list[int]] = r.hensel_series(A, 3)
s2: list[list[int]] = r.rr_series(Q=A, K=3, max_br=10)
Q: list[list[int]] = r.vec_to_Q(v, np.array(mons), 2)
params: dict[str, int] = r.wu_params(15, 5, len(Lam) - 1, L_B=len(B) - 1)
c1: list[list[int]] = r.recover_from_series(15, 5, s1[0], Lam, B, 5, 6, 6, 0, [0] * 15)
c2: list[list[int]] = r.wu_decode(n=15, k=5, received=np.zeros(15, np.uint8), t_target=-1)
S: list[int] = r.rs_syndromes(15, 5, [0] * 15)
"""


def mypy(tmp_path, source):
    (tmp_path / "use.py").write_text(source)
    # Run from an empty directory: mypy must find rsl_engine's stubs among the installed packages.
    return subprocess.run(
        [sys.executable, "-m", "mypy", "--strict", "--no-incremental", "use.py"],
        cwd=tmp_path, capture_output=True, text=True,
    )


def test_mypy_accepts_lists_tuples_and_numpy_arrays_for_every_function(tmp_path):
    res = mypy(tmp_path, USES_EVERY_FUNCTION)
    assert res.returncode == 0, res.stdout


# A wrong call per line, each with what mypy must say about it.
WRONG = [
    ('bad: str = r.peval([1], 2)', 'expression has type "int", variable has type "str"'),
    ('r.pmul("ab", [1])', 'Argument 1 to "pmul" has incompatible type "str"'),
    ('r.pmul(arg0=[1], arg1=[2])', 'Unexpected keyword argument "arg0" for "pmul"'),
    ('r.wu_decode(15, 5, [0] * 15, t_target=1.5)', 'Argument "t_target" to "wu_decode" has '
     'incompatible type "float"'),
    ('r.hensel_series([[1]], 3, max_root=4)', 'Unexpected keyword argument "max_root"'),
    ('r.build_interp([1], [1], ["x"], 1, [(0, 0)], 1)', 'List item 0 has incompatible type "str"'),
]


def test_mypy_reads_the_installed_stubs(tmp_path):
    res = mypy(tmp_path, USES_EVERY_FUNCTION + "".join(line + "\n" for line, _ in WRONG))
    assert res.returncode == 1
    first = USES_EVERY_FUNCTION.count("\n") + 1
    for number, (_, message) in enumerate(WRONG, first):
        assert re.search(f"^use.py:{number}: error: .*{re.escape(message)}", res.stdout, re.M), (
            message, res.stdout)


def test_the_rsl_package_type_checks_strictly(tmp_path):
    res = subprocess.run([sys.executable, "-m", "mypy", "--strict", "--no-incremental", "-p", "rsl"],
                         cwd=tmp_path, capture_output=True, text=True)
    assert res.returncode == 0, res.stdout


def _stub_signature(fn: ast.FunctionDef) -> str:
    a = fn.args
    params = [p.arg for p in a.posonlyargs + a.args]
    defaults = [None] * (len(params) - len(a.defaults)) + [ast.unparse(d) for d in a.defaults]
    return ", ".join(p if d is None else f"{p}={d}" for p, d in zip(params, defaults))


def _runtime_signature(f) -> str:
    head = f.__doc__.splitlines()[0]  # "name(arg0: type, K: type = 64) -> result"
    params = re.findall(r"(\w+): [^=,]+?(?:\[[^\]]*\]+)?(?: = (-?\d+))?(?:, |\) ->)", head)
    return ", ".join(p if not d else f"{p}={d}" for p, d in params)


def test_the_stubs_name_the_registry_with_its_parameters_defaults_and_docstrings():
    tree = ast.parse(STUB.read_text())
    stubs = {f.name: f for f in tree.body if isinstance(f, ast.FunctionDef)}
    registry = [n for n in vars(rsl_engine) if not n.startswith("_")]
    assert list(stubs) == registry
    for name, fn in stubs.items():
        runtime = getattr(rsl_engine, name)
        assert _stub_signature(fn) == _runtime_signature(runtime), name
        assert runtime.__doc__.endswith(f"\n\n{ast.get_docstring(fn)}\n"), name
    # Positional-only exactly where the module gives no names.
    assert [n for n, f in stubs.items() if not f.args.posonlyargs] == [
        "hensel_series", "rr_series", "wu_params", "wu_decode"]


def test_the_packages_are_marked_typed():
    assert (Path(rsl.__file__).parent / "py.typed").is_file()
    assert STUB.is_file()


@pytest.mark.usefixtures("in_tmp_dir")
@pytest.mark.parametrize("name", MODULES)
def test_every_public_function_has_an_example_that_runs(name):
    module = importlib.import_module(name)
    for public in module.__all__:
        obj = getattr(module, public)
        if callable(obj) and not isinstance(obj, type):
            assert ">>>" in (obj.__doc__ or ""), f"{name}.{public} has no example"
    result = doctest.testmod(module, optionflags=doctest.ELLIPSIS)
    assert result.failed == 0
    assert result.attempted > 0


@pytest.mark.usefixtures("in_tmp_dir")
def test_the_readme_quick_start_runs():
    blocks = re.findall(r"^```python\n(.*?)^```", README.read_text(), re.M | re.S)
    assert blocks
    runner = doctest.DocTestRunner(optionflags=doctest.ELLIPSIS)
    for block in blocks:
        runner.run(doctest.DocTestParser().get_doctest(block, {}, "README", str(README), 0))
    assert runner.summarize(verbose=False).failed == 0


@pytest.mark.usefixtures("in_tmp_dir")
def test_the_list_decoding_guide_shows_the_table_the_example_prints():
    # The list-decoding guide's table is pasted from this script; a decoder change that moves a
    # figure must move the guide with it.
    script = README.parent / "examples" / "list_decoding_table.py"
    out = subprocess.run([sys.executable, str(script)], capture_output=True, text=True,
                         check=True).stdout
    rows = [line for line in out.splitlines() if line.startswith("| (")]
    assert rows
    page = (README.parent / "docs" / "list-decoding.md").read_text().splitlines()
    assert [line for line in rows if line not in page] == []
