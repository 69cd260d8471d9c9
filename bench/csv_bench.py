#!/usr/bin/env python3
"""Times dbms-csv on a large CSV file and prints a table.

    bench/csv_bench.py [--build build] [--rows 250000,1000000] [--work DIR]

For each size N it writes a CSV file of N rows and 3 columns (an INTEGER key,
a text column, a signed INTEGER), then measures, as whole processes, the
median of three runs with the peak resident memory of each:
  - import: dbms-csv import data.csv -o data.txt
  - OPEN:   build/dbms replaying data.txt ("OPEN data ;", "EXIT ;"), output
            to /dev/null: the time the shell takes to load what import wrote
  - export: dbms-csv export data data -o back.csv (replay and CSV writing)
and checks that the exported file equals the imported one byte for byte.
The import's memory should not grow with N; the replay's holds the relation.
Then, for each count C of --columns, a file of one header and one row of C
columns (names c0, c1, ..., integer values) is imported the same way: the
time should grow with C, not with its square.
"""

import argparse
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def write_csv(path, rows):
    rng = random.Random(rows)
    with open(path, "w", newline="") as f:
        f.write("id,name,score\n")
        chunk = []
        for i in range(rows):
            chunk.append(f"{i},name {rng.randrange(100000)},{rng.randrange(-1000, 1000)}\n")
            if len(chunk) == 10000:
                f.write("".join(chunk))
                chunk.clear()
        f.write("".join(chunk))


def measure(args, cwd, stdin_data=None):
    """Seconds and peak resident KiB of one run (median time of three).

    The memory comes from GNU time, whose child starts small: a child forked
    from this Python process would count the parent's pages in its peak.
    """
    gnu_time = "/usr/bin/time" if os.access("/usr/bin/time", os.X_OK) else None
    times, peaks = [], []
    for _ in range(3):
        report = os.path.join(cwd, "time.out")
        wrapped = [gnu_time, "-f", "%M", "-o", report] + args if gnu_time else args
        start = time.perf_counter()
        proc = subprocess.run(wrapped, cwd=cwd, input=stdin_data, stdout=subprocess.DEVNULL,
                              stderr=subprocess.PIPE)
        times.append(time.perf_counter() - start)
        if proc.returncode != 0:
            sys.exit(f"{' '.join(args)} failed ({proc.returncode}): "
                     f"{proc.stderr.decode(errors='replace')}")
        if gnu_time:
            with open(report) as f:
                peaks.append(int(f.read().split()[-1]))
        else:
            peaks.append(0)
    return statistics.median(times), max(peaks)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--rows", default="250000,1000000")
    parser.add_argument("--columns", default="20000,80000,1000000")
    parser.add_argument("--work")
    options = parser.parse_args()
    tool = os.path.abspath(os.path.join(options.build, "dbms-csv"))
    dbms = os.path.abspath(os.path.join(options.build, "dbms"))
    work = options.work or tempfile.mkdtemp(prefix="dbms-csv-bench-")
    os.makedirs(work, exist_ok=True)
    print("| rows | CSV MiB | import s | import MiB | OPEN s | OPEN MiB | export s | export MiB |")
    print("|---:|---:|---:|---:|---:|---:|---:|---:|")
    for rows in (int(n) for n in options.rows.split(",")):
        csv_path = os.path.join(work, "data.csv")
        write_csv(csv_path, rows)
        size = os.path.getsize(csv_path) / 2**20
        imp = measure([tool, "import", "data.csv", "-o", "data.txt"], work)
        load = measure([dbms], work, b"OPEN data ;\nEXIT ;\n")
        exp = measure([tool, "export", "data", "data", "-o", "back.csv"], work)
        with open(csv_path, "rb") as a, open(os.path.join(work, "back.csv"), "rb") as b:
            if a.read() != b.read():
                sys.exit(f"{rows} rows: the exported CSV differs from the imported one")
        print(f"| {rows:,} | {size:.1f} | {imp[0]:.2f} | {imp[1] / 1024:.0f} | {load[0]:.2f} | "
              f"{load[1] / 1024:.0f} | {exp[0]:.2f} | {exp[1] / 1024:.0f} |")
    print()
    print("| columns | CSV MiB | import s | import MiB |")
    print("|---:|---:|---:|---:|")
    for columns in (int(n) for n in options.columns.split(",")):
        csv_path = os.path.join(work, "wide.csv")
        with open(csv_path, "w") as f:
            f.write(",".join(f"c{i}" for i in range(columns)) + "\n")
            f.write(",".join(str(i) for i in range(columns)) + "\n")
        size = os.path.getsize(csv_path) / 2**20
        imp = measure([tool, "import", "wide.csv", "-o", "wide.txt"], work)
        print(f"| {columns:,} | {size:.1f} | {imp[0]:.2f} | {imp[1] / 1024:.0f} |")
    if not options.work:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
