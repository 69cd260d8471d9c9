#!/usr/bin/env python3
"""Runs the whole comparison with the sqlite3 shell and writes its report.

    bench/compare.py [--sizes 250000,500000,1000000] [--work DIR] [--no-chart]

Builds the program and the operator benchmark (Release, in build-bench/),
writes the workload for each size with generate.py, then measures
  - the load: build/dbms replaying the script ("OPEN db ;", "EXIT ;") against
    "sqlite3 :memory: < db.sql", whole processes, standard output to /dev/null,
    the median of three runs, with the peak resident memory of each;
  - the operators, in process, with dbms_operators_bench (the fastest of
    seven repetitions);
  - what each operator costs the process (dbms_operator_costs): user and
    system time and minor page faults per repetition, each result closed
    again, the least of five rounds;
  - the load against its floor (dbms_load_floor: the script read, logged,
    split into tokens and echoed, nothing more), whole processes one after
    the other, the least of five runs of each.
Prints the table and writes it to docs/bench.md, and the chart of time
against N to docs/bench.png (gnuplot, installed with apt-get when missing), and
puts both into the README between its bench markers.
"""

import argparse
import json
import os
import platform
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.join(ROOT, "build-bench")
DOCS = os.path.join(ROOT, "docs")

OPERATORS = [
    ("union", "a + b", "UNION"),
    ("difference", "a - b", "EXCEPT"),
    ("select_integer", 'select ( id >= "N/2" ) a', "WHERE id >= N/2"),
    ("select_text", 'select ( city == "city7" ) a', "WHERE city = 'city7'"),
    ("project", "project ( id , city ) a", "SELECT id, city"),
    ("product", "x * y", "CROSS JOIN"),
    ("show", "SHOW a", "SELECT * FROM a, all rows"),
]

# The course algebra's operators (dbms --algebra course), on relations without
# a key in sqlite: what each is measured as, and how.
COURSE_OPERATORS = [
    ("join", "p join q", "p NATURAL JOIN q"),
    ("theta_join", "p join ( p.id == q.id ) q", "p JOIN q ON p.id = q.id"),
    ("intersection", "i1 & i2", "INTERSECT"),
    ("set_difference", "i1 - i2", "EXCEPT"),
    ("division", "e / c", "GROUP BY sid HAVING COUNT(DISTINCT cid) = (SELECT COUNT(*) FROM c)"),
]
JOIN_TARGET = 0.5          # of sqlite3's time, for both joins
INTERSECTION_TARGET = 1.25  # of our own difference's time: as fast, within noise

LOAD_TARGET = 0.2
OPERATOR_TARGET = 0.5
SCALING_TARGET = 2.3
MEMORY_TARGET = 2.0
# What each operator costs the process, and the load against its floor:
# goals at these sizes.
COST_SIZES = (500000, 1000000)
SYSTEM_SHARE_TARGET = 0.10
PRODUCT_PER_TUPLE_TARGET = 0.20  # at 1M against 500k, either way
FLOOR_TARGET = 1.5
# An operator faster than this is too short for its time to be split.
SPLIT_AT_LEAST = 0.1e-3
# Sections written by hand or by other benchmarks, kept as they are from the
# first of them on.
KEPT_SECTIONS = ("## The load beyond its floor", "## dbms-csv")


def run(cmd, **kw):
    print("+", " ".join(cmd), file=sys.stderr)
    subprocess.run(cmd, check=True, **kw)


def build():
    # Release, with the line tables a profiler needs (the same code either way).
    run(["cmake", "-S", ROOT, "-B", BUILD, "-DCMAKE_BUILD_TYPE=Release",
         "-DCMAKE_CXX_FLAGS_RELEASE=-O3 -DNDEBUG -g", "-DDBMS_BENCH=ON", "-DDBMS_TESTS=OFF"],
        stdout=subprocess.DEVNULL)
    run(["cmake", "--build", BUILD, "-j", str(os.cpu_count() or 2), "--target", "dbms",
         "dbms_operators_bench", "dbms_operator_costs", "dbms_load_floor"],
        stdout=subprocess.DEVNULL)
    return {"dbms": os.path.join(BUILD, "dbms"),
            "operators": os.path.join(BUILD, "bench", "dbms_operators_bench"),
            "costs": os.path.join(BUILD, "bench", "dbms_operator_costs"),
            "floor": os.path.join(BUILD, "bench", "dbms_load_floor")}


