"""run_bench.py - runs the benchmarks and their peers and prints the tables
(Markdown); scripts/bench sets up everything it needs first.

    /usr/bin/python3 run_bench.py --bench ZR_BENCH --out DIR [--cpu N]
        [--processes N] [--peer-runs N] [--callgrind-scale S]
        [--short FLOOR LIBRARY] [--short-empty PROGRAM] [--short-pairs N]
        [--ceiling PROGRAM] [--threads PROGRAM]
        [--parts PART,...]
        [--no-callgrind] [--no-peers] [--aa BENCHMARK...]

The parts: harness, aa, peers, short, ceiling, callgrind, threads (all by
default; short only with --short, ceiling only with --ceiling, threads only
with --threads and a PostgreSQL or MariaDB server).

The threads part runs bench/bench_threads.cc unpinned, its benchmarks in
random order, seven repetitions each: the median rows per second of N
threads on N tokens and of N threads of plain ODBC calls, N = 1, 2, 4, 8.

The ODBC environment (ODBCSYSINI, ODBCINSTINI, ODBCINI, HOME), ZR_BENCH_DIR,
ZR_BENCH_SCALE, ZR_BENCH_PAIRS and ZR_BENCH_PG come from the caller.

Each benchmark of the harness runs in processes of its own (three by
default, their pairs pooled), pinned to one CPU, so that its peak resident
size is its own, no benchmark warms the caches of the next, and the ratio is
taken over several address space layouts.  The peers (unixODBC isql and pyodbc) run as whole
processes on the same statements and connection strings; their CPU time is
the child's user + system time, less that of the same process on the same
statement with no rows (LIMIT 0): start-up and connect are not counted.

The short work runs as whole processes, the programs of bench/short_work.c:
a floor, the library and the floor with an empty shared library in turn, on
the CPU this process is pinned to; each process's CPU time, page faults and peak resident size come from the kernel
(wait4, VmHWM), the resident size before the first connect from the process.
"""
import argparse
import json
import os
import re
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def log(text):
    print(text, file=sys.stderr, flush=True)


def pinned(cpu, argv):
    return (["taskset", "-c", str(cpu)] if cpu is not None else []) + argv


def list_workloads(bench, env):
    out = subprocess.run([bench, "--list-workloads"], env=env, check=True,
                         stdout=subprocess.PIPE, text=True).stdout
    return [json.loads(line) for line in out.splitlines() if line.strip()]


def quartiles(values):
    """The median and the first and third quartiles of values, each taken
    between the two nearest order statistics (the inclusive method); all
    three are the one value of a single pair."""
    if len(values) < 2:
        return values[0], values[0], values[0]
    p25, p50, p75 = statistics.quantiles(values, n=4, method="inclusive")
    return p50, p25, p75


