#!/usr/bin/env python3
"""Turns the benchmark's removal logs and baseline timings into a report.

    bench-report.py OUT_DIR RUNS SCALE...

Reads OUT_DIR/removal-scaleS-runR.log, check-scaleS-runR.txt,
wall-scaleS-runR.txt and baseline-scaleS-runR.txt for each scale S and run R;
writes OUT_DIR/report.md (medians of the runs), report.tsv (every run), and
bench.png (median time against size per stage, with gnuplot when it is
there).
"""
import math
import os
import re
import shutil
import subprocess
import sys

STAGE_NAMES = {
    -2: "detection",
    -1: "installer pass",
    0: "0 stop agent",
    1: "1 agent folders",
    2: "2 registrations",
    3: "3 meeting files",
    4: "4 meeting records",
    5: "5 agent records",
    6: "6 suite registry",
    7: "7 agent leftovers",
    10: "10 schedule at restart",
}
TIMING = re.compile(r"wall (\d+) cpu (\d+) wait (\d+) peak-kib (\d+)")


def read(path, default=""):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read()
    except OSError:
        return default


def stage_timings(log_text):
    """{stage: (wall, cpu, wait)} and the largest peak memory, from the log's timing lines."""
    stages, peak, actions = {}, 0, {}
    for line in log_text.splitlines():
        fields = line.split("\t")
        if len(fields) < 5:
            continue
        try:
            stage = int(fields[0])
        except ValueError:
            continue
        if fields[2] == "timed" and fields[3] == "stage":
            m = TIMING.search(fields[4])
            if m:
                wall, cpu, wait, kib = (int(x) for x in m.groups())
                old = stages.get(stage, (0, 0, 0))
                stages[stage] = (old[0] + wall, old[1] + cpu, old[2] + wait)
                peak = max(peak, kib)
        else:
            actions[fields[2]] = actions.get(fields[2], 0) + 1
    return stages, peak, actions


def exponent(t1, t2, s1, s2):
    if t1 < 20 or t2 < 20 or s2 == s1:
        return None
    return math.log(t2 / t1) / math.log(s2 / s1)