def apt_install(packages):
    if shutil.which("apt-get") is None:
        return False
    sudo = [] if os.geteuid() == 0 else ["sudo"]
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    try:
        run(sudo + ["apt-get", "update", "-qq"], env=env, stdout=subprocess.DEVNULL)
        run(sudo + ["apt-get", "install", "-y", "-qq"] + packages, env=env,
            stdout=subprocess.DEVNULL)
    except (subprocess.CalledProcessError, FileNotFoundError):
        return False
    return True


def ensure_tools():
    """The sqlite3 shell, and the headers of the benchmark library and of sqlite."""
    missing = []
    if shutil.which("sqlite3") is None:
        missing.append("sqlite3")
    if not os.path.exists("/usr/include/sqlite3.h"):
        missing.append("libsqlite3-dev")
    if not os.path.exists("/usr/include/benchmark/benchmark.h"):
        missing.append("libbenchmark-dev")
    if missing and not apt_install(missing):
        sys.exit("missing and not installable: " + " ".join(missing))


def ensure_gnuplot():
    if shutil.which("gnuplot") is None:
        apt_install(["gnuplot-nox"])
    return shutil.which("gnuplot") is not None


def timed_process(cmd, stdin_path, cwd):
    """Wall time in seconds and peak resident memory in bytes of one process.

    The peak comes from /usr/bin/time when it is there: the peak that wait4
    reports for a child of this interpreter also counts the interpreter's own
    pages that the child held before it ran the program."""
    gnu_time = "/usr/bin/time"
    with tempfile.NamedTemporaryFile(mode="r") as peak:
        full = [gnu_time, "-f", "%M", "-o", peak.name] + cmd if os.access(gnu_time, os.X_OK) \
            else cmd
        elapsed, usage = run_process(full, stdin_path, cwd, cmd[0])
        text = peak.read().strip()
    rss = int(text.splitlines()[-1]) * 1024 if full is not cmd else usage.ru_maxrss * 1024
    return elapsed, rss


def run_process(cmd, stdin_path, cwd, name):
    """Wall time in seconds and the resource usage of one process, its output
    dropped; ends the benchmark when it fails."""
    with open(stdin_path, "rb") as stdin, open(os.devnull, "wb") as devnull:
        start = time.perf_counter()
        proc = subprocess.Popen(cmd, stdin=stdin, stdout=devnull, cwd=cwd)
        _, status, usage = os.wait4(proc.pid, 0)
        elapsed = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{name} failed with status {status}")
    return elapsed, usage


def measure_load(dbms, work, repeats=3):
    open_in = os.path.join(work, "open.in")
    with open(open_in, "w") as f:
        f.write("OPEN db ;\nEXIT ;\n")
    ours = [timed_process([dbms], open_in, work) for _ in range(repeats)]
    theirs = [timed_process(["sqlite3", ":memory:"], os.path.join(work, "db.sql"), work)
              for _ in range(repeats)]
    return {
        "ours": statistics.median(t for t, _ in ours),
        "sqlite": statistics.median(t for t, _ in theirs),
        "ours_rss": max(m for _, m in ours),
        "sqlite_rss": max(m for _, m in theirs),
        "script_bytes": os.path.getsize(os.path.join(work, "db.txt")),
    }


def measure_operators(bench, work):
    """Per operator the fastest of seven repetitions: the figure least disturbed
    by whatever else the machine is doing."""
    out = os.path.join(work, "operators.json")
    run([bench, f"--data={work}", "--benchmark_repetitions=7", f"--benchmark_out={out}",
         "--benchmark_out_format=json"], stdout=subprocess.DEVNULL)
    with open(out) as f:
        report = json.load(f)
    times = {}
    for b in report["benchmarks"]:
        if b.get("run_type") != "iteration":
            continue
        side, op = b["run_name"].split("/")
        scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b["time_unit"]]
        t = b["real_time"] * scale
        times[(side, op)] = min(t, times.get((side, op), t))
    return times


