#!/usr/bin/env python3
"""Where the load spends what it spends beyond its floor, per script line.

    bench/load_profile.py [--tuples 20000]

Builds dbms and dbms_load_floor as make bench does (build-bench/), writes a
workload of that many tuples (generate.py), and runs both under callgrind:
`dbms` replaying the script ("OPEN db ;"), the floor reading, logging,
splitting and echoing it. Instruction counts do not depend on what else the
machine is doing, so the same build gives the same figures on any run.
Prints the instructions each program executes per line of the script, by
the kind of work they do (told by the source file they were written in,
inlined code included: make bench builds with line tables), and the
difference: the work a statement does beyond the floor. docs/bench.md explains them ("The load beyond its floor").
Needs valgrind (tools/install-deps.sh tests installs it).
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

BENCH = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, BENCH)

import compare  # noqa: E402  (the build of make bench)

LINE = re.compile(r"^\s*([\d,]+)\s+(?:\([\s\d.]+%\)\s+)?(.*)$")

# The work of a line. An entry of the profile is a function and the source
# file its instructions were written in (code inlined into a function
# counts in that function, under its own file): the first rule that matches
# both names its kind (None: any). The floor does the first five kinds; the
# load does them too, and the rest.
READING = "reading the script"
LOGGING = "logging the line"
SPLITTING = "splitting it into tokens (the load also finds the last one, from the line's end)"
ECHO = "echoing it as the dispatcher does"
RUNNING = "running the line: OPEN's loop, the line runner, the dispatcher (the floor: its loop)"
INSERT = "INSERT reading its words and values, checking each value's type"
FINDING = "finding the relation by its name, checking the tuple count"
TUPLE = "the tuple: its size checked, the rollback set up"
TRACE = "the insertion trace"
CELLS = "the cells appended to their columns"
LIBRARY = "the C library's searches and copies (a line's end, a quote, a line into the log)"
OTHER = "the rest: start-up and the dynamic loader"
KINDS = [READING, LOGGING, SPLITTING, ECHO, RUNNING, INSERT, FINDING, TUPLE, TRACE, CELLS,
         LIBRARY, OTHER]
RULES = [
    ("printTrace", None, TRACE),
    ("tokenEnd", None, SPLITTING),
    ("TokenList::", None, SPLITTING),
    ("CommandLog::", None, LOGGING),
    ("storeCommands", None, LOGGING),
    ("LineReader::", None, READING),
    ("insertTupleViews", "store/relation", TUPLE),
    ("insertTupleViews", None, CELLS),
    ("CellColumn::", None, CELLS),
    ("Attribute::", None, CELLS),
    ("insertValues", None, FINDING),
    ("DBEngine::", None, FINDING),
    ("insert", "engine/db_engine", FINDING),
    ("insert", "language/token_list", SPLITTING),
    ("insert", "engine/command_text", SPLITTING),
    ("insertCMD", None, INSERT),
    ("insertLiterals", None, INSERT),
    (None, "store/output", ECHO),
    (None, "store/message_template", ECHO),
    ("main", "store/short_bytes", ECHO),
    ("par_line", "store/short_bytes", ECHO),
    (None, "language/token_list", SPLITTING),
    (None, "engine/command_text", SPLITTING),
    ("par_line", None, RUNNING),
    ("parse", None, RUNNING),
    ("openCMD", None, RUNNING),
    ("::run", None, RUNNING),
    ("main", "bench/load_floor", RUNNING),
    (None, "sysdeps/x86_64/multiarch", LIBRARY),
]


def kind_of(entry):
    where, _, function = entry.partition(":")
    for name, place, kind in RULES:
        if (name is None or name in function) and (place is None or place in where):
            return kind
    return OTHER


def instructions(cmd, cwd, stdin_path):
    """{kind of work: instructions} of one run under callgrind, and the total."""
    with tempfile.NamedTemporaryFile(dir=cwd, suffix=".callgrind") as out, \
            open(stdin_path, "rb") as stdin:
        subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out.name}"] +
                       cmd, cwd=cwd, stdin=stdin, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=True)
        text = subprocess.run(["callgrind_annotate", "--threshold=100", "--auto=no", out.name],
                              capture_output=True, text=True, check=True).stdout
    counts, total = {}, 0
    for line in text.splitlines():
        m = LINE.match(line)
        if not m:
            continue
        count = int(m.group(1).replace(",", ""))
        if m.group(2).startswith("PROGRAM TOTALS"):
            total = count
            continue
        if ":" not in m.group(2):
            continue
        kind = kind_of(m.group(2))
        counts[kind] = counts.get(kind, 0) + count
    return counts, total


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--tuples", type=int, default=20000)
    args = parser.parse_args()
    if shutil.which("valgrind") is None or shutil.which("callgrind_annotate") is None:
        sys.exit("valgrind is not installed (tools/install-deps.sh tests installs it)")
    programs = compare.build()
    work = tempfile.mkdtemp(prefix="dbms-profile-")
    try:
        subprocess.run([sys.executable, os.path.join(BENCH, "generate.py"), str(args.tuples),
                        work], check=True, stdout=subprocess.DEVNULL)
        open_in = os.path.join(work, "open.in")
        with open(open_in, "w") as f:
            f.write("OPEN db ;\nEXIT ;\n")
        with open(os.path.join(work, "db.txt"), "rb") as f:
            lines = sum(1 for _ in f)
        load, load_total = instructions([programs["dbms"]], work, open_in)
        floor, floor_total = instructions([programs["floor"], "db.txt"], work, open_in)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print(f"{lines} script lines; instructions per line: load {load_total / lines:.0f}, "
          f"floor {floor_total / lines:.0f}, beyond the floor "
          f"{(load_total - floor_total) / lines:.0f} "
          f"(load / floor {load_total / floor_total:.2f})\n")
    print(f"{'load':>7} {'floor':>7} {'beyond':>7}  the work (instructions per script line)")
    for kind in KINDS:
        ours, theirs = load.get(kind, 0), floor.get(kind, 0)
        print(f"{ours / lines:7.0f} {theirs / lines:7.0f} {(ours - theirs) / lines:7.0f}  {kind}")


if __name__ == "__main__":
    main()
