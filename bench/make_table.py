"""Prints the benchmark table of scripts/bench from the measurements it collected.

    python3 bench/make_table.py --startup FILE --form JSON --machine-code JSON --probe-s N --runs N

--startup      lines "<case> <bare|tool> <map_ms> <hwm_kb>" and one "logins <count>"
               (bench/measure-startup);
--form, --machine-code
               Google Benchmark JSON output, run with repetitions and aggregates.
Every figure is a median. Standard library only.
"""

import argparse
import json
import statistics


def google_medians(path):
    """{benchmark name: median wall time in microseconds}."""
    with open(path) as f:
        report = json.load(f)
    scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}
    medians = {}
    for b in report["benchmarks"]:
        if b.get("aggregate_name") == "median":
            medians[b["run_name"]] = b["real_time"] * scale[b["time_unit"]]
    return medians, report["context"]


def startup_runs(path):
    runs, logins = {}, 0
    with open(path) as f:
        for line in f:
            fields = line.split()
            if fields[0] == "logins":
                logins = int(fields[1])
                continue
            case, program, map_ms, hwm_kb = fields
            runs.setdefault((case, program), []).append((float(map_ms), int(hwm_kb)))
    return runs, logins


def fmt_us(us):
    return "%.0f µs" % us if us >= 10 else "%.2f µs" % us


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--startup", required=True)
    parser.add_argument("--form", required=True)
    parser.add_argument("--machine-code", required=True)
    parser.add_argument("--probe-s", type=float, required=True)
    parser.add_argument("--runs", type=int, required=True)
    args = parser.parse_args()

    runs, logins = startup_runs(args.startup)

    def median_ms(case, program):
        return statistics.median(m for m, _ in runs[(case, program)])

    def median_mb(case, program):
        return statistics.median(h for _, h in runs[(case, program)]) / 1024.0

    rows = []

    def row(measure, tool, bare, result, target, met):
        rows.append((measure, tool, bare, result, target, "met" if met else "MISSED"))

    tool, bare = median_ms("answering", "tool"), median_ms("answering", "bare")
    note = "" if logins >= args.runs else " (only %d of %d probes logged in)" % (logins, args.runs)
    row("1a Start-up, relay answering" + note, "%.0f ms" % tool, "%.0f ms" % bare,
        "%.2f × bare" % (tool / bare), "≤ 1.30 × bare", logins >= args.runs and tool <= 1.3 * bare)

    tool, bare = median_ms("refusing", "tool"), median_ms("refusing", "bare")
    row("1b Start-up, relay refusing", "%.0f ms" % tool, "%.0f ms" % bare,
        "bare %+.0f ms (%.2f ×)" % (tool - bare, tool / bare), "≤ bare + 50 ms", tool <= bare + 50)

    tool, bare = median_ms("silent", "tool"), median_ms("silent", "bare")
    bound_ms = args.probe_s * 1000 + 300
    row("1c Start-up, relay silent", "%.0f ms" % tool, "%.0f ms" % bare,
        "%.0f ms (%.2f × bare)" % (tool, tool / bare),
        "≤ probe bound + 0.3 s = %.0f ms" % bound_ms, tool <= bound_ms)

    machine, context = google_medians(args.machine_code)
    us = machine["MachineCode"]
    row("2  GetMachineCode", fmt_us(us), "", fmt_us(us), "≤ 1 ms", us <= 1000)

    form, _ = google_medians(args.form)
    us = form["FeaturesSummary"]
    row("3  Features summary (33 features, 2 counts)", fmt_us(us), "", fmt_us(us), "≤ 100 µs", us <= 100)
    us = form["RequestComposition"]
    row("3  Request composition (full form)", fmt_us(us), "", fmt_us(us), "≤ 100 µs", us <= 100)

    tool, bare = median_mb("answering", "tool"), median_mb("answering", "bare")
    row("4  Peak resident memory, window open", "%.1f MB" % tool, "%.1f MB" % bare,
        "bare %+.1f MB" % (tool - bare), "≤ bare + 15 MB", tool - bare <= 15)

    header = ("Measure", "Tool", "Bare frame", "Result", "Target", "")
    widths = [max(len(r[i]) for r in rows + [header]) for i in range(len(header))]

    def line(cells):
        return "| " + " | ".join(c.ljust(w) for c, w in zip(cells, widths)) + " |"

    print(line(header))
    print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
    for r in rows:
        print(line(r))
    print()
    print("Medians of %d runs each (Google Benchmark: %d repetitions). Start-up: process start to the "
          "MapNotify of the window on Xvfb, tool and bare frame alternating in one run per relay case. "
          "Memory: VmHWM once the window is mapped and the process idle (relay answering). "
          "MB = 1024 kB." % (args.runs, args.runs))
    missed = sum(1 for r in rows if r[5] != "met")
    print("%d of %d targets met." % (len(rows) - missed, len(rows)))


if __name__ == "__main__":
    main()
