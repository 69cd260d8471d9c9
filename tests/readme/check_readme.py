#!/usr/bin/env python3
"""Runs every example of the README against the built program.

Two kinds of example are checked:
- A fenced block right after a line `<!-- session -->` is a terminal
  transcript: each line that starts with the prompt holds a statement typed
  after it. The statements are piped into a new run of the program (all
  sessions share one working folder, in README order, so a later session can
  OPEN what an earlier one saved) and the program's real output, with each
  statement shown after its prompt as a terminal would echo it, must equal the
  block. Output printed before the first prompt (the start-up display) is
  left out of transcripts unless the block starts with `TEMP 5`.
- Every statement in the first column of the statements table (between
  `<!-- statements -->` and the next blank line), in backticks, is run in one
  session; none may draw a syntax error or end the run.
- A fenced block right after a line `<!-- shell -->` shows shell commands,
  each on a line that starts with "$ ", followed by what it prints. Each is
  run with sh in a fresh folder where build/ is the program's own folder (so
  `build/dbms-csv` is the companion built beside it), and its standard output
  and exit status 0 must match.
"""
import os
import re
import subprocess
import sys
import tempfile

PROMPT = "Enter DBMS Commands: "


def blocks_after(readme, marker):
    """(line number, lines) of every fenced block right after a `marker` line."""
    lines = readme.splitlines()
    found = []
    for i, line in enumerate(lines):
        if line.strip() == marker:
            assert lines[i + 1].startswith("```"), f"line {i + 2}: {marker} needs a fenced block"
            end = next(j for j in range(i + 2, len(lines)) if lines[j].startswith("```"))
            found.append((i + 1, lines[i + 2:end]))
    return found


def sessions(readme):
    return [(line, "\n".join(block) + "\n") for line, block in blocks_after(readme, "<!-- session -->")]


def transcript(program, block, work):
    statements = [line[len(PROMPT):] for line in block.splitlines() if line.startswith(PROMPT)]
    given = "".join(s + "\n" for s in statements).encode()
    run = subprocess.run([program], input=given, cwd=work, stdout=subprocess.PIPE, timeout=60)
    text = run.stdout.decode()
    pieces = text.split(PROMPT)
    shown = pieces[0] if block.startswith("TEMP 5") else ""
    for statement, output in zip(statements, pieces[1:]):
        shown += PROMPT + statement + "\n" + output
    return shown


def shell_block_differs(program, block):
    """What differs between the block and the commands' real output, or ''."""
    with tempfile.TemporaryDirectory(prefix="dbms-readme-shell-") as work:
        os.symlink(os.path.dirname(program), os.path.join(work, "build"))
        steps = []
        for line in block:
            if line.startswith("$ "):
                steps.append((line[2:], []))
            elif steps:
                steps[-1][1].append(line)
        for command, shown in steps:
            run = subprocess.run(["sh", "-c", command], cwd=work, stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE, timeout=60)
            got = run.stdout.decode(errors="replace").splitlines()
            if run.returncode != 0 or got != shown:
                return (f"$ {command}\n(status {run.returncode}) prints:\n" + "\n".join(got) +
                        run.stderr.decode(errors="replace"))
    return ""


def main():
    program, readme_path = os.path.abspath(sys.argv[1]), sys.argv[2]
    with open(readme_path) as f:
        readme = f.read()
    failures = 0
    found = sessions(readme)
    with tempfile.TemporaryDirectory(prefix="dbms-readme-") as work:
        for line, block in found:
            got = transcript(program, block, work)
            if got.rstrip("\n") != block.rstrip("\n"):
                failures += 1
                print(f"README session at line {line} differs; the program prints:\n{got}")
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
    commands = blocks_after(readme, "<!-- shell -->")
    # Without libcsv or CLI11 the companion is not built; its examples wait.
    companion = os.path.join(os.path.dirname(program), "dbms-csv")
    commands = [(line, block) for line, block in commands
                if os.path.exists(companion) or not any("dbms-csv" in b for b in block)]
    for line, block in commands:
        differs = shell_block_differs(program, block)
        if differs:
            failures += 1
            print(f"README shell example at line {line} differs:\n{differs}")
    passed = len(found) + len(commands) + (1 if examples else 0) - failures
    print(f"{passed} passed, {failures} failed")
    return 1 if failures or not found else 0


if __name__ == "__main__":
    sys.exit(main())
