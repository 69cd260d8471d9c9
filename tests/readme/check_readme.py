#!/usr/bin/env python3
"""Runs every example of the README and of the pages in docs/ against the
built program: check_readme.py PROGRAM PAGE.md [PAGE.md ...].

Two kinds of example are checked:
- A fenced block right after a line `<!-- session -->` is a terminal
  transcript: each line that starts with the prompt holds a statement typed
  after it. The statements are piped into a new run of the program (all
  sessions share one working folder, in README order, so a later session can
  OPEN what an earlier one saved) and the program's real output, with each
  statement shown after its prompt as a terminal would echo it, must equal the
  block. Output printed before the first prompt (the start-up display) is
  left out of transcripts unless the block starts with `TEMP 5`. Each page
  has a working folder of its own, holding a copy of the example databases
  (examples/), so that a session can `OPEN examples/NAME ;`. A line `[...]`
  in a block stands for any number of output lines (a long replay, the
  insertion traces of a product), so that a page can show what matters.
- Every statement in the first column of the statements table (between
  `<!-- statements -->` and the next blank line), in backticks, is run in one
  session; none may draw a syntax error or end the run.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

PROMPT = "Enter DBMS Commands: "
ELIDED = "[...]"
EXAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples")


def sessions(readme):
    lines = readme.splitlines()
    found = []
    for i, line in enumerate(lines):
        if line.strip() == "<!-- session -->":
            assert lines[i + 1].startswith("```"), f"line {i + 2}: a session needs a fenced block"
            end = next(j for j in range(i + 2, len(lines)) if lines[j].startswith("```"))
            found.append((i + 1, "\n".join(lines[i + 2:end]) + "\n"))
    return found


def transcript(program, block, work):
    # A message without a line break runs into the next prompt on its line.
    statements = [line.split(PROMPT, 1)[1] for line in block.splitlines() if PROMPT in line]
    given = "".join(s + "\n" for s in statements).encode()
    run = subprocess.run([program], input=given, cwd=work, stdout=subprocess.PIPE, timeout=60)
    text = run.stdout.decode()
    pieces = text.split(PROMPT)
    shown = pieces[0] if block.startswith("TEMP 5") else ""
    for statement, output in zip(statements, pieces[1:]):
        shown += PROMPT + statement + "\n" + output
    return shown


def shows(block, got):
    """True when the program's transcript `got` is what `block` shows."""
    pattern = ""
    for line in block.rstrip("\n").split("\n"):
        pattern += r"(?:.*\n)*?" if line == ELIDED else re.escape(line + "\n")
    return re.fullmatch(pattern, got.rstrip("\n") + "\n") is not None


def check_sessions(program, path):
    with open(path) as f:
        page = f.read()
    found = sessions(page)
    failures = 0
    with tempfile.TemporaryDirectory(prefix="dbms-readme-") as work:
        if os.path.isdir(EXAMPLES):
            shutil.copytree(EXAMPLES, os.path.join(work, "examples"))
        for line, block in found:
            got = transcript(program, block, work)
            if not shows(block, got):
                failures += 1
                print(f"{path}: session at line {line} differs; the program prints:\n{got}")
    return page, len(found), failures


def main():
    program = os.path.abspath(sys.argv[1])
    readme, found, failures = check_sessions(program, sys.argv[2])
    pages = 1
    for path in sys.argv[3:]:
        _, more, failed = check_sessions(program, path)
        found, failures, pages = found + more, failures + failed, pages + (1 if more else 0)
    table = readme.split("<!-- statements -->", 1)
    examples = []
    if len(table) == 2:
        for row in table[1].strip().split("\n\n", 1)[0].splitlines()[2:]:
            cells = row.split("|")
            if len(cells) > 2:
                examples += re.findall(r"`([^`]+)`", cells[2])
    if examples:
        given = "".join(e + "\n" for e in examples).encode()
        with tempfile.TemporaryDirectory(prefix="dbms-readme-") as work:
            run = subprocess.run([program], input=given, cwd=work, stdout=subprocess.PIPE, timeout=60)
        text = run.stdout.decode()
        if run.returncode != 0 or "Syntax error" in text or "missing" in text:
            failures += 1
            print(f"statements table examples fail (status {run.returncode}):\n{text[-3000:]}")
    print(f"{found + (1 if examples else 0) - failures} passed, {failures} failed")
    return 1 if failures or pages < len(sys.argv) - 2 else 0


if __name__ == "__main__":
    sys.exit(main())
