"""One table: each figure of the speed work beside its anchors, as ratios.

Run by `scripts/dev.sh compare`, which builds the bench preset and runs the Google Benchmark
programs with --benchmark_format=json; this script reads their JSON, times wu_decode from
Python on the very words the native benchmarks decoded, and prints the table. Times are CPU
times (the machine may be shared), per call or per word.

    python bench/compare.py --json DIR --words FILE
"""

import argparse
import json
import platform
import re
import statistics
import time
from pathlib import Path

from rsl_engine import wu_decode

FLAGS = ("avx2", "avx512f", "avx512bw", "avx512vl", "gfni", "vpclmulqdq")


def cpu_line() -> str:
    model, flags = platform.processor() or "unknown CPU", set()
    try:
        for line in Path("/proc/cpuinfo").read_text().splitlines():
            if line.startswith("model name") and ":" in line:
                model = line.split(":", 1)[1].strip()
            elif line.startswith("flags") and ":" in line:
                flags = set(line.split(":", 1)[1].split())
    except OSError:
        pass
    return f"{model}; flags: {' '.join(f for f in FLAGS if f in flags) or 'none of ' + ','.join(FLAGS)}"


def load_benchmarks(json_dir: Path) -> tuple[dict[str, float], dict[str, str]]:
    """Seconds per iteration (CPU time) by benchmark name, and the programs' contexts."""
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
    times, context = {}, {}
    for path in sorted(json_dir.glob("*.json")):
        try:
            data = json.loads(path.read_text())
        except (OSError, ValueError):
            continue
        context.update({k: str(v) for k, v in data.get("context", {}).items()})
        for b in data.get("benchmarks", []):
            if b.get("run_type", "iteration") != "iteration" or b.get("error_occurred"):
                continue
            # Fixed iteration counts and the like show up as suffixes of the name.
            name = re.sub(r"(/(iterations|min_time|repeats):[^/]*|/real_time)+$", "", b["name"])
            times[name] = b["cpu_time"] * scale[b.get("time_unit", "ns")]
    return times, context


def load_words(path: Path) -> dict[tuple[int, int, int], list[tuple[list[int], list[int]]]]:
    words = {}
    for line in path.read_text().splitlines():
        v = [int(x) for x in line.split()]
        n, k, errors = v[:3]
        words.setdefault((n, k, errors), []).append((v[3 : 3 + k], v[3 + k :]))
    return words


def per_call(fn, rounds: int) -> float:
    """Median CPU seconds of one call over `rounds` runs."""
    out = []
    for _ in range(rounds):
        t = time.process_time_ns()
        fn()
        out.append((time.process_time_ns() - t) * 1e-9)
    return statistics.median(out)


def python_timings(words) -> dict[str, float]:
    times = {}
    for (n, k, errors), ws in words.items():
        if (n, k) == (255, 223):
            def batch():
                for msg, r in ws:
                    assert wu_decode(n, k, r, 0) == [msg]
            times["python/classical/255_223"] = per_call(batch, 20) / len(ws)
        else:
            rounds = 1 if n >= 71 else 5
            found = sum(msg in wu_decode(n, k, r, -1) for msg, r in ws)
            per_word = [per_call(lambda r=r: wu_decode(n, k, r, -1), rounds) for _, r in ws]
            times[f"python/wu_decode/{n}_{k}"] = statistics.mean(per_word)
            times[f"python/found/{n}_{k}"] = found / len(ws)
    return times


def fmt_time(s: float | None) -> str:
    if s is None:
        return "—"
    for unit, f in (("s", 1.0), ("ms", 1e-3), ("µs", 1e-6), ("ns", 1e-9)):
        if s >= f:
            return f"{s / f:.3g} {unit}"
    return f"{s / 1e-9:.3g} ns"


def ratio(anchor: float | None, ours: float | None) -> str:
    if anchor is None or ours is None or ours == 0:
        return "—"
    return f"{anchor / ours:.1f}×"