def run_harness(bench, entry, out_dir, cpu, env, processes, suffix=""):
    """The benchmark in processes of its own, its pairs pooled.

    Each process places the libraries, stack and heap anew (address space
    layout randomisation), which moves the ratio by a percent or two from
    process to process; the pooled pairs of a few processes give the ratio
    over layouts rather than that of one."""
    name = entry["benchmark"]
    base = os.path.join(out_dir, name.replace("/", "__") + suffix)
    started = time.time()
    pairs, runs, process_ratios = [], [], []
    for i in range(processes):
        path, samples = "%s.%d.json" % (base, i), "%s.%d.pairs" % (base, i)
        if os.path.exists(samples):
            os.remove(samples)
        argv = pinned(cpu, [bench,
                            "--benchmark_filter=^" + re.escape(name) + "/",
                            "--benchmark_out=" + path,
                            "--benchmark_out_format=json"])
        p = subprocess.run(argv, env=dict(env, ZR_BENCH_SAMPLES=samples),
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        if p.returncode != 0:
            sys.stderr.write(p.stderr.decode(errors="replace"))
            raise SystemExit("bench: %s failed" % name)
        with open(path) as f:
            found = json.load(f)["benchmarks"]
        if len(found) != 1:
            raise SystemExit("bench: %s: %d results" % (name, len(found)))
        runs.append(found[0])
        with open(samples) as f:
            own = [(float(fm), float(lm), int(fa), int(la))
                   for fm, lm, fa, la in (line.split() for line in f)]
        process_ratios.append(statistics.median(lm / fm
                                                for fm, lm, _, _ in own))
        pairs += own
    ratios = [lm / fm for fm, lm, _, _ in pairs]
    ratio, ratio_p25, ratio_p75 = quartiles(ratios)
    extra = [la - fa for _, _, fa, la in pairs]
    result = {
        "units": runs[0]["units"],
        "values": runs[0]["values"],
        "pairs": len(pairs),
        "processes": processes,
        "floor_ms": statistics.median(p[0] for p in pairs),
        "library_ms": statistics.median(p[1] for p in pairs),
        "ratio": ratio,
        "ratio_p25": ratio_p25,
        "ratio_p75": ratio_p75,
        "process_ratios": process_ratios,
        "floor_allocs": statistics.median(p[2] for p in pairs),
        "extra_allocs_min": min(extra),
        "extra_allocs_max": max(extra),
        "rss_kb": max(r["rss_kb"] for r in runs),
        "rss_growth_kb": max(r["rss_growth_kb"] for r in runs),
    }
    log("  %-44s %6.1f s  ratio %.3f (processes: %s)" % (
        name + suffix, time.time() - started, result["ratio"],
        " ".join("%.3f" % r for r in result["process_ratios"])))
    return result


def child_cpu_ms(argv, stdin_text, env, stdout):
    """Runs argv to the end; its user + system CPU time in ms."""
    p = subprocess.Popen(argv, env=env, stdin=subprocess.PIPE, stdout=stdout,
                         stderr=subprocess.PIPE)
    # The input is small: it fits the pipe, so no reader is needed.
    if stdin_text:
        p.stdin.write(stdin_text.encode())
    p.stdin.close()
    _, status, usage = os.wait4(p.pid, 0)
    p.returncode = os.waitstatus_to_exitcode(status)
    err = p.stderr.read().decode(errors="replace")
    if p.returncode != 0:
        raise RuntimeError("%s: exit %d: %s" % (argv[0], p.returncode, err))
    return (usage.ru_utime + usage.ru_stime) * 1000.0


def peer_commands(entry, query):
    connection = entry["connection"]
    return {
        "isql": (["isql", "-b", "-d~", "-k", connection], query + "\n"),
        "pyodbc": (["/usr/bin/python3", os.path.join(HERE, "peer_pyodbc.py"),
                    connection, query], ""),
    }


def count_lines(argv, stdin_text, env):
    p = subprocess.run(argv, env=env, input=stdin_text.encode(),
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    return p.stdout.count(b"\n"), p.stdout[:300].decode(errors="replace")


def run_peers(entry, cpu, runs, env):
    """Net CPU ms of each peer on the entry's statement (median of runs)."""
    results = {}
    full = peer_commands(entry, entry["query"])
    empty = peer_commands(entry, entry["query"] + " LIMIT 0")
    for peer in full:
        argv, text = full[peer]
        lines, head = count_lines(pinned(cpu, argv), text, env)
        if lines != entry["rows"]:
            log("  %s on %s wrote %d lines, not %d: %s" %
                (peer, entry["workload"], lines, entry["rows"], head))
            results[peer] = None
            continue
        times, bases = [], []
        for _ in range(runs):
            times.append(child_cpu_ms(pinned(cpu, argv), text, env,
                                      subprocess.DEVNULL))
            eargv, etext = empty[peer]
            bases.append(child_cpu_ms(pinned(cpu, eargv), etext, env,
                                      subprocess.DEVNULL))
        results[peer] = {
            "whole_ms": statistics.median(times),
            "empty_ms": statistics.median(bases),
            "net_ms": statistics.median(times) - statistics.median(bases),
        }
        log("  %-8s %-26s %8.1f ms (whole %.1f, LIMIT 0 %.1f)" %
            (peer, entry["workload"], results[peer]["net_ms"],
             results[peer]["whole_ms"], results[peer]["empty_ms"]))
    return results


# ---- short work: whole processes ------------------------------------------------

LIMIT0_QUERY = "SELECT id, name, price, note, day FROM mixed LIMIT 0"

# The short workloads: name, argument of short_work, rounds by default (the
# `LIMIT 0` process takes a few milliseconds, and its ratio of one round
# spreads by 10 % under nothing but the machine's noise; over 601 rounds
# the median moves by about half a percent from run to run); and
# the one row-loop workload as a whole process, on SQLite only: one column
# of 100,000 rows, where the driver's own work per row is the smallest.
SHORT_WORKLOADS = [
    ("limit0", LIMIT0_QUERY, 601),
    ("statements", "10000", 21),
    ("cycles", "1000", 7),
    ("rows1", "SELECT c1 FROM wide", 21),
]
SHORT_ONLY = {"rows1": "sqlite"}


def short_mode(workload):
    """The mode of short_work that runs a workload."""
    return "query" if workload in ("limit0", "rows1") else workload


def measure_process(argv, env, out_dir):
    """Runs argv to the end, spawned without a fork of this process and
    without a helper such as taskset (whose start-up would count as the
    child's): its CPU time, page faults and peak resident size, and the
    fields of its output."""
    out_path = os.path.join(out_dir, "short.out")
    err_path = os.path.join(out_dir, "short.err")
    flags = os.O_WRONLY | os.O_CREAT | os.O_TRUNC
    pid = os.posix_spawn(argv[0], argv, env, file_actions=[
        (os.POSIX_SPAWN_OPEN, 0, "/dev/null", os.O_RDONLY, 0),
        (os.POSIX_SPAWN_OPEN, 1, out_path, flags, 0o600),
        (os.POSIX_SPAWN_OPEN, 2, err_path, flags, 0o600)])
    _, status, usage = os.wait4(pid, 0)
    with open(out_path) as f:
        out = f.read()
    code = os.waitstatus_to_exitcode(status)
    if code != 0:
        with open(err_path) as f:
            raise SystemExit("bench: %s: exit %d: %s" % (argv, code,
                                                        f.read()))
    fields = dict(line.split(" ", 1) for line in out.splitlines()
                  if " " in line)
    return {
        "ms": (usage.ru_utime + usage.ru_stime) * 1000.0,
        # The same count as perf stat -e page-faults: every fault the
        # kernel took for the process, minor and major.
        "faults": usage.ru_minflt + usage.ru_majflt,
        # ru_maxrss would be that of this process: a spawned child starts
        # on its parent's memory until its exec.
        "rss_kb": int(fields.get("rss_peak_kb", "-1")),
        "before_connect_kb": int(fields.get("rss_before_connect_kb", "-1")),
        "own_before_connect_kb": int(fields.get("library_before_connect_kb",
                                                "-1")),
        "rows": fields.get("rows"),
        "last": fields.get("last", ""),
    }


def run_short(programs, source, connection, workload, argument, rounds, env,
              out_dir):
    """Rounds of whole processes, one of each program a round (the floor,
    the library and, when given, the floor with an empty shared library),
    in an order that turns from round to round, on the CPU that the caller
    pinned this process to (the children inherit it).  Each ratio is taken
    within a round and the median over the rounds reported."""
    started = time.time()
    names = [n for n in ("floor", "library", "empty") if n in programs]
    sides = {n: [] for n in names}
    for i in range(rounds):
        order = names[i % len(names):] + names[:i % len(names)]
        if (i // len(names)) % 2:
            order.reverse()
        for side in order:
            argv = [programs[side], short_mode(workload), connection,
                    argument]
            sides[side].append(measure_process(argv, env, out_dir))
    # The library's own pages, counted in one more process of its own: the
    # count is work that the floor does not do.
    own = measure_process([programs["library"], short_mode(workload),
                           connection, argument],
                          dict(env, ZR_SHORT_OWN_PAGES="1"),
                          out_dir)["own_before_connect_kb"]
    f, l = sides["floor"], sides["library"]
    for side in names[1:]:
        for a, b in zip(f, sides[side]):
            if (a["rows"], a["last"]) != (b["rows"], b["last"]):
                raise SystemExit("bench: short %s/%s: floor read %s rows (%r), "
                                 "%s %s (%r)" % (source, workload, a["rows"],
                                                 a["last"], side, b["rows"],
                                                 b["last"]))

    def ratios(over, under):
        return quartiles([b["ms"] / a["ms"]
                          for a, b in zip(sides[under], sides[over])])

    fault_ratios = [b["faults"] / a["faults"] for a, b in zip(f, l)]

    def median(side, key):
        return statistics.median(p[key] for p in side)

    ratio, p25, p75 = ratios("library", "floor")
    result = {
        "source": source, "workload": workload, "argument": argument,
        "pairs": rounds,
        "floor_ms": median(f, "ms"), "library_ms": median(l, "ms"),
        "ratio": ratio, "ratio_p25": p25, "ratio_p75": p75,
        "floor_faults": median(f, "faults"),
        "library_faults": median(l, "faults"),
        "fault_ratio": statistics.median(fault_ratios),
        "floor_rss_kb": max(p["rss_kb"] for p in f),
        "library_rss_kb": max(p["rss_kb"] for p in l),
        "floor_before_connect_kb": median(f, "before_connect_kb"),
        "library_before_connect_kb": median(l, "before_connect_kb"),
        # The library's own pages: the same in every process.
        "library_own_before_connect_kb": own,
    }
    if "empty" in sides:
        e = sides["empty"]
        result["empty_ms"] = median(e, "ms")
        result["empty_faults"] = median(e, "faults")
        (result["empty_ratio"], result["empty_ratio_p25"],
         result["empty_ratio_p75"]) = ratios("empty", "floor")
        (result["over_empty_ratio"], result["over_empty_ratio_p25"],
         result["over_empty_ratio_p75"]) = ratios("library", "empty")
    with open(os.path.join(out_dir, "short__%s__%s.json" % (source, workload)),
              "w") as out:
        json.dump(dict(result, samples=sides), out, indent=1)
    log("  %-8s %-11s %6.1f s  CPU %.3f (%.3f-%.3f)%s  faults %d/%d  "
        "before connect %+d kB (own %d kB)" % (
            source, workload, time.time() - started, result["ratio"],
            result["ratio_p25"], result["ratio_p75"],
            "  empty library %.3f, library over it %.3f" % (
                result["empty_ratio"], result["over_empty_ratio"])
            if "empty" in sides else "",
            result["library_faults"], result["floor_faults"],
            result["library_before_connect_kb"] -
            result["floor_before_connect_kb"],
            result["library_own_before_connect_kb"]))
    return result


def short_table(results):
    empty = any("empty_ratio" in r for r in results)
    # The target: the library against the floor that loads one empty
    # shared library, whose own cost is no work of the library's.
    head = ["source", "workload", "rounds", "floor CPU ms", "library CPU ms"]
    if empty:
        head += ["library/empty library (p25-p75), the target",
                 "empty library/floor (p25-p75)"]
    head += ["library/floor (p25-p75)"]
    head += ["page faults floor / library (ratio)",
             "peak RSS kB floor / library",
             "RSS before connect kB floor / library (extra)",
             "library's own pages before connect kB"]
    lines = ["| " + " | ".join(head) + " |",
             "|" + "|".join(["---"] * len(head)) + "|"]

    def spread(r, key):
        if key not in r:
            return "-"
        return "%.3f (%.3f-%.3f)" % (r[key], r[key + "_p25"], r[key + "_p75"])

    for r in results:
        label = {"limit0": "one `LIMIT 0` query",
                 "rows1": "one query of 100,000 one-column rows",
                 "statements": "%s single-row statements" % r["argument"],
                 "cycles": "%s connect-query-close cycles" % r["argument"]}[
                     r["workload"]]
        cells = [r["source"], label, "%d" % r["pairs"], fmt(r["floor_ms"]),
                 fmt(r["library_ms"])]
        if empty:
            cells += [spread(r, "over_empty_ratio"), spread(r, "empty_ratio")]
        cells += [spread(r, "ratio")]
        cells += ["%d / %d (%.3f)" % (r["floor_faults"], r["library_faults"],
                                      r["fault_ratio"]),
                  "%d / %d" % (r["floor_rss_kb"], r["library_rss_kb"]),
                  "%d / %d (%+d)" % (r["floor_before_connect_kb"],
                                     r["library_before_connect_kb"],
                                     r["library_before_connect_kb"] -
                                     r["floor_before_connect_kb"]),
                  "%d" % r["library_own_before_connect_kb"]]
        lines.append("| " + " | ".join(cells) + " |")
    return "\n".join(lines)


# ---- callgrind -----------------------------------------------------------------

LINE = re.compile(r"^\s*([\d,]+)\s+\(\s*[\d.]+%\)\s+(.*)$")


def annotate(path, inclusive):
    argv = ["callgrind_annotate", "--threshold=100"]
    if inclusive:
        argv.append("--inclusive=yes")
    out = subprocess.run(argv + [path], check=True, stdout=subprocess.PIPE,
                         text=True).stdout
    rows = []
    for line in out.splitlines():
        m = LINE.match(line)
        if m:
            rows.append((int(m.group(1).replace(",", "")), m.group(2)))
    return rows


def callgrind(bench, entry, out_dir, env):
    """Instructions per row of the floor's and the library's row loops."""
    path = os.path.join(out_dir, "callgrind." + entry["workload"])
    argv = ["valgrind", "--tool=callgrind", "--callgrind-out-file=" + path,
            bench, "--benchmark_filter=^" + re.escape(entry["benchmark"]) +
            "/"]
    cg_env = dict(env, ZR_BENCH_PAIRS="1")
    subprocess.run(argv, env=cg_env, check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    # One unmeasured pair and one measured: each side reads the rows twice.
    rows = 2.0 * entry["rows"]
    inclusive = annotate(path, True)
    exclusive = annotate(path, False)

    def cost(listing, name):
        return sum(ir for ir, what in listing if name in what)

    floor = cost(inclusive, "::FloorRows(") / rows
    library = cost(inclusive, "::LibraryRows(") / rows
    floor_own = cost(exclusive, "::FloorRows(") / rows
    # The library's own code in the row loop: zr_fetch (the row reader is
    # expanded in it) and the caller's loop around it.
    library_own = (cost(exclusive, "::LibraryRows(") +
                   cost(exclusive, "???:zr_fetch ") +
                   cost(exclusive, "zr_get_row(")) / rows
    if not floor or not library:
        raise SystemExit("bench: no row loops in %s" % path)
    return {
        "rows": entry["rows"],
        "floor_ir": floor,
        "library_ir": library,
        "extra_ir": library - floor,
        "floor_own_ir": floor_own,
        "library_own_ir": library_own,
        "floor_driver_ir": floor - floor_own,
        "library_driver_ir": library - library_own,
    }


# ---- throughput with threads -----------------------------------------------------

THREAD_REPETITIONS = 7


def run_threads(program, out_dir, env):
    """Median rows per second by (source, side, threads)."""
    path = os.path.join(out_dir, "threads.json")
    subprocess.run([program, "--benchmark_repetitions=%d" % THREAD_REPETITIONS,
                    "--benchmark_enable_random_interleaving=true",
                    "--benchmark_out=" + path, "--benchmark_out_format=json"],
                   env=env, check=True, stdout=subprocess.DEVNULL)
    with open(path) as f:
        runs = json.load(f)["benchmarks"]
    rates = {}
    for run in runs:
        if run.get("run_type") != "iteration":
            continue
        # threads/<source>/<side>/iterations:N/real_time/threads:T
        name = run["run_name"].split("/")
        key = (name[1], name[2], int(run["threads"]))
        rates.setdefault(key, []).append(run["items_per_second"])
    return {key: statistics.median(values) for key, values in rates.items()}


def threads_table(rates):
    head = ["source", "threads", "floor rows/s", "library rows/s",
            "library/floor time", "floor N/1", "library N/1"]
    lines = ["| " + " | ".join(head) + " |",
             "|" + "---|" * len(head)]
    for source in sorted({key[0] for key in rates}):
        one = {side: rates.get((source, side, 1)) for side in
               ("floor", "library")}
        for n in sorted({key[2] for key in rates if key[0] == source}):
            floor = rates.get((source, "floor", n))
            library = rates.get((source, "library", n))
            if not floor or not library:
                continue
            lines.append("| %s | %d | %.0f | %.0f | %.3f | %.2f | %.2f |" % (
                source, n, floor, library, floor / library,
                floor / one["floor"], library / one["library"]))
    return "\n".join(lines)


# ---- the ceiling: bound columns with a row array --------------------------------

def run_ceiling(program, entries, cpu, env):
    """bench/bound_ceiling.c on the fetch workloads of 100,000 rows: bound
    columns with a row array of 64 beside the per-column floor."""
    results = []
    for e in entries:
        if e["kind"] != "fetch" or e["rows"] != 100000 or e["columns"] > 8:
            continue
        out = subprocess.run(pinned(cpu, [program, e["connection"],
                                          e["query"], "7"]),
                             env=env, check=True, stdout=subprocess.PIPE,
                             text=True).stdout
        fields = dict(line.split(" ", 1) for line in out.splitlines())
        r = {"workload": e["workload"], "rows": int(fields["rows"]),
             "per_column_ms": float(fields["per_column_ms"]),
             "bound_ms": float(fields["bound_ms"]),
             "ratio": float(fields["ratio"])}
        log("  %-26s bound/per-column %.3f" % (e["workload"], r["ratio"]))
        results.append(r)
    return results


def ceiling_table(results):
    head = ["workload", "per-column floor CPU ms", "bound CPU ms",
            "bound / per-column", "per-column / bound"]
    lines = ["| " + " | ".join(head) + " |",
             "|" + "|".join(["---"] * len(head)) + "|"]
    for r in results:
        lines.append("| %s | %.1f | %.1f | %.3f | %.2f |" % (
            r["workload"], r["per_column_ms"], r["bound_ms"], r["ratio"],
            1.0 / r["ratio"]))
    return "\n".join(lines)


# The short workloads under callgrind: smaller counts, the same work.
SHORT_CALLGRIND = [("limit0", LIMIT0_QUERY), ("statements", "1000"),
                   ("cycles", "20")]


def program_ir(argv, path, env):
    """The instructions of a whole process (callgrind's program total)."""
    subprocess.run(["valgrind", "--tool=callgrind",
                    "--callgrind-out-file=" + path] + argv, env=env,
                   check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    out = subprocess.run(["callgrind_annotate", "--threshold=100", path],
                         check=True, stdout=subprocess.PIPE, text=True).stdout
    for line in out.splitlines():
        if "PROGRAM TOTALS" in line:
            return int(line.split()[0].replace(",", ""))
    raise SystemExit("bench: no program total in %s" % path)


def callgrind_short(programs, source, connection, out_dir, env):
    """Instructions of the whole floor and library processes."""
    figures = []
    for workload, argument in SHORT_CALLGRIND:
        ir = {}
        for side in [n for n in ("floor", "library", "empty")
                     if n in programs]:
            path = os.path.join(out_dir, "callgrind.short.%s.%s.%s" % (
                source, workload, side))
            ir[side] = program_ir([programs[side], short_mode(workload),
                                   connection, argument], path, env)
        figures.append({"source": source, "workload": workload,
                        "argument": argument, "floor_ir": ir["floor"],
                        "library_ir": ir["library"],
                        "empty_ir": ir.get("empty")})
    return figures


def callgrind_short_table(figures):
    empty = any(f.get("empty_ir") for f in figures)
    head = ["source", "workload", "floor Ir", "library Ir", "library/floor"]
    if empty:
        head += ["empty library Ir", "empty library/floor",
                 "library/empty library"]
    lines = ["| " + " | ".join(head) + " |",
             "|" + "|".join(["---"] * len(head)) + "|"]
    for f in figures:
        label = {"limit0": "one `LIMIT 0` query",
                 "statements": "%s single-row statements" % f["argument"],
                 "cycles": "%s connect cycles" % f["argument"]}[f["workload"]]
        line = "| %s | %s | %d | %d | %.4f |" % (
            f["source"], label, f["floor_ir"], f["library_ir"],
            f["library_ir"] / f["floor_ir"])
        if empty:
            line += (" %d | %.4f | %.4f |" % (
                f["empty_ir"], f["empty_ir"] / f["floor_ir"],
                f["library_ir"] / f["empty_ir"]) if f.get("empty_ir")
                else " - | - | - |")
        lines.append(line)
    return "\n".join(lines)


# The functions of the harness that run one pass of each side, by kind.
PASSES = {"round_trip": ("RoundTrips", "statement"),
          "connect": ("Connects", "cycle")}


def callgrind_operation(bench, entry, out_dir, env):
    """Instructions per statement (round trip) or per cycle (connect) of the
    floor's and the library's passes, and where the library's own go."""
    path = os.path.join(out_dir, "callgrind." + entry["workload"])
    argv = ["valgrind", "--tool=callgrind", "--callgrind-out-file=" + path,
            bench, "--benchmark_filter=^" + re.escape(entry["benchmark"]) +
            "/"]
    subprocess.run(argv, env=dict(env, ZR_BENCH_PAIRS="1"), check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # One unmeasured pass of each side and one measured pair.
    units = 2.0 * entry["rows"]
    name, unit = PASSES[entry["kind"]]
    inclusive = annotate(path, True)
    exclusive = annotate(path, False)

    def cost(listing, what):
        return sum(ir for ir, line in listing if what in line)

    floor = cost(inclusive, "::Floor" + name + "(") / units
    library = cost(inclusive, "::Library" + name + "(") / units
    # The library's own code: every function of libzorvel2 (the set-up of
    # the token outside the passes is a few thousand instructions in all).
    own = [(ir / units, line.split(" [")[0].replace("???:", ""))
           for ir, line in exclusive if "libzorvel2.so" in line]
    own.sort(reverse=True)
    return {"unit": unit, "units": units, "floor_ir": floor,
            "library_ir": library, "extra_ir": library - floor,
            "library_own_ir": sum(ir for ir, _ in own),
            "library_own": [(round(ir, 1), f) for ir, f in own if ir >= 1]}


def callgrind_operation_table(figures):
    head = ["workload", "floor Ir", "library Ir", "extra Ir", "extra %",
            "library's own Ir", "of which (Ir)"]
    lines = ["| " + " | ".join(head) + " |",
             "|" + "|".join(["---"] * len(head)) + "|"]
    for name, f in figures.items():
        parts = ", ".join("%s %.0f" % (fn.split("(")[0], ir)
                          for ir, fn in f["library_own"][:6])
        lines.append("| %s (per %s) | %.0f | %.0f | %.0f | %.2f %% | %.0f | "
                     "%s |" % (name, f["unit"], f["floor_ir"],
                               f["library_ir"], f["extra_ir"],
                               100.0 * f["extra_ir"] / f["floor_ir"],
                               f["library_own_ir"], parts))
    return "\n".join(lines)


# ---- the table -------------------------------------------------------------------

def fmt(value, digits=1):
    if value is None:
        return "-"
    return "%.*f" % (digits, value)


def machine():
    model = "?"
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    with open("/proc/meminfo") as f:
        kb = int(f.readline().split()[1])
    return "%d CPUs (%s), %.1f GiB memory, %s" % (
        os.cpu_count(), model, kb / 1048576.0, os.uname().release)


def table(entries, results, peers, aa):
    head = ["workload", "floor CPU ms", "library CPU ms",
            "library/floor (p25-p75)", "ns/row", "ns/value",
            "extra allocs/run", "RSS peak MB (growth kB)",
            "isql ms", "isql/library", "pyodbc ms", "pyodbc/library"]
    lines = ["| " + " | ".join(head) + " |",
             "|" + "|".join(["---"] * len(head)) + "|"]
    for e in entries:
        r = results[e["benchmark"]]
        kind = e["kind"]
        units = r["units"]
        label = e["workload"]
        floor_ms, library_ms = r["floor_ms"], r["library_ms"]
        per_row = per_value = None
        if kind == "round_trip":
            label += " (per statement)"
            floor_ms, library_ms = floor_ms / units, library_ms / units
        elif kind == "connect":
            label += " (per cycle)"
            floor_ms, library_ms = floor_ms / units, library_ms / units
        else:
            per_row = r["library_ms"] * 1e6 / units
            per_value = r["library_ms"] * 1e6 / r["values"]
            if kind == "fetch_trace_data":
                label += ", TRACE_DATA on, trace to a file (target 1.5)"
        if r["extra_allocs_min"] == r["extra_allocs_max"]:
            extra = "%d" % r["extra_allocs_max"]
        else:
            extra = "%d..%d" % (r["extra_allocs_min"], r["extra_allocs_max"])
        if kind not in ("fetch", "fetch_trace_data"):
            extra = "-"
        rss = "%.1f (%+d)" % (r["rss_kb"] / 1024.0, r["rss_growth_kb"])
        p = peers.get(e["benchmark"], {}) if kind == "fetch" else {}
        cells = [label, fmt(floor_ms, 3 if floor_ms < 1 else 1),
                 fmt(library_ms, 3 if library_ms < 1 else 1),
                 "%.3f (%.3f-%.3f)" % (r["ratio"], r["ratio_p25"],
                                       r["ratio_p75"]),
                 fmt(per_row, 0), fmt(per_value, 0), extra, rss]
        for peer in ("isql", "pyodbc"):
            v = p.get(peer)
            cells.append(fmt(v["net_ms"]) if v else "-")
            cells.append(fmt(v["net_ms"] / r["library_ms"], 2) if v else "-")
        lines.append("| " + " | ".join(cells) + " |")
    for e in entries:
        r = aa.get(e["benchmark"])
        if not r:
            continue
        cells = [e["workload"] + ", A/A: a second floor as the library",
                 fmt(r["floor_ms"]), fmt(r["library_ms"]),
                 "%.3f (%.3f-%.3f)" % (r["ratio"], r["ratio_p25"],
                                       r["ratio_p75"])] + ["-"] * 8
        lines.append("| " + " | ".join(cells) + " |")
    return "\n".join(lines)


def callgrind_table(figures):
    head = ["workload (callgrind scale)", "rows", "floor Ir/row",
            "library Ir/row", "extra Ir/row", "extra %",
            "floor: own + called", "library: own + called"]
    lines = ["| " + " | ".join(head) + " |",
             "|" + "|".join(["---"] * len(head)) + "|"]
    for name, f in figures.items():
        lines.append(
            "| %s | %d | %.0f | %.0f | %.1f | %.2f %% | %.1f + %.0f | "
            "%.1f + %.0f |" % (
                name, f["rows"], f["floor_ir"], f["library_ir"],
                f["extra_ir"], 100.0 * f["extra_ir"] / f["floor_ir"],
                f["floor_own_ir"], f["floor_driver_ir"],
                f["library_own_ir"], f["library_driver_ir"]))
    return "\n".join(lines)


def short_programs(args):
    programs = {"floor": args.short[0], "library": args.short[1]}
    if args.short_empty:
        programs["empty"] = args.short_empty
    return programs


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bench", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--cpu", type=int)
    ap.add_argument("--peer-runs", type=int, default=5)
    ap.add_argument("--processes", type=int, default=3,
                    help="processes per benchmark, their pairs pooled")
    ap.add_argument("--callgrind-scale", default="0.01")
    ap.add_argument("--no-callgrind", action="store_true")
    ap.add_argument("--no-peers", action="store_true")
    ap.add_argument("--short", nargs=2, metavar=("FLOOR", "LIBRARY"),
                    help="the short-work programs: whole processes")
    ap.add_argument("--short-empty", metavar="PROGRAM",
                    help="the floor's program with an empty shared library")
    ap.add_argument("--ceiling", metavar="PROGRAM",
                    help="bench/bound_ceiling.c, for the ceiling note")
    ap.add_argument("--threads",
                    help="bench/bench_threads.cc, for the threads part")
    ap.add_argument("--short-pairs", type=int, default=0,
                    help="pairs of each short workload (0: its default)")
    ap.add_argument("--parts",
                    default="harness,aa,peers,short,ceiling,callgrind,threads",
                    help="the parts to run, comma-separated")
    ap.add_argument("--aa", nargs="*", default=[
        "fetch/sqlite_cols1_100000", "fetch/sqlite_mixed5_100000"],
        help="benchmarks also run as an A/A check")
    args = ap.parse_args()
    parts = set(args.parts.split(","))
    if args.no_callgrind:
        parts.discard("callgrind")
    if args.no_peers:
        parts.discard("peers")
    if not args.short:
        parts.discard("short")
    if not args.ceiling:
        parts.discard("ceiling")
    if not args.threads or not (os.environ.get("ZR_BENCH_PG") or
                                os.environ.get("ZR_BENCH_MARIADB")):
        parts.discard("threads")
    os.makedirs(args.out, exist_ok=True)
    env = dict(os.environ)
    started = time.time()

    log("== data and workloads")
    entries = list_workloads(args.bench, env)

    log("== harness (%d processes per benchmark, pairs of floor and library)"
        % args.processes)
    results = {}
    for e in entries if "harness" in parts else []:
        results[e["benchmark"]] = run_harness(args.bench, e, args.out,
                                              args.cpu, env, args.processes)

    aa = {}
    log("== A/A: the harness against itself (a second floor as the library)")
    aa_env = dict(env, ZR_BENCH_AA="1")
    for e in entries if "aa" in parts else []:
        if e["benchmark"] in args.aa:
            aa[e["benchmark"]] = run_harness(args.bench, e, args.out,
                                             args.cpu, aa_env, args.processes,
                                             "__aa")

    peers = {}
    if "peers" in parts and "harness" in parts:
        log("== peers (isql, pyodbc): CPU ms net of a LIMIT 0 run")
        for e in entries:
            if e["kind"] != "fetch":
                continue
            runs = args.peer_runs if e["rows"] * e["columns"] <= 1000000 \
                else max(3, args.peer_runs // 2)
            peers[e["benchmark"]] = run_peers(e, args.cpu, runs, env)

    short = []
    if "short" in parts:
        log("== short work: whole processes, floor, library and the floor "
            "with an empty library in turn")
        # The sources are those of the harness, each with its connection.
        sources = [(e["workload"][:-len("_round_trip")], e["connection"])
                   for e in entries if e["kind"] == "round_trip"]
        programs = short_programs(args)
        pinned_before = os.sched_getaffinity(0)
        if args.cpu is not None:
            os.sched_setaffinity(0, {args.cpu})
        for source, connection in sources:
            for workload, argument, pairs in SHORT_WORKLOADS:
                if SHORT_ONLY.get(workload, source) != source:
                    continue
                short.append(run_short(programs, source, connection, workload,
                                       argument, args.short_pairs or pairs,
                                       env, args.out))
        os.sched_setaffinity(0, pinned_before)

    ceiling = []
    if "ceiling" in parts:
        log("== ceiling: bound columns, 64 rows a fetch, beside the floor")
        ceiling = run_ceiling(args.ceiling, entries, args.cpu, env)

    threads = {}
    if "threads" in parts:
        log("== threads: 1, 2, 4 and 8 threads on as many tokens, and the "
            "floor")
        threads = run_threads(args.threads, args.out, env)

    figures, operations, short_ir = {}, {}, []
    if "callgrind" in parts and args.short:
        log("== callgrind: whole short-work processes")
        for e in entries:
            if e["kind"] == "round_trip":
                source = e["workload"][:-len("_round_trip")]
                short_ir += callgrind_short(
                    short_programs(args),
                    source, e["connection"], args.out, env)
                for f in short_ir[-len(SHORT_CALLGRIND):]:
                    log("  %-8s %-11s Ir %.4f" % (
                        source, f["workload"], f["library_ir"] / f["floor_ir"]))
    if "callgrind" in parts:
        log("== callgrind (scale %s)" % args.callgrind_scale)
        cg_env = dict(env, ZR_BENCH_SCALE=args.callgrind_scale)
        for e in list_workloads(args.bench, cg_env):
            if e["kind"] == "fetch" and e["rows"] >= 1000:
                figures[e["workload"]] = callgrind(args.bench, e, args.out,
                                                   cg_env)
                log("  %-26s extra %.1f Ir/row" %
                    (e["workload"], figures[e["workload"]]["extra_ir"]))
            elif e["kind"] in PASSES:
                f = callgrind_operation(args.bench, e, args.out, cg_env)
                operations[e["workload"]] = f
                log("  %-26s extra %.0f Ir/%s" % (e["workload"], f["extra_ir"],
                                                  f["unit"]))

    text = ("Machine: %s.  Benchmarks pinned to CPU %s; scale %s; %d "
            "processes of %s pairs per benchmark.\n\n" % (
                machine(), args.cpu, env.get("ZR_BENCH_SCALE", "1"),
                args.processes, env.get("ZR_BENCH_PAIRS", "7")))
    if results:
        text += table(entries, results, peers, aa)
    if short:
        text += "\n\nShort work, whole processes:\n\n"
        text += short_table(short)
    if figures:
        text += "\n\nInstructions per row (valgrind --tool=callgrind):\n\n"
        text += callgrind_table(figures)
    if ceiling:
        text += ("\n\nCeiling, for the record: bound columns with a row "
                 "array of 64 (medians of 7 pairs):\n\n")
        text += ceiling_table(ceiling)
    if short_ir:
        text += ("\n\nInstructions of whole short-work processes "
                 "(valgrind --tool=callgrind):\n\n")
        text += callgrind_short_table(short_ir)
    if operations:
        text += ("\n\nInstructions per statement and per connect cycle "
                 "(valgrind --tool=callgrind):\n\n")
        text += callgrind_operation_table(operations)
    if threads:
        text += ("\n\nThroughput with threads, each on a token or a plain "
                 "ODBC connection of its own (medians of %d repetitions, "
                 "wall time):\n\n" % THREAD_REPETITIONS)
        text += threads_table(threads)
    with open(os.path.join(args.out, "table.md"), "w") as f:
        f.write(text + "\n")
    with open(os.path.join(args.out, "results.json"), "w") as f:
        shown = json.loads(re.sub(r"PWD=[^;\"]*", "PWD=********",
                                  json.dumps(entries)))
        json.dump({"machine": machine(), "entries": shown,
                   "harness": results, "aa": aa, "peers": peers,
                   "short": short,
                   "callgrind": figures, "callgrind_operations": operations,
                   "callgrind_short": short_ir, "ceiling": ceiling,
                   "threads": [list(key) + [rate] for key, rate in
                               sorted(threads.items())]},
                  f, indent=1)
    print(text)
    log("== done in %.0f s; results in %s" % (time.time() - started,
                                               args.out))


if __name__ == "__main__":
    main()
