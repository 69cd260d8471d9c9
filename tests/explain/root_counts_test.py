#!/usr/bin/env python3
"""The explainer's count at the root of every query equals what the shell stores.

For every end-to-end case, the case's input is explained in one run of
dbms-explain (in a fresh folder holding the case's files). For each query it
explained to the end, the shell is run on the case's input up to that query,
with the query's target renamed to a name no case uses, followed by SHOW of
that name; the number of tuples SHOW prints must equal the explained root
count. Queries the explainer reports as refused or fatal store nothing and are
skipped, and so is everything after a statement that ended the explained run.

  root_counts_test.py DBMS DBMS_EXPLAIN CASES_DIR

Cases are read with the end-to-end runner's own reader, in either of its forms.
"""
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import run_case  # noqa: E402  (reads both forms of a case)

PROBE = b"ExplainedRootProbe"
ROOT = re.compile(rb"^  (?! ).*: (\d+) tuples?(?: of \(.*\)|, no attributes)$")
COMMANDS = {b"INSERT", b"CREATE", b"DELETE", b"UPDATE", b"SHOW", b"EXIT", b"OPEN", b"SAVE", b"CLOSE"}
RELATION_RULE = b"--------------------------"
ATTRIBUTE_RULE = b"-------------"


def is_query(line):
    tokens = line.split()
    return (len(tokens) >= 3 and tokens[-1] == b";" and tokens[1] == b"<-"
            and tokens[0] not in COMMANDS)


def run(program, given, case, work_parent):
    work = tempfile.mkdtemp(dir=work_parent)
    run_case.write_files(work, case.files)
    done = subprocess.run([program], input=given, cwd=work, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=300)
    return done.stdout


def explained_roots(explain_out, lines):
    """Maps the index of each explained query line to its root count."""
    out_lines = explain_out.split(b"\n")
    roots = {}
    pos = 0
    for i, line in enumerate(lines):
        try:
            pos = out_lines.index(line, pos)
        except ValueError:
            break  # the explained run ended before this line
        pos += 1
        if is_query(line) and pos < len(out_lines):
            match = ROOT.match(out_lines[pos])
            if match:
                roots[i] = int(match.group(1))
    return roots


def shown_tuples(shell_out):
    """The tuple count of the relation printed by the run's last SHOW."""
    display = shell_out.rsplit(b"Command: SHOW\n", 1)[1].split(b"\n")
    assert display[0] == RELATION_RULE, display[:3]
    if display[2] != ATTRIBUTE_RULE:
        return 0
    cells = 0
    for cell in display[6:]:
        if cell == ATTRIBUTE_RULE:
            return cells
        cells += 1
    raise AssertionError("unterminated display")


def main():
    dbms, explain, cases_dir = (os.path.abspath(a) for a in sys.argv[1:4])
    failures = []
    checked = 0
    with tempfile.TemporaryDirectory(prefix="dbms-explain-roots-") as work_parent:
        names = {os.path.splitext(n)[0] for n in os.listdir(cases_dir)
                 if n.endswith(".case")}
        for name in sorted(names):
            case = run_case.load(os.path.join(cases_dir, name))
            given = case.given
            lines = case.statements()
            roots = explained_roots(run(explain, given, case, work_parent), lines)
            for i, count in sorted(roots.items()):
                target = re.match(rb"^(\s*)(\S+)", lines[i])
                probe = target.group(1) + PROBE + lines[i][target.end():]
                shell_in = b"".join(l + b"\n" for l in lines[:i] + [probe, b"SHOW " + PROBE + b" ;"])
                shown = shown_tuples(run(dbms, shell_in, case, work_parent))
                checked += 1
                if shown != count:
                    failures.append(f"{name} line {i + 1}: explained {count} tuples, "
                                    f"the shell stores {shown}")
    for failure in failures:
        print(failure)
    if checked == 0:
        print("no explained query found")
        return 1
    print(f"{checked} queries checked")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