def cost_lines(n):
    """The query line of each operator in dbms_operator_costs, by name."""
    lines = {}
    for op, ours, _ in OPERATORS:
        if op == "show":
            continue  # prints, keeps no result
        lines[op] = "t <- " + ours.replace("N/2", str(n // 2)) + " ;"
    return lines


def measure_costs(costs, work, n):
    lines = cost_lines(n)
    out = subprocess.run([costs, work] + list(lines.values()), check=True,
                         capture_output=True, text=True).stdout
    report = json.loads(out)
    return {op: report[line] for op, line in lines.items()}


def cpu_process(cmd, stdin_path, cwd):
    """Elapsed seconds, user and system seconds and minor faults of one process."""
    elapsed, usage = run_process(cmd, stdin_path, cwd, cmd[0])
    return elapsed, usage.ru_utime, usage.ru_stime, usage.ru_minflt


def measure_floor(dbms, floor, work, repeats=5):
    """The load and its floor, run one after the other; the least of each."""
    open_in = os.path.join(work, "open.in")
    with open(open_in, "w") as f:
        f.write("OPEN db ;\nEXIT ;\n")
    loads, floors = [], []
    for _ in range(repeats):
        floors.append(cpu_process([floor, "db.txt"], open_in, work))
        loads.append(cpu_process([dbms], open_in, work))
    return {"load": min(loads), "floor": min(floors)}


def machine():
    model = "unknown CPU"
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    load = ", ".join(f"{x:.1f}" for x in os.getloadavg())
    return (f"{model}, {os.cpu_count()} CPUs (nproc), {platform.system()} {platform.release()}, "
            f"load average {load} when the report was written")


def fmt_time(seconds):
    return f"{seconds * 1000:.1f} ms" if seconds < 10 else f"{seconds:.2f} s"


def fmt_n(n):
    return f"{n // 1000}k" if n % 1000 == 0 and n < 1000000 else f"{n / 1e6:g}M"


def sqlite_version():
    try:
        return subprocess.run(["sqlite3", "--version"], capture_output=True, text=True,
                              check=True).stdout.split()[0]
    except (OSError, subprocess.CalledProcessError, IndexError):
        return "?"


def report(sizes, results):
    """The table as Markdown lines, and the list of targets missed."""
    lines = []
    missed = []
    big = sizes[-1]
    rows = [("load", "replay of the script", "sqlite3 shell reading the SQL")] + \
        [(op, f"`{ours}`", theirs) for op, ours, theirs in OPERATORS]
    lines.append("| measure | N | ours | sqlite3 | ours / sqlite3 | ours t(N)/t(N/2) "
                 "| sqlite3 t(N)/t(N/2) |")
    lines.append("|---|---:|---:|---:|---:|---:|---:|")
    for name, ours_form, theirs_form in rows:
        for i, n in enumerate(sizes):
            ours = results[n]["times"][("ours", name)]
            theirs = results[n]["times"][("sqlite", name)]
            ratio = ours / theirs
            if i > 0 and n == 2 * sizes[i - 1]:
                prev = results[sizes[i - 1]]["times"]
                scale_ours = ours / prev[("ours", name)]
                scale_theirs = theirs / prev[("sqlite", name)]
                scaling = f"{scale_ours:.2f}"
                scaling_theirs = f"{scale_theirs:.2f}"
                if scale_ours > SCALING_TARGET:
                    missed.append(f"{name}: time at N={fmt_n(n)} is {scale_ours:.2f}x the time "
                                  f"at N={fmt_n(sizes[i - 1])} (target {SCALING_TARGET})")
            else:
                scaling = scaling_theirs = ""
            label = f"{name} ({ours_form} / {theirs_form})" if i == 0 else ""
            lines.append(f"| {label} | {fmt_n(n)} | {fmt_time(ours)} | {fmt_time(theirs)} | "
                         f"{ratio:.3f} | {scaling} | {scaling_theirs} |")
            if n == big:
                target = LOAD_TARGET if name == "load" else OPERATOR_TARGET
                if ratio > target:
                    missed.append(f"{name} at N={fmt_n(n)}: {ratio:.3f} of sqlite3's time "
                                  f"(target {target})")
    lines.append("")
    lines.append("| N | script on disk | peak RSS of dbms after replay | RSS / script "
                 "| peak RSS of sqlite3 |")
    lines.append("|---:|---:|---:|---:|---:|")
    for n in sizes:
        load = results[n]["load"]
        ratio = load["ours_rss"] / load["script_bytes"]
        lines.append(f"| {fmt_n(n)} | {load['script_bytes'] / 2**20:.1f} MiB | "
                     f"{load['ours_rss'] / 2**20:.1f} MiB | {ratio:.2f} | "
                     f"{load['sqlite_rss'] / 2**20:.1f} MiB |")
        if n == big and ratio > MEMORY_TARGET:
            missed.append(f"memory at N={fmt_n(n)}: {ratio:.2f} times the script "
                          f"(target {MEMORY_TARGET})")
    return lines, missed


def course_report(sizes, results):
    """The course algebra's table as Markdown lines, and the targets missed."""
    lines = ["### The course algebra", "",
             "`dbms --algebra course`, on N tuples a relation; sqlite3's tables have no key, so "
             "that it builds an automatic index for the joins. Its side of the division counts, "
             "as the NOT EXISTS that `.sql` prints takes it quadratic time without an index "
             "(more than two minutes at N = 100,000).", "",
             "| measure | N | ours | sqlite3 | ours / sqlite3 | ours t(N)/t(N/2) |",
             "|---|---:|---:|---:|---:|---:|"]
    missed = []
    big = sizes[-1]
    for name, ours_form, theirs_form in COURSE_OPERATORS:
        for i, n in enumerate(sizes):
            times = results[n]["times"]
            ours, theirs = times[("ours", name)], times[("sqlite", name)]
            scaling = ""
            if i > 0 and n == 2 * sizes[i - 1]:
                scale = ours / results[sizes[i - 1]]["times"][("ours", name)]
                scaling = f"{scale:.2f}"
                if scale > SCALING_TARGET:
                    missed.append(f"{name}: time at N={fmt_n(n)} is {scale:.2f}x the time at "
                                  f"N={fmt_n(sizes[i - 1])} (target {SCALING_TARGET})")
            label = f"{name} (`{ours_form}` / {theirs_form})" if i == 0 else ""
            lines.append(f"| {label} | {fmt_n(n)} | {fmt_time(ours)} | {fmt_time(theirs)} | "
                         f"{ours / theirs:.3f} | {scaling} |")
            if n == big and name.endswith("join") and ours / theirs > JOIN_TARGET:
                missed.append(f"{name} at N={fmt_n(n)}: {ours / theirs:.3f} of sqlite3's time "
                              f"(target {JOIN_TARGET})")
    times = results[big]["times"]
    against = times[("ours", "intersection")] / times[("ours", "set_difference")]
    lines += ["", f"Intersection against difference at N={fmt_n(big)}: {against:.2f} of the "
                  f"difference's time (target {INTERSECTION_TARGET}). Targets: each join at most "
                  f"{JOIN_TARGET} of sqlite3's time, every operator scaling within "
                  f"{SCALING_TARGET}."]
    if against > INTERSECTION_TARGET:
        missed.append(f"intersection at N={fmt_n(big)}: {against:.2f} of the difference's time "
                      f"(target {INTERSECTION_TARGET})")
    return lines, missed


def costs_report(sizes, results):
    """What each operator costs the process, and the load against its floor."""
    lines = ["## What the operators cost the process", "",
             "Per repetition of each operator in a process that has loaded the workload "
             "(bench/operator_costs.cpp): its result stored and closed again as a session "
             "does, at least 40 repetitions and a quarter of a second in a round, the round "
             "with the least processor time of five. User and system time as the kernel "
             "accounts them; minor faults are pages the kernel had to supply (and zero).", "",
             "| operator | N | ms | user ms | system ms | system share | minor faults | "
             "ns per result tuple |",
             "|---|---:|---:|---:|---:|---:|---:|---:|"]
    missed = []
    names = [op for op, _, _ in OPERATORS if op != "show"]
    for op in names:
        for i, n in enumerate(sizes):
            c = results[n]["costs"][op]
            cpu = c["user_ms"] + c["system_ms"]
            split = c["ms"] * 1e-3 >= SPLIT_AT_LEAST and cpu > 0
            share = c["system_ms"] / cpu if split else None
            per_tuple = c["ms"] * 1e6 / c["tuples"] if c["tuples"] else 0
            label = op if i == 0 else ""
            lines.append(f"| {label} | {fmt_n(n)} | {c['ms']:.2f} | {c['user_ms']:.2f} | "
                         f"{c['system_ms']:.2f} | "
                         f"{f'{share:.1%}' if share is not None else 'too short to split'} | "
                         f"{c['minor_faults']:.0f} | {per_tuple:.2f} |")
            if n in COST_SIZES and share is not None and share > SYSTEM_SHARE_TARGET:
                missed.append(f"{op} at N={fmt_n(n)}: system time {share:.1%} of its time "
                              f"(goal {SYSTEM_SHARE_TARGET:.0%})")
    small, large = COST_SIZES
    if small in results and large in results:
        a = results[small]["costs"]["product"]
        b = results[large]["costs"]["product"]
        ratio = (b["ms"] / b["tuples"]) / (a["ms"] / a["tuples"])
        lines += ["", f"Product's time per tuple at {fmt_n(large)} is {ratio:.2f} times its time "
                  f"per tuple at {fmt_n(small)}."]
        if abs(ratio - 1) > PRODUCT_PER_TUPLE_TARGET:
            missed.append(f"product: time per tuple at {fmt_n(large)} is {ratio:.2f} times that "
                          f"at {fmt_n(small)} (goal within {PRODUCT_PER_TUPLE_TARGET:.0%})")
    lines += ["", "## The load against its floor", "",
              "The load (`OPEN db ;`, as in the first table) beside its floor, "
              "bench/load_floor.cpp: the same script read by the same reader, each line "
              "appended to a command log, split into its tokens and echoed as the dispatcher "
              "echoes it, and nothing more. Whole processes, one after the other, the least of "
              "five runs of each.", "",
              "| N | floor ms | load ms | load / floor | floor user / system ms | "
              "load user / system ms | floor faults | load faults |",
              "|---:|---:|---:|---:|---:|---:|---:|---:|"]
    for n in sizes:
        fl = results[n]["floor"]["floor"]
        ld = results[n]["floor"]["load"]
        ratio = ld[0] / fl[0]
        lines.append(f"| {fmt_n(n)} | {fl[0] * 1e3:.1f} | {ld[0] * 1e3:.1f} | {ratio:.2f} | "
                     f"{fl[1] * 1e3:.0f} / {fl[2] * 1e3:.0f} | {ld[1] * 1e3:.0f} / "
                     f"{ld[2] * 1e3:.0f} | {fl[3]} | {ld[3]} |")
        if n in COST_SIZES and ratio > FLOOR_TARGET:
            missed.append(f"load at N={fmt_n(n)}: {ratio:.2f} times its floor "
                          f"(goal {FLOOR_TARGET})")
    lines += ["", f"Goals at {' and '.join(fmt_n(n) for n in COST_SIZES)}: each operator's "
              f"system time at most {SYSTEM_SHARE_TARGET:.0%} of its time, product's time per "
              f"tuple the same at both (within {PRODUCT_PER_TUPLE_TARGET:.0%}), the load at most "
              f"{FLOOR_TARGET} times its floor.", ""]
    if missed:
        lines.append("Missed:")
        lines.extend(f"- {m}" for m in missed)
    else:
        lines.append("All goals met.")
    lines.append("")
    return lines


def chart(sizes, results, png):
    names = ["load"] + [op for op, _, _ in OPERATORS]
    with tempfile.TemporaryDirectory() as tmp:
        data = os.path.join(tmp, "times.dat")
        with open(data, "w") as f:
            for name in names:
                f.write(f"# {name}\n")
                for n in sizes:
                    t = results[n]["times"]
                    f.write(f"{n} {t[('ours', name)] * 1000} {t[('sqlite', name)] * 1000}\n")
                f.write("\n\n")
        script = [
            "set terminal pngcairo size 1400,900 font ',10'" if has_cairo() else
            "set terminal png size 1400,900",
            f"set output '{png}'",
            "set multiplot layout 2,4 title 'Time against N: dbms and sqlite3 (ms, log scale)'",
            "set logscale y",
            "set format x '%.0s%c'",
            "set xtics (" + ", ".join(f"'{fmt_n(n)}' {n}" for n in sizes) + ")",
            f"set xrange [{sizes[0] * 0.8}:{sizes[-1] * 1.1}]",
            "set termoption noenhanced",
            "set key top left",
            "set grid",
        ]
        for i, name in enumerate(names):
            script.append(f"set title '{name}'")
            script.append(f"plot '{data}' index {i} using 1:2 with linespoints lw 2 pt 7 "
                          f"title 'dbms', '' index {i} using 1:3 with linespoints lw 2 pt 5 "
                          f"title 'sqlite3'")
        script.append("unset multiplot")
        subprocess.run(["gnuplot"], input="\n".join(script), text=True, check=True)


def has_cairo():
    try:
        out = subprocess.run(["gnuplot", "-e", "set terminal"], capture_output=True, text=True)
        return "pngcairo" in out.stdout + out.stderr
    except OSError:
        return False


def update_readme(body):
    """Puts the table between the README's bench markers, with the chart."""
    path = os.path.join(ROOT, "README.md")
    begin, end = "<!-- bench -->", "<!-- /bench -->"
    try:
        with open(path) as f:
            readme = f.read()
    except OSError:
        return
    if begin not in readme or end not in readme:
        return
    table = body.split("\n", 2)[2].strip()  # without the title
    section = f"{begin}\n![Time against N](docs/bench.png)\n\n{table}\n\n" \
        f"Run `make bench` (bench/compare.py) to measure again.\n{end}"
    head, rest = readme.split(begin, 1)
    tail = rest.split(end, 1)[1]
    with open(path, "w") as f:
        f.write(head + section + tail)


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--sizes", default="250000,500000,1000000")
    parser.add_argument("--work", help="folder for the generated workloads (default: temporary)")
    parser.add_argument("--no-chart", action="store_true")
    args = parser.parse_args()
    sizes = sorted(int(s) for s in args.sizes.split(","))
    ensure_tools()
    programs = build()
    dbms = programs["dbms"]
    work_root = args.work or tempfile.mkdtemp(prefix="dbms-bench-")
    results = {}
    for n in sizes:
        work = os.path.join(work_root, str(n))
        run([sys.executable, os.path.join(ROOT, "bench", "generate.py"), str(n), work])
        load = measure_load(dbms, work)
        times = measure_operators(programs["operators"], work)
        times[("ours", "load")] = load["ours"]
        times[("sqlite", "load")] = load["sqlite"]
        results[n] = {"load": load, "times": times,
                      "costs": measure_costs(programs["costs"], work, n),
                      "floor": measure_floor(dbms, programs["floor"], work)}
        shutil.rmtree(work)
    if not args.work:
        shutil.rmtree(work_root, ignore_errors=True)

    lines, missed = report(sizes, results)
    course_lines, course_missed = course_report(sizes, results)
    missed += course_missed
    text = ["# dbms against the sqlite3 shell", "",
            f"Measured on: {machine()}; sqlite3 {sqlite_version()}. "
            f"Load: whole processes, median of three; operators: in process "
            f"(bench/operators_bench.cpp), fastest of seven repetitions; "
            f"t(N)/t(N/2) is the scaling ratio (linear: 2).", ""] + lines + [""]
    text.append(f"Targets at N={fmt_n(sizes[-1])}: load at most {LOAD_TARGET} of sqlite3's time, "
                f"each operator at most {OPERATOR_TARGET}, scaling within {SCALING_TARGET}, peak "
                f"memory at most {MEMORY_TARGET} times the script.")
    text.append("")
    text += course_lines + [""]
    if missed:
        text.append("Missed:")
        text.extend(f"- {m}" for m in missed)
    else:
        text.append("All targets met.")
    text.append("")
    comparison = "\n".join(text)
    body = "\n".join(text + costs_report(sizes, results))
    print(body)
    os.makedirs(DOCS, exist_ok=True)
    report_path = os.path.join(DOCS, "bench.md")
    kept = ""  # the sections written by hand or by other benchmarks stay as they are
    if os.path.exists(report_path):
        with open(report_path) as f:
            previous = f.read()
        starts = [previous.index(h) for h in KEPT_SECTIONS if h in previous]
        if starts:
            kept = previous[min(starts):]
    with open(report_path, "w") as f:
        f.write(body + ("\n" + kept if kept else ""))
    update_readme(comparison)
    if not args.no_chart:
        if ensure_gnuplot():
            chart(sizes, results, os.path.join(DOCS, "bench.png"))
        else:
            print("gnuplot could not be installed; no chart written", file=sys.stderr)


if __name__ == "__main__":
    main()
