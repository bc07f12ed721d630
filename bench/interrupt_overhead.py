"""What polling for Ctrl-C costs: pmul, berlekamp_massey and nullspace timed in the installed module and in a
module built without the polling (the commit before it), alternately in one run.

    python bench/interrupt_overhead.py BASE_DIR [NEW_DIR]

BASE_DIR holds the other rsl_engine*.so, e.g. built from a checkout of the earlier commit with
`cmake -S . -B build -DRSL_BUILD_MODULE=ON -DCMAKE_BUILD_TYPE=Release`; NEW_DIR, one built the
same way from this checkout (compiler flags then match), else the installed module is timed. Each figure is the
best of several calls in a fresh interpreter; ratio = before / after (1.00: no cost).
"""

import json
import subprocess
import sys

CASES = {
    "pmul 3000 x 3000": (
        "a = [rng.randrange(256) for _ in range(3000)]; b = [rng.randrange(256) for _ in range(3000)]",
        "rsl_engine.pmul(a, b)",
    ),
    "pmul 20000 x 20000": (
        "a = [rng.randrange(256) for _ in range(20000)]; b = [rng.randrange(256) for _ in range(20000)]",
        "rsl_engine.pmul(a, b)",
    ),
    "berlekamp_massey 20000": (
        "S = [rng.randrange(256) for _ in range(20000)]",
        "rsl_engine.berlekamp_massey(S)",
    ),
    "nullspace 1024 x 1100": (
        "A = [[rng.randrange(256) for _ in range(1100)] for _ in range(1024)]",
        "rsl_engine.nullspace(A)",
    ),
    "nullspace 2048 x 2100": (
        "A = [[rng.randrange(256) for _ in range(2100)] for _ in range(2048)]",
        "rsl_engine.nullspace(A)",
    ),
}

CHILD = """
import json, random, sys, timeit
if sys.argv[1]:
    sys.path.insert(0, sys.argv[1])
import rsl_engine
rng = random.Random(7)
{setup}
print(json.dumps(min(timeit.repeat(lambda: {call}, number=1, repeat=7))))
"""


def best(path, setup, call):
    code = CHILD.format(setup=setup, call=call)
    out = subprocess.run([sys.executable, "-c", code, path], capture_output=True, text=True,
                         check=True)
    return json.loads(out.stdout)


def main(base, new=""):
    print(f"{'case':<24} {'before':>10} {'after':>10} {'ratio':>7}")
    for name, (setup, call) in CASES.items():
        before, after = [], []
        for _ in range(3):  # alternate, so a change in the machine's load hits both
            before.append(best(base, setup, call))
            after.append(best(new, setup, call))
        b, a = min(before), min(after)
        print(f"{name:<24} {b * 1e3:>8.2f}ms {a * 1e3:>8.2f}ms {b / a:>7.2f}")


if __name__ == "__main__":
    main(*sys.argv[1:3])
