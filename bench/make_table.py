"""Prints the benchmark table of scripts/bench from the measurements it collected.

    python3 bench/make_table.py --startup FILE --form JSON --machine-code JSON --distant FILE \
        --probe-s N --runs N

--startup      lines "<bridge> <case> <floor|tool> <map_ms> <hwm_kb> <cpu_ms>" and, per bridge
               condition with the answering relay, "logins <bridge> <count>"
               (bench/measure-startup); the bridge "store-<session>" for the runs of
               bench/measure-store-startup, without the variable, in a session with the password
               in the Secret Service (keyring), without a session bus (none) or without a Secret
               Service on it (bus);
--form, --machine-code
               Google Benchmark JSON output, run with repetitions and aggregates.
--distant      lines "distant <probe|send> <plain|starttls> <ms> <result>" after a line
               "distant-delay <one-way ms>" (bench/measure-distant-relay).
Every figure is a median. Each row of the table is one measure, made by one function below from
the measurements; a new measure is a new function in ROWS. Standard library only.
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
    """({(bridge, case, program): [(map_ms, hwm_kb, cpu_ms)]}, {bridge: logins},
    {(bridge, program): instructions})."""
    runs, logins, instructions = {}, {}, {}
    with open(path) as f:
        for line in f:
            fields = line.split()
            if fields[0] == "logins":
                logins[fields[1]] = int(fields[2])
                continue
            if fields[0] == "instructions":
                instructions[(fields[1], fields[2])] = int(fields[3])
                continue
            bridge, case, program, map_ms, hwm_kb, cpu_ms = fields
            runs.setdefault((bridge, case, program), []).append((float(map_ms), int(hwm_kb), float(cpu_ms)))
    return runs, logins, instructions


def distant_runs(path):
    """({(road, kind): [ms of each successful run]}, failed runs, one-way delay in ms)."""
    runs, failed, delay = {}, 0, 50.0
    with open(path) as f:
        for line in f:
            fields = line.split()
            if fields[0] == "distant-delay":
                delay = float(fields[1])
                continue
            _, road, kind, ms, result = fields
            if result == "0":
                runs.setdefault((road, kind), []).append(float(ms))
            else:
                failed += 1
    return runs, failed, delay


def fmt_us(us):
    return "%.0f µs" % us if us >= 10 else "%.2f µs" % us


class Measurements:
    def __init__(self, args):
        self.args = args
        self.startup, self.logins, self.instructions = startup_runs(args.startup)
        self.machine_code, _ = google_medians(args.machine_code)
        self.form, _ = google_medians(args.form)
        self.distant, self.distant_failed, self.distant_delay = distant_runs(args.distant)

    def median_ms(self, bridge, case, program):
        return statistics.median(m for m, _, _ in self.startup[(bridge, case, program)])

    def median_mb(self, bridge, case, program):
        return statistics.median(h for _, h, _ in self.startup[(bridge, case, program)]) / 1024.0

    def median_cpu_ms(self, bridge, case, program):
        return statistics.median(c for _, _, c in self.startup[(bridge, case, program)])


# A row: (measure, tool, floor frame, result, target, met).

def startup_answering(m, bridge, title):
    tool, floor = m.median_ms(bridge, "answering", "tool"), m.median_ms(bridge, "answering", "floor")
    logins = m.logins.get(bridge, 0)
    note = "" if logins >= m.args.runs else " (only %d of %d probes logged in)" % (logins, m.args.runs)
    return (title + note, "%.0f ms" % tool, "%.0f ms" % floor, "%.2f × floor" % (tool / floor),
            "≤ 1.30 × floor", logins >= m.args.runs and tool <= 1.3 * floor)


def startup_no_bridge(m):
    return startup_answering(m, "off", "1a Start-up, relay answering, no accessibility bridge")


def startup_bridge(m):
    return startup_answering(m, "on", "1b Start-up, relay answering, accessibility bus running")


def startup_cpu(m):
    tool, floor = m.median_cpu_ms("off", "answering", "tool"), m.median_cpu_ms("off", "answering", "floor")
    return ("1e Processor time to the mapped window (as 1a)", "%.0f ms" % tool, "%.0f ms" % floor,
            "%.2f × floor" % (tool / floor), "≤ 1.30 × floor", tool <= 1.3 * floor)


def startup_instructions(m):
    tool, floor = m.instructions[("off", "tool")] / 1e6, m.instructions[("off", "floor")] / 1e6
    return ("1f Instructions to the mapped window (Callgrind, as 1a)", "%.0f M" % tool, "%.0f M" % floor,
            "%.2f × floor" % (tool / floor), "≤ 1.30 × floor", tool <= 1.3 * floor)


def startup_refusing(m):
    tool, floor = m.median_ms("off", "refusing", "tool"), m.median_ms("off", "refusing", "floor")
    return ("1c Start-up, relay refusing", "%.0f ms" % tool, "%.0f ms" % floor,
            "floor %+.0f ms (%.2f ×)" % (tool - floor, tool / floor), "≤ floor + 50 ms", tool <= floor + 50)


def startup_silent(m):
    tool, floor = m.median_ms("off", "silent", "tool"), m.median_ms("off", "silent", "floor")
    bound_ms = m.args.probe_s * 1000 + 300
    return ("1d Start-up, relay silent", "%.0f ms" % tool, "%.0f ms" % floor,
            "%.0f ms (%.2f × floor)" % (tool, tool / floor), "≤ probe bound + 0.3 s = %.0f ms" % bound_ms,
            tool <= bound_ms)


def startup_store(m, session, title):
    """The tool with the variable unset, in a session of bench/measure-store-startup, against 1a."""
    if ("store-" + session, "answering", "tool") not in m.startup:
        return None
    tool, floor = m.median_ms("store-" + session, "answering", "tool"), m.median_ms("store-" + session, "answering", "floor")
    env_tool, env_floor = m.median_ms("off", "answering", "tool"), m.median_ms("off", "answering", "floor")
    note = ""
    if session == "keyring":
        logins = m.logins.get("store-keyring", 0)
        note = "" if logins >= m.args.runs else " (only %d of %d probes logged in)" % (logins, m.args.runs)
    return (title + note, "%.0f ms" % tool, "%.0f ms" % floor,
            "floor %+.0f ms (1a: floor %+.0f ms)" % (tool - floor, env_tool - env_floor), "(measured; no target)", None)


def startup_store_keyring(m):
    return startup_store(m, "keyring", "1h Start-up, password from the Secret Service (as 1a, variable unset)")


def startup_store_none(m):
    return startup_store(m, "none", "1i Start-up, no session bus, variable unset (no password, no probe)")


def startup_store_bus(m):
    return startup_store(m, "bus", "1j Start-up, session bus without a Secret Service, variable unset")


def machine_code(m):
    us = m.machine_code["MachineCode"]
    return ("2  GetMachineCode", fmt_us(us), "", fmt_us(us), "≤ 1 ms", us <= 1000)


def features_summary(m):
    us = m.form["FeaturesSummary"]
    return ("3  Features summary (33 features, 2 counts)", fmt_us(us), "", fmt_us(us), "≤ 100 µs", us <= 100)


def request_composition(m):
    us = m.form["RequestComposition"]
    return ("3  Request composition (full form)", fmt_us(us), "", fmt_us(us), "≤ 100 µs", us <= 100)


def request_mail_reading(m):
    us = m.form["RequestMailReading"]
    return ("3  Reading a request mail into its form file (read-request, full form)", fmt_us(us), "", fmt_us(us),
            "(measured; no target)", None)


def mailbox_reading(m):
    ms = m.form["MailboxReading"] / 1000
    return ("3  Reading a 1,000-mail mbox into JSON Lines (read-request --json, full form, every shape it reads)",
            "%.0f ms" % ms, "", "%.0f µs a mail" % ms, "(measured; no target)", None)


def startup_wine(m, label="wine", title="1g Start-up of the Windows executable under Wine, relay answering"):
    """The Windows executable under Wine (bench/measure-wine-startup); no row without the Windows build."""
    if (label, "answering", "tool") not in m.startup:
        return None
    tool, floor = m.median_ms(label, "answering", "tool"), m.median_ms(label, "answering", "floor")
    logins = m.logins.get(label, 0)
    note = "" if logins >= m.args.runs else " (only %d of %d probes logged in)" % (logins, m.args.runs)
    return (title + note, "%.0f ms" % tool,
            "%.0f ms" % floor, "%.2f × floor" % (tool / floor), "(measured; no target)", None)


def startup_wine_store(m):
    return startup_wine(m, "wine-store", "1l Start-up under Wine, password from Credential Manager (as 1g, variable unset)")


def peak_memory(m):
    tool, floor = m.median_mb("off", "answering", "tool"), m.median_mb("off", "answering", "floor")
    return ("4  Peak resident memory, window open", "%.1f MB" % tool, "%.1f MB" % floor,
            "floor %+.1f MB" % (tool - floor), "≤ floor + 15 MB", tool - floor <= 15)


def distant(m, road, kind, title, target_round_trips):
    round_trip = 2 * m.distant_delay
    ms = statistics.median(m.distant[(road, kind)])
    trips = ms / round_trip
    return (title, "%.0f ms" % ms, "", "%.2f round trips" % trips, "≤ %.1f round trips" % target_round_trips,
            trips <= target_round_trips)


def distant_probe_plain(m):
    return distant(m, "probe", "plain", "5a Probe, relay 100 ms away, plain", 4.6)


def distant_probe_starttls(m):
    return distant(m, "probe", "starttls", "5b Probe, relay 100 ms away, STARTTLS (TLS 1.3)", 7.6)


def distant_send_plain(m):
    return distant(m, "send", "plain", "5c Send, relay 100 ms away, plain", 6.6)


def distant_send_starttls(m):
    return distant(m, "send", "starttls", "5d Send, relay 100 ms away, STARTTLS (TLS 1.3)", 9.6)


def startup_distant(m):
    """The window's start-up with the probe going to a relay 100 ms away: its own start-up (1a) and
    the probe's round trips (5a), nothing more; 50 ms of slack for the runs' spread."""
    tool = m.median_ms("off", "distant", "tool")
    own = m.median_ms("off", "answering", "tool")
    probe = statistics.median(m.distant[("probe", "plain")])
    logins = m.logins.get("off-distant", 0)
    note = "" if logins >= m.args.runs else " (only %d of %d probes logged in)" % (logins, m.args.runs)
    target = own + probe + 50
    return ("1k Start-up, relay 100 ms away (plain)" + note, "%.0f ms" % tool, "",
            "1a %+.0f ms" % (tool - own), "≤ 1a + 5a + 50 ms = %.0f ms" % target,
            logins >= m.args.runs and tool <= target)


ROWS = [startup_no_bridge, startup_bridge, startup_refusing, startup_silent, startup_cpu, startup_instructions,
        startup_distant, startup_wine, machine_code, features_summary, request_composition, request_mail_reading,
        mailbox_reading, peak_memory, distant_probe_plain, distant_probe_starttls, distant_send_plain, distant_send_starttls]
# Next to 1a: the password from the Secret Service, and none to find there.
ROWS[1:1] = [startup_store_keyring, startup_store_none, startup_store_bus]
ROWS.insert(ROWS.index(startup_wine) + 1, startup_wine_store)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--startup", required=True)
    parser.add_argument("--form", required=True)
    parser.add_argument("--machine-code", required=True)
    parser.add_argument("--distant", required=True)
    parser.add_argument("--probe-s", type=float, required=True)
    parser.add_argument("--runs", type=int, required=True)
    args = parser.parse_args()

    m = Measurements(args)
    rows = []
    for make_row in ROWS:
        row = make_row(m)
        if row is None:
            continue
        *cells, met = row
        rows.append(tuple(cells) + ("—" if met is None else "met" if met else "MISSED",))

    header = ("Measure", "Tool", "Floor frame", "Result", "Target", "")
    widths = [max(len(r[i]) for r in rows + [header]) for i in range(len(header))]

    def line(cells):
        return "| " + " | ".join(c.ljust(w) for c, w in zip(cells, widths)) + " |"

    print(line(header))
    print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
    for r in rows:
        print(line(r))
    print()
    print("Medians of %d runs each (Google Benchmark: %d repetitions). Start-up: process start to the "
          "MapNotify of the window on Xvfb, tool and floor frame (same size and font, one button, one "
          "text field) alternating in one run per relay case and accessibility condition: without the "
          "bridge (NO_AT_BRIDGE=1), or with it talking to a running at-spi bus. Refusing and silent "
          "relays without the bridge. Processor time: all threads of the process until the map, "
          "which depends less on the machine's other load than the wall-clock figures; instructions: "
          "one start of each under Callgrind, ended when GDK shows the window, which does not depend "
          "on it at all. 1h to 1j: as 1a, but the variable unset, the password in a Secret Service of "
          "the bench's own (gnome-keyring-daemon in a private D-Bus session), or no session bus, or "
          "a bus without the service (no password: no probe). Under Wine: the Windows executable and the floor frame built the same way, "
          "in a prefix of the bench's own with its wineserver kept running (warm). Memory: VmHWM "
          "once the window is mapped and the process idle (relay answering, no bridge). MB = 1024 kB. "
          "Relay 100 ms away: aiosmtpd offering PIPELINING behind a proxy on the loopback that holds "
          "every chunk %.0f ms in each direction; each probe and send timed from the call to its "
          "return, round trips = time / %.0f ms; the start-up with the tool's probe going there."
          % (args.runs, args.runs, m.distant_delay, 2 * m.distant_delay))
    if m.distant_failed:
        print("%d sessions to the distant relay failed and are not counted." % m.distant_failed)
    missed = sum(1 for r in rows if r[5] == "MISSED")
    targets = sum(1 for r in rows if r[5] != "—")
    print("%d of %d targets met." % (targets - missed, targets))


if __name__ == "__main__":
    main()
