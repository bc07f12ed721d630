"""The speed table of the README: each figure beside its anchors, as ratios from one run.

Run by `scripts/dev.sh compare`, which builds the bench preset and runs the Google Benchmark
programs with --benchmark_format=json; this script reads their JSON, times wu_decode from
Python on the very words the native benchmarks decoded, and prints the README's block as it
stands: the line naming the machine, the table, and the note under it. Paste it whole.

    python bench/compare.py --json DIR [--words FILE]
"""

import argparse
import datetime
import json
import os
import platform
import re
import statistics
import time
from pathlib import Path

from rsl_engine import wu_decode

FLAGS = ("avx2", "avx512f", "avx512bw", "avx512vl", "gfni", "vpclmulqdq")
# What each anchor is called in the table; names not listed are shown as they come.
ANCHORS = {"reference": "reference", "m4rie": "M4RIE", "libfec": "libfec",
           "ours_avx2": "ours on AVX2", "ours_scalar": "ours, scalar", "dense": "dense"}
TIME_SCALE = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}


def machine_line(context: dict[str, str]) -> str:
    model, flags = platform.processor() or "unknown CPU", set()
    try:
        for line in Path("/proc/cpuinfo").read_text().splitlines():
            if line.startswith("model name") and ":" in line:
                model = line.split(":", 1)[1].strip()
            elif line.startswith("flags") and ":" in line:
                flags = set(line.split(":", 1)[1].split())
    except OSError:
        pass
    have = " ".join(f for f in FLAGS if f in flags) or "none of " + ", ".join(FLAGS)
    cores = len(os.sched_getaffinity(0))
    # Google Benchmark stamps its context with the start time of the native run.
    try:
        start = datetime.datetime.fromisoformat(context["date"])
    except (KeyError, ValueError):
        start = datetime.datetime.now().astimezone()
    start = start.astimezone(datetime.UTC).strftime("%Y-%m-%d %H:%M UTC")
    load = os.getloadavg()[2]
    return (f"One run of `scripts/dev.sh compare`, started {start}: {model}, {cores} cores "
            f"({have}), kernels chosen at run time: {context.get('rsl_isa', 'unknown')}; "
            f"load average over the last 15 minutes {load:.1f}.")


def load_benchmarks(json_dir: Path) -> tuple[dict[str, dict[str, float]], dict[str, str]]:
    """By benchmark name: seconds per iteration ("cpu" and "real") and the label's numbers;
    and the programs' contexts. Names keep the order the programs ran them in."""
    found, context = {}, {}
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
            scale = TIME_SCALE[b.get("time_unit", "ns")]
            found[name] = {"cpu": b["cpu_time"] * scale, "real": b["real_time"] * scale,
                           "label": b.get("label", "")}
    return found, context


def decode_times(found: dict[str, dict]) -> dict[str, float]:
    """CPU seconds by name; the whole native decodes of bench_list_decode, which are named by
    their code's index, are renamed wu_decode_interp/<structured|dense>/<n>_<k> from their
    label "(n, k)/errors"."""
    times = {}
    for name, b in found.items():
        m = re.match(r"BM_wu_decode/(\w+)/\d+$", name)
        label = re.match(r"\((\d+), (\d+)\)", str(b["label"]))
        if m and label:
            name = f"wu_decode_interp/{m.group(1)}/{label.group(1)}_{label.group(2)}"
        times[name] = b["cpu"]
    return times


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


def python_timings(words) -> tuple[dict[str, float], dict[str, int]]:
    """CPU seconds per word by name, and each list code's number of errors."""
    times, errors_of = {}, {}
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
            errors_of[f"{n}_{k}"] = errors
    return times, errors_of


def fmt_time(s: float | None) -> str:
    if s is None:
        return "—"
    for unit, f in (("s", 1.0), ("ms", 1e-3), ("µs", 1e-6), ("ns", 1e-9)):
        if s >= f:
            return f"{s / f:.3g} {unit}"
    return f"{s / 1e-9:.3g} ns"


def fmt_ratio(anchor: float | None, ours: float | None) -> str:
    if anchor is None or ours is None or ours == 0:
        return "—"
    return f"{anchor / ours:.1f}×"