def median(values):
    ordered = sorted(values)
    n = len(ordered)
    if n == 0:
        return None
    return ordered[n // 2] if n % 2 else (ordered[n // 2 - 1] + ordered[n // 2]) / 2


def read_run(out, s, r):
    """One run of scale s, or None when its files are missing."""
    log = read(os.path.join(out, f"removal-scale{s}-run{r}.log"))
    base_text = read(os.path.join(out, f"baseline-scale{s}-run{r}.txt"))
    base = re.search(r"wall-ms (\d+) cpu-ms (\d+)", base_text)
    if not log or not base:
        return None
    kinds = {k: int(v) for k, v in re.findall(r"(folders|files|keys)-ms (\d+)", base_text)}
    stages, peak, actions = stage_timings(log)
    # Action lines only: the summary at the log's end counts the rule again.
    windows = sum(1 for line in log.splitlines() if not line.startswith("#") and "time window ran out" in line)
    check = read(os.path.join(out, f"check-scale{s}-run{r}.txt")).splitlines()
    wall_text = read(os.path.join(out, f"wall-scale{s}-run{r}.txt")).strip()
    work = sum(w - x for (w, c, x) in stages.values())
    staged = sum(w for (w, c, x) in stages.values())
    program_wall = int(wall_text) if wall_text.isdigit() else None
    return {
        "run": r,
        "windows": windows,
        "stages": stages,
        "peak": peak,
        "work": work,
        "waits": sum(x for (w, c, x) in stages.values()),
        "other": program_wall - staged if program_wall is not None else None,
        "base_wall": int(base.group(1)),
        "base_cpu": int(base.group(2)),
        "base_kinds": kinds,
        "ratio": work / int(base.group(1)) if int(base.group(1)) else None,
        "scheduled": actions.get("scheduled", 0),
        "check": check[0] if check else "no check",
        "leftovers": check[1:],
    }


def summarise(s, runs):
    """The medians of a scale's runs."""
    stage_ids = sorted({st for r in runs for st in r["stages"]})
    stages = {}
    for st in stage_ids:
        values = [r["stages"].get(st, (0, 0, 0)) for r in runs]
        stages[st] = tuple(int(round(median([v[i] for v in values]))) for i in range(3))
    def med(key):
        values = [r[key] for r in runs if r[key] is not None]
        return median(values) if values else None
    worst = max(runs, key=lambda r: len(r["leftovers"]))
    return {
        "scale": s,
        "runs": runs,
        "stages": stages,
        "peak": max(r["peak"] for r in runs),
        "windows": max(r["windows"] for r in runs),
        "work": int(round(med("work"))),
        "waits": int(round(med("waits"))),
        "other": None if med("other") is None else int(round(med("other"))),
        "base_wall": int(round(med("base_wall"))),
        "base_cpu": int(round(med("base_cpu"))),
        "base_kinds": {k: int(round(median([r["base_kinds"].get(k, 0) for r in runs])))
                       for k in ("folders", "files", "keys")},
        "ratio": med("ratio"),
        "scheduled": int(round(med("scheduled"))),
        "checks": [r["check"] for r in runs],
        "leftovers": worst["leftovers"],
    }


def main():
    out = sys.argv[1]
    run_count = int(sys.argv[2])
    scales = [int(s) for s in sys.argv[3:]]
    rows = []
    for s in scales:
        runs = [r for r in (read_run(out, s, n) for n in range(1, run_count + 1)) if r]
        if runs:
            rows.append(summarise(s, runs))

    # Stage 100 is the idle tick after the end; it does nothing.
    all_stages = sorted({st for r in rows for st in r["stages"] if st != 100})
    lines = ["# Removal benchmark", ""]
    lines.append("Scale s: 1000·s files in the suite's folders, 100·s file values in the install records "
                 "(every tenth listed by records of both sides, which keep it), 10·s other vendors' Installer "
                 "products and s of the suite's own, 200·s keys below the suite's vendor key, and 200·s files held open "
                 "during the removal, which stage 10 hands to the system for the restart. Times in milliseconds; *work* is a stage's "
                 "wall time less the waits the removal prescribes (grace periods, the agent wait). "
                 f"Each figure is the median of {run_count} runs, each removing a fresh copy of the same "
                 "installation with both removers.")
    lines.append("")
    header = "| stage | " + " | ".join(f"s={r['scale']} wall / cpu / wait" for r in rows) + " | growth exponent |"
    lines.append(header)
    lines.append("|" + "---|" * (len(rows) + 2))
    for st in all_stages:
        cells = []
        for r in rows:
            w, c, x = r["stages"].get(st, (0, 0, 0))
            cells.append(f"{w} / {c} / {x}")
        exps = []
        for a, b in zip(rows, rows[1:]):
            wa = a["stages"].get(st, (0, 0, 0))
            wb = b["stages"].get(st, (0, 0, 0))
            e = exponent(wa[0] - wa[2], wb[0] - wb[2], a["scale"], b["scale"])
            exps.append("–" if e is None else f"{e:.2f}")
        lines.append(f"| {STAGE_NAMES.get(st, st)} | " + " | ".join(cells) + " | " + ", ".join(exps) + " |")
    lines.append("")
    lines.append("| scale | uninstaller work | prescribed waits | start-up and timer periods | "
                 "plain remover (folders / listed files / keys) | ratio work / plain (each run) | "
                 "peak memory (KiB) | windows run out | scheduled for the restart | left behind |")
    lines.append("|---|---|---|---|---|---|---|---|---|---|")
    tsv = ["scale\trun\tstage\twall_ms\tcpu_ms\twait_ms"]
    for r in rows:
        ratio = f"{r['ratio']:.2f}" if r["ratio"] is not None else "–"
        each = ", ".join(f"{x['ratio']:.2f}" for x in r["runs"] if x["ratio"] is not None)
        kinds = r["base_kinds"]
        lines.append(f"| {r['scale']} | {r['work']} | {r['waits']} | "
                     f"{r['other'] if r['other'] is not None else '–'} | "
                     f"{r['base_wall']} ({kinds['folders']} / {kinds['files']} / {kinds['keys']}) | "
                     f"{ratio} ({each}) | {r['peak']} | {r['windows']} | {r['scheduled']} | "
                     f"{'; '.join(sorted(set(r['checks'])))} |")
        for x in r["runs"]:
            for st, (w, c, wait) in sorted(x["stages"].items()):
                tsv.append(f"{r['scale']}\t{x['run']}\t{st}\t{w}\t{c}\t{wait}")
            tsv.append(f"{r['scale']}\t{x['run']}\tbaseline\t{x['base_wall']}\t{x['base_cpu']}\t0")
    for r in rows:
        if r["leftovers"]:
            lines.append("")
            lines.append(f"Left behind at scale {r['scale']} (first entries):")
            lines.extend(f"    {x.strip()}" for x in r["leftovers"])
    lines.append("")
    with open(os.path.join(out, "report.md"), "w", encoding="utf-8") as f:
        f.write("\n".join(lines))
    with open(os.path.join(out, "report.tsv"), "w", encoding="utf-8") as f:
        f.write("\n".join(tsv) + "\n")

    # Work time per stage against scale, for the plot.
    data = os.path.join(out, "bench-plot.dat")
    with open(data, "w", encoding="utf-8") as f:
        f.write("scale\t" + "\t".join(f'"{STAGE_NAMES.get(st, st)}"' for st in all_stages) + '\t"plain remover"\n')
        for r in rows:
            vals = [str(max(1, r["stages"].get(st, (0, 0, 0))[0] - r["stages"].get(st, (0, 0, 0))[2]))
                    for st in all_stages]
            f.write(f"{r['scale']}\t" + "\t".join(vals) + f"\t{max(1, r['base_wall'] or 1)}\n")
    if shutil.which("gnuplot") and len(rows) > 1:
        script = (
            "set terminal png size 1000,650\n"
            f"set output '{os.path.join(out, 'bench.png')}'\n"
            "set logscale xy\nset key outside right\nset grid\n"
            "set xlabel 'scale (1 = 1000 files, 100 record values, 10 products, 200 keys, 200 held files)'\n"
            "set ylabel 'work time (ms, waits excluded)'\n"
            "set title 'Removal work time per stage against installation size'\n"
            f"plot for [i=2:{len(all_stages) + 2}] '{data}' using 1:i with linespoints title columnhead\n")
        subprocess.run(["gnuplot"], input=script.encode(), check=False)


if __name__ == "__main__":
    main()
