#!/usr/bin/env python3
"""Times dbms-check and writes its section of docs/bench.md.

    bench/check_bench.py [--build build] [--runs 5] [--no-write]

Three measures, each of whole processes (the median of --runs runs):
  - university: a comparison with a difference on examples/university, shrunk
    to a 1-minimal counterexample (a few typical mistakes), against a target
    of 0.2 s each;
  - 10,000 tuples: the same on a generated database of 10,000 tuples in three
    relations (a selection, repeats, and a join over a product), against 10 s;
  - a class: 100 generated submissions of 10 exercises on examples/university
    (about a quarter of the answers wrong, so that many are shrunk), graded
    with --json, against 30 s;
  - a class with search: 34 such submissions with `search = 300` in the key,
    so that every right answer is tried on 300 random databases, against 5 s.
The section "## dbms-check" of docs/bench.md is replaced (or added at its
end), so that bench/compare.py, which keeps what follows its own report,
leaves it as it is.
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
sys.path.insert(0, os.path.join(ROOT, "bench"))
from compare import machine  # noqa: E402
SECTION = "## dbms-check"

UNIVERSITY_PAIRS = [
    ("an ordering off by one", 'select ( year > "3" ) student', 'select ( year >= "3" ) student'),
    ("an unquoted value", "select ( grade == A ) enrollment", 'select ( grade == "A" ) enrollment'),
    ("a missing condition", "a <- rename ( student , adviser ) advisor ;\na * instructor",
     "a <- rename ( student , adviser ) advisor ;\np <- a * instructor ;\n"
     "select ( adviser == instr_id ) p"),
    ("repeats kept by project", "project ( major ) student",
     'm <- project ( major ) student ;\nnone <- select ( major == "-" ) m ;\nnone + m'),
]

LARGE_PAIRS = [
    ("an ordering off by one", 'select ( age > "30" ) person', 'select ( age >= "30" ) person'),
    ("repeats kept by project", "project ( city ) person",
     'c <- project ( city ) person ;\nnone <- select ( city == "-" ) c ;\nnone + c'),
    ("a join missing a condition",
     "pc <- person * town ;\nselect ( city == tname ) pc",
     'pc2 <- person * town ;\nj <- select ( city == tname ) pc2 ;\nselect ( age > "17" ) j'),
]

# name, points, accepted answer, wrong answers students give, set
EXERCISES = [
    ("cs", 1, 'select ( major == "Computer Science" ) student',
     ['select ( major != "Mathematics" ) student'], False),
    ("senior", 1, 'select ( year >= "3" ) student', ['select ( year > "3" ) student'], False),
    ("names", 1, "project ( student_name ) student", ["project ( student_name , year ) student"],
     False),
    ("majors", 1, "project ( major ) student", ["project ( major , year ) student"], True),
    ("rich", 1, 'select ( budget > "300000" ) department',
     ['select ( budget > "400000" ) department'], False),
    ("advised", 2, "{n}a <- rename ( student , adviser ) advisor ;\n{n}p <- {n}a * instructor ;\n"
     "select ( adviser == instr_id ) {n}p",
     ["{n}a <- rename ( student , adviser ) advisor ;\n{n}a * instructor"], False),
    ("idle", 2, "{n}i <- project ( student_id ) student ;\n"
     "{n}e <- rename ( student_id ) ( project ( sid ) enrollment ) ;\n{n}i - {n}e",
     ["project ( student_id ) student"], False),
    ("top", 1, 'select ( grade == "A" ) enrollment', ['select ( grade != "B" ) enrollment'], False),
    ("csma", 2, '{n}c <- select ( course_dept == "Computer Science" ) course ;\n'
     '{n}m <- select ( course_dept == "Mathematics" ) course ;\n{n}c + {n}m',
     ['select ( course_dept == "Computer Science" ) course'], False),
    ("fall", 1, 'select ( term == "Fall 2025" ) teaches', ["select ( term == Fall ) teaches"],
     False),
]


def timed(args, cwd, runs):
    """Median seconds of `runs` runs, and the last run's status and output."""
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        done = subprocess.run(args, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        times.append(time.perf_counter() - start)
    return statistics.median(times), done.returncode, done.stdout.decode()


def counterexample_tuples(output):
    for line in output.splitlines():
        if line.startswith("They still differ on this database of "):
            words = line.split()
            return words[7] if words[7] != "no" else "0"
    return "-"


def write_large(path):
    rng = random.Random(10000)
    towns = [f"town{i}" for i in range(100)]
    lines = ["CREATE TABLE person ( id INTEGER , name VARCHAR(20) , city VARCHAR(20) , "
             "age INTEGER ) PRIMARY KEY ( id ) ;"]
    for i in range(5000):
        lines.append(f'INSERT INTO person VALUES FROM ( {i} , "name{i}" , '
                     f'"{rng.choice(towns)}" , {rng.randrange(5, 90)} ) ;')
    lines.append("CREATE TABLE visit ( pid INTEGER , place VARCHAR(20) ) ;")
    for _ in range(4900):
        lines.append(f'INSERT INTO visit VALUES FROM ( {rng.randrange(5000)} , '
                     f'"{rng.choice(towns)}" ) ;')
    lines.append("CREATE TABLE town ( tname VARCHAR(20) , region VARCHAR(20) ) ;")
    for t in towns:
        lines.append(f'INSERT INTO town VALUES FROM ( "{t}" , "region{rng.randrange(9)}" ) ;')
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


def write_class(folder, count, search=0, key_name="key.toml"):
    rng = random.Random(count)
    key = ['databases = ["examples/university"]']
    if search:
        key.append(f"search = {search}")
    key.append("")
    for name, points, answer, _, as_set in EXERCISES:
        key += ["[[exercise]]", f'name = "{name}"', f"points = {points}",
                f"answers = ['''\n{answer.format(n=name + '_')}\n''']"]
        if as_set:
            key.append("set = true")
        key.append("")
    with open(os.path.join(folder, key_name), "w") as f:
        f.write("\n".join(key))
    names = []
    for s in range(count):
        lines = ["OPEN examples/university ;"]
        for name, _, answer, wrong, _ in EXERCISES:
            roll = rng.random()
            if roll < 0.05:
                continue
            text = answer if roll < 0.75 else rng.choice(wrong)
            body = text.format(n=f"{name}_{s}_").split("\n")
            lines += body[:-1] + [f"{name} <- {body[-1]} ;"]
        names.append(f"student{s:03}.txt")
        with open(os.path.join(folder, names[-1]), "w") as f:
            f.write("\n".join(lines) + "\n")
    return names


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--no-write", action="store_true")
    options = parser.parse_args()
    checker = os.path.abspath(os.path.join(options.build, "dbms-check"))
    work = tempfile.mkdtemp(prefix="dbms-check-bench-")
    shutil.copytree(os.path.join(ROOT, "examples"), os.path.join(work, "examples"))
    write_large(os.path.join(work, "large.txt"))
    rows = []
    missed = []
    for database, pairs, target in (("examples/university", UNIVERSITY_PAIRS, 0.2),
                                    ("large", LARGE_PAIRS, 10.0)):
        label = "examples/university" if database != "large" else "10,000 tuples"
        for what, query, reference in pairs:
            seconds, status, output = timed([checker, "--db", database, query, reference], work,
                                            options.runs)
            if status != 1 or "They still differ" not in output:
                sys.exit(f"{label}, {what}: no counterexample (status {status}):\n{output}")
            rows.append(f"| {label} | {what} | {counterexample_tuples(output)} | "
                        f"{seconds * 1000:.0f} ms | {target:g} s |")
            if seconds > target:
                missed.append(f"{label}, {what}: {seconds:.2f} s (target {target:g} s)")
    classes = [("a class: 100 submissions of 10 exercises", 100, 0, 30.0),
               ("a class with `search = 300`: 34 submissions of 10 exercises", 34, 300, 5.0)]
    class_rows = []
    for what, count, search, target in classes:
        key = f"key{count}.toml"
        names = write_class(work, count, search=search, key_name=key)
        seconds, status, output = timed([checker, "grade", key, *names, "--json", "out.json"],
                                        work, max(1, options.runs // 2))
        if status != 0:
            sys.exit(f"{what}: grading failed (status {status}):\n{output}")
        wrong = output.count("different result")
        class_rows.append(f"| {what} ({wrong} answers shrunk) | {seconds:.2f} s | {target:g} s |")
        if seconds > target:
            missed.append(f"{what}: {seconds:.2f} s (target {target:g} s)")
    shutil.rmtree(work)

    text = [SECTION, "",
            "`make bench-check` (bench/check_bench.py): whole processes of `dbms-check`, the "
            f"median of {options.runs} (the class: of {max(1, options.runs // 2)}); measured on "
            f"{machine()}.", "",
            "Comparisons with a difference, shrunk to a 1-minimal counterexample:", "",
            "| database | mistake | tuples left | time | target |", "|---|---|---:|---:|---:|"]
    text += rows
    text += ["", "| grading | time | target |", "|---|---:|---:|", *class_rows, ""]
    text += ["Missed:"] + [f"- {m}" for m in missed] if missed else ["All targets met."]
    text.append("")
    section = "\n".join(text)
    print(section)
    if options.no_write:
        return
    path = os.path.join(ROOT, "docs", "bench.md")
    with open(path) as f:
        report = f.read()
    if SECTION in report:
        head = report[:report.index(SECTION)]
        rest = report[report.index(SECTION) + len(SECTION):]
        tail = rest[rest.index("\n## "):] if "\n## " in rest else ""
        report = head + section + tail
    else:
        report = report.rstrip("\n") + "\n\n" + section
    with open(path, "w") as f:
        f.write(report)


if __name__ == "__main__":
    main()