def impls(t: dict[str, float], prefix: str, suffix: str) -> list[str]:
    """The implementations timed as prefix/<impl>/suffix, in the order they ran."""
    return [name[len(prefix) + 1 : -len(suffix) - 1] for name in t
            if name.startswith(prefix + "/") and name.endswith("/" + suffix)
            and name.count("/") == prefix.count("/") + suffix.count("/") + 2]


def stages(t: dict[str, float], family: str, nk: str) -> list[str]:
    """The stages timed as family/<stage>/ours/<nk>, in the order they ran."""
    return [name.split("/")[1] for name in t
            if re.fullmatch(rf"{family}/\w+/ours/{nk}", name)]


def anchors(t: dict[str, float], prefix: str, suffix: str) -> list[tuple[str, float | None]]:
    """Every other implementation of the figure: the named ones first, in ANCHORS' order."""
    order = list(ANCHORS)
    found = sorted((i for i in impls(t, prefix, suffix) if i != "ours"),
                   key=lambda i: order.index(i) if i in order else len(order))
    return [(ANCHORS.get(i, i), t.get(f"{prefix}/{i}/{suffix}")) for i in found]


# A target: the anchor it is measured against and the least ratio that meets it.
Target = tuple[str, float, str]


def rows(t: dict[str, float], errors_of: dict[str, int]):
    """(figure, ours, [(anchor, anchor time)], [targets]) in the README's order."""
    shapes = sorted({m.group(1, 2) for name in t
                     if (m := re.match(r"nullspace/\w+/(\d+x\d+)/(\w+)$", name))},
                    key=lambda s: (int(s[0].split("x")[0]), s[1]))
    for shape, rank in shapes:
        key = f"{shape}/{rank}"
        target = ([("reference", 50, "≥50× ref"), ("M4RIE", 3, "≥3× M4RIE")]
                  if shape.startswith("2000x") else [])
        yield (f"nullspace {shape.replace('x', ' × ')}, {rank} rank",
               t.get(f"nullspace/ours/{key}"), anchors(t, "nullspace", key), target)
    if "build_interp/ours/71_30" in t:
        yield ("build_interp (71, 30), as bytes", t.get("build_interp/ours/71_30"),
               [(("zeroing its bytes" if i == "zero_bytes" else ANCHORS.get(i, i)),
                 t.get(f"build_interp/{i}/71_30"))
                for i in impls(t, "build_interp", "71_30") if i != "ours"],
               [("reference", 10, "≥10× ref")])
    if "wu_decode_whole/ours/71_30" in t:
        yield ("wu_decode(71, 30, word, 25), 25 errors, whole native decode",
               t.get("wu_decode_whole/ours/71_30"),
               [(ANCHORS.get(i, i) if i.startswith("ours") else
                 f"{ANCHORS.get(i, i)} echelonizing its matrix",
                 t.get(f"wu_decode_whole/{i}/71_30"))
                for i in impls(t, "wu_decode_whole", "71_30") if i != "ours"],
               [("M4RIE echelonizing its matrix", 60, "≥60× M4RIE")])
    yield ("classical path (255, 223), 16 errors, native", t.get("classical/ours/255_223"),
           anchors(t, "classical", "255_223") or [("libfec", None)],
           [("libfec", 5, "≥5× libfec")])
    for stage in stages(t, "classical_stage", "255_223"):
        yield (f"  {stage}", t.get(f"classical_stage/{stage}/ours/255_223"),
               anchors(t, f"classical_stage/{stage}", "255_223"), [])
    libfec = t.get("classical/libfec/255_223")
    one, two = t.get("batch_wall/1"), t.get("batch_wall/2")
    yield ("ReedSolomon batch (255, 223), 1 thread, wall clock per word", one,
           [("libfec", libfec)], [("libfec", 10, "≥10× libfec")])
    yield ("  the same on 2 threads, wall clock", two, [("1 thread", one)], [])
    yield ("wu_decode(255, 223, word, 0) from Python", t.get("python/classical/255_223"),
           [("libfec", libfec)], [("libfec", 1, ">1× libfec")])
    codes = {name.split("/")[-1] for name in t
             if name.startswith(("python/wu_decode/", "wu_decode/ours/"))}
    for nk in sorted(codes, key=lambda s: tuple(int(x) for x in s.split("_"))):
        target = [("reference", 20, "≥20× ref")] if nk in ("71_30", "199_130") else []
        found = t.get(f"python/found/{nk}")
        code = f"({nk.replace('_', ', ')})"
        errors = f" with {errors_of[nk]} errors," if nk in errors_of else ""
        label = f"wu_decode {code}{errors} from Python, per word"
        if found is not None and found < 1:
            label += f" (found {found:.0%})"
        yield (label, t.get(f"python/wu_decode/{nk}"),
               [("native", t.get(f"wu_decode/ours/{nk}"))] + anchors(t, "wu_decode", nk), target)
        if f"wu_decode_interp/structured/{nk}" in t:
            yield ("  native, structured interpolation", t[f"wu_decode_interp/structured/{nk}"],
                   [(f"{ANCHORS.get(i, i)} elimination", t.get(f"wu_decode_interp/{i}/{nk}"))
                    for i in impls(t, "wu_decode_interp", nk) if i != "structured"], [])
        for stage in stages(t, "list_stage", nk):
            yield (f"  {stage}", t.get(f"list_stage/{stage}/ours/{nk}"),
                   anchors(t, f"list_stage/{stage}", nk), [])