def rows(t: dict[str, float]):
    """(figure, ours, [(anchor name, anchor time)], target) in the order of the issue."""
    shapes = sorted({m.group(1, 2) for name in t
                     if (m := re.match(r"nullspace/\w+/(\d+x\d+)/(\w+)$", name))},
                    key=lambda s: (int(s[0].split("x")[0]), s[1]))
    for shape, rank in shapes:
        key = f"{shape}/{rank}"
        target = "≥50× ref, ≥3× M4RIE" if shape.startswith("2000x") else ""
        yield (f"nullspace {shape} {rank}", t.get(f"nullspace/ours/{key}"),
               [("reference", t.get(f"nullspace/reference/{key}")),
                ("M4RIE", t.get(f"nullspace/m4rie/{key}"))], target)
    if "build_interp/ours/71_30" in t:
        yield ("build_interp (71, 30)", t.get("build_interp/ours/71_30"),
               [("reference", t.get("build_interp/reference/71_30"))], "≥10× ref")
    yield ("classical path (255, 223), 16 errors, native", t.get("classical/ours/255_223"),
           [("libfec", t.get("classical/libfec/255_223")),
            ("reference", t.get("classical/reference/255_223"))], "≥5× libfec")
    for stage in ("syndromes", "berlekamp_massey", "chien_search", "correct_at_positions"):
        key = f"classical_stage/{stage}/%s/255_223"
        yield (f"  {stage}", t.get(key % "ours"), [("reference", t.get(key % "reference"))], "")
    # One iteration of the batch decodes 10 000 words; its processor time is the calling
    # thread's, which on one thread is all of it.
    batch = t.get("classical_batch/255_223/1")
    yield ("rsl.ReedSolomon batch (255, 223), per word, 1 thread",
           batch / 10000 if batch is not None else None,
           [("libfec", t.get("classical/libfec/255_223"))], "≥10× libfec")
    yield ("wu_decode(255, 223, word, 0) from Python", t.get("python/classical/255_223"),
           [("libfec", t.get("classical/libfec/255_223"))], ">1× libfec")
    for nk in sorted({name.split("/")[-1] for name in t if name.startswith("python/wu_decode/")},
                     key=lambda s: int(s.split("_")[0])):
        target = "≥20× ref" if nk in ("71_30", "199_130") else ""
        found = t.get(f"python/found/{nk}")
        label = f"wu_decode {nk.replace('_', ', ')} from Python, per word"
        if found is not None and found < 1:
            label += f" (found {found:.0%})"
        yield (label, t.get(f"python/wu_decode/{nk}"),
               [("reference", t.get(f"wu_decode/reference/{nk}")),
                ("native", t.get(f"wu_decode/ours/{nk}"))], target)
        for stage in ("classical", "interpolation", "roots", "recovery"):
            key = f"list_stage/{stage}/%s/{nk}"
            if key % "ours" in t:
                yield (f"  {stage}", t.get(key % "ours"),
                       [("reference", t.get(key % "reference"))], "")


def main() -> None:
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--json", type=Path, required=True, help="directory of benchmark JSON files")
    ap.add_argument("--words", type=Path, help="words written by bench_decode_peers")
    args = ap.parse_args()

    times, context = load_benchmarks(args.json)
    if args.words and args.words.exists():
        times.update(python_timings(load_words(args.words)))

    print(f"CPU: {cpu_line()}")
    print(f"kernels: {context.get('rsl_isa', 'unknown')} (chosen at run time); CPU times, "
          "ratio = anchor time / our time (above 1: we are faster)")
    print()
    head = ("figure", "ours", "anchor", "anchor time", "ratio", "target")
    table = [head]
    for figure, ours, anchors, target in rows(times):
        for i, (name, anchor) in enumerate(anchors):
            table.append((figure if i == 0 else "", fmt_time(ours) if i == 0 else "", name,
                          fmt_time(anchor), ratio(anchor, ours), target if i == 0 else ""))
    widths = [max(len(r[c]) for r in table) for c in range(len(head))]
    for i, r in enumerate(table):
        print("| " + " | ".join(c.ljust(w) for c, w in zip(r, widths)) + " |")
        if i == 0:
            print("|" + "|".join("-" * (w + 2) for w in widths) + "|")


if __name__ == "__main__":
    main()