def verdict(targets: list[Target], measured: dict[str, str]) -> str:
    """Each target with whether this run meets it."""
    out = []
    for anchor, least, text in targets:
        r = measured.get(anchor, "—")
        if r == "—":
            out.append(f"{text}: not measured")
        else:
            ok = float(r.rstrip("×")) > least if text.startswith(">") else \
                float(r.rstrip("×")) >= least
            out.append(f"{text}: {'met' if ok else 'NOT met'}")
    return "; ".join(out)


def table(times: dict[str, float], errors_of: dict[str, int]) -> list[str]:
    head = ("figure", "ours", "anchor", "anchor time", "ratio", "target")
    out = [head]
    for figure, ours, anchor_times, targets in rows(times, errors_of):
        ratios = {name: fmt_ratio(anchor, ours) for name, anchor in anchor_times}
        for i, (name, anchor) in enumerate(anchor_times or [("", None)]):
            out.append((figure if i == 0 else "", fmt_time(ours) if i == 0 else "", name,
                        fmt_time(anchor) if name else "", ratios.get(name, ""),
                        verdict(targets, ratios) if i == 0 else ""))
    widths = [max(len(r[c]) for r in out) for c in range(len(head))]
    lines = []
    for i, r in enumerate(out):
        lines.append("| " + " | ".join(c.ljust(w) for c, w in zip(r, widths)) + " |")
        if i == 0:
            lines.append("|" + "|".join("-" * (w + 2) for w in widths) + "|")
    return lines


def main() -> None:
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--json", type=Path, required=True, help="directory of benchmark JSON files")
    ap.add_argument("--words", type=Path, help="words written by bench_decode_peers")
    args = ap.parse_args()
    if not args.json.is_dir():
        ap.error(f"--json {args.json}: not a directory")

    found, context = load_benchmarks(args.json)
    times = decode_times(found)
    # One iteration of the batch decodes 10 000 words on a pool of threads: wall clock.
    for threads in (1, 2):
        if (b := found.get(f"classical_batch/255_223/{threads}")) is not None:
            times[f"batch_wall/{threads}"] = b["real"] / 10000
    errors_of = {}
    if args.words and args.words.exists():
        python, errors_of = python_timings(load_words(args.words))
        times.update(python)

    print(machine_line(context) + " CPU time per call or per word (wall clock where the row "
          "says so); ratio = anchor time / our time, above 1: ours is faster.")
    print()
    print("\n".join(table(times, errors_of)))
    print()
    print("Each ratio divides two times taken in this one run. The machine was shared (other "
          "builds and tests ran on the same cores), so a single time can move by tens of per "
          "cent from one run to the next; the ratios move much less.")


if __name__ == "__main__":
    main()
