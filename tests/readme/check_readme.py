#!/usr/bin/env python3
"""Runs every example of the given Markdown pages against the built program.

    check_readme.py PROGRAM PAGE.md [PAGE.md ...]

Two kinds of example are checked:
- A fenced block right after a line `<!-- session -->` is a terminal
  transcript, shown as tests/transcript.py renders a run: each statement
  follows the prompt that read it, and the program's output follows the
  statement. The statements are piped into a new run of the program (the
  sessions of one page share one working folder, in page order, so a later
  session can OPEN what an earlier one saved) and the program's real output,
  rendered the same way, must equal the block. Output printed before the first
  prompt (the start-up display) is left out of a transcript that starts with
  the prompt; a final prompt that read nothing is left out too. A line
  `[...]` in a block stands for any number of output lines (a long replay,
  the insertion traces of a product), so that a page can show what matters.
  Each page's working folder holds a copy of the example databases
  (examples/), so that a session can `OPEN examples/NAME ;`.
  A block after `<!-- course session -->` is the same, run with
  `--algebra course`.
- Every statement in the first column of a statements table (between
  `<!-- statements -->` and the next blank line), in backticks, is run in one
  session; none may draw a syntax error or end the run.
- A fenced block right after a line `<!-- terminal session -->` is a session
  at a terminal, shown the same way: its statements are typed one by one into
  a new run whose standard input and output are a pseudo-terminal (a window
  of 100 columns, NO_COLOR set, no lasting history, no settings file, a home
  folder of its own), and what the program printed after each typed line
  (the terminal's echo of the line left out) must equal the block. It shares
  the page's working folder with the page's other sessions.
- A fenced block right after a line `<!-- shell -->` shows shell commands,
  each on a line that starts with "$ ", followed by what it prints. Each is
  run with sh in a fresh folder where build/ is the program's own folder (so
  `build/dbms-csv`, `build/dbms-explain` and `build/dbms-check` are the
  companions built beside it) and examples/ a copy of the example
  databases, and its standard output and exit status 0 must match. Without
  a companion its examples are left out.
At least one session must be found among the pages.
"""
import fcntl
import os
import re
import struct
import shutil
import subprocess
import sys
import tempfile
import termios

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import transcript  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tty"))
import tty_test  # noqa: E402

PROMPT = transcript.PROMPT
# Programs built beside dbms when their libraries are there.
COMPANIONS = ("dbms-csv", "dbms-explain", "dbms-check")
ELIDED = "[...]"
EXAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples")


def blocks_after(page, marker):
    """(line number, lines) of every fenced block right after a `marker` line."""
    lines = page.splitlines()
    found = []
    for i, line in enumerate(lines):
        if line.strip() == marker:
            assert lines[i + 1].startswith("```"), f"line {i + 2}: {marker} needs a fenced block"
            end = next(j for j in range(i + 2, len(lines)) if lines[j].startswith("```"))
            found.append((i + 1, lines[i + 2:end]))
    return found


def sessions(page):
    """(line, block, typed at a terminal, arguments) of every session of the
    page, in page order."""
    found = [(line, "\n".join(block) + "\n", False, [])
             for line, block in blocks_after(page, "<!-- session -->")]
    found += [(line, "\n".join(block) + "\n", False, ["--algebra", "course"])
              for line, block in blocks_after(page, "<!-- course session -->")]
    found += [(line, "\n".join(block) + "\n", True, [])
              for line, block in blocks_after(page, "<!-- terminal session -->")]
    return sorted(found)


def shell_block_differs(program, block):
    """What differs between the block and the commands' real output, or ''."""
    with tempfile.TemporaryDirectory(prefix="dbms-readme-shell-") as work:
        os.symlink(os.path.dirname(program), os.path.join(work, "build"))
        if os.path.isdir(EXAMPLES):
            shutil.copytree(EXAMPLES, os.path.join(work, "examples"))
        steps = []
        for line in block:
            if line.startswith("$ "):
                steps.append((line[2:], []))
            elif steps:
                steps[-1][1].append(line)
        for command, expected in steps:
            run = subprocess.run(["sh", "-c", command], cwd=work, stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE, timeout=60)
            got = run.stdout.decode(errors="replace").splitlines()
            if run.returncode != 0 or got != expected:
                return (f"$ {command}\n(status {run.returncode}) prints:\n" + "\n".join(got) +
                        run.stderr.decode(errors="replace"))
    return ""


def check_shell_blocks(program, page, name):
    """(passed, failed) over the page's shell examples."""
    missing = [c for c in COMPANIONS if not os.path.exists(os.path.join(os.path.dirname(program), c))]
    passed = failed = 0
    for line, block in blocks_after(page, "<!-- shell -->"):
        if any(c in b for c in missing for b in block):
            continue
        differs = shell_block_differs(program, block)
        if differs:
            failed += 1
            print(f"{name}: shell example at line {line} differs:\n{differs}")
        else:
            passed += 1
    return passed, failed


def shown(program, block, work, arguments=()):
    """What the block should read, from a real run of its statements."""
    statements, _ = transcript.split(block)
    given = b"".join(s + b"\n" for s in statements)
    run = subprocess.run([program, *arguments], input=given, cwd=work, stdout=subprocess.PIPE, timeout=60)
    output = run.stdout
    if block.startswith(PROMPT) and transcript.PROMPT_BYTES in output:
        output = output[output.index(transcript.PROMPT_BYTES):]
    return transcript.render(statements, output, end_prompt=False)


def wide_terminal():
    # In the child, before the program starts: the terminal is its own and
    # 100 columns wide, so that no typed line of a page wraps.
    tty_test.take_terminal()
    fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 40, 100, 0, 0))


def shown_at_terminal(program, block, work, arguments=()):
    """What the block should read, from its statements typed at a terminal."""
    statements, _ = transcript.split(block)
    with tempfile.TemporaryDirectory(prefix="dbms-readme-home-") as home:
        env = {"NO_COLOR": "1", "DBMS_HISTORY": "", "DBMS_RC": "",
               "XDG_STATE_HOME": os.path.join(home, "state")}
        session = tty_test.Session(program, work, home=home, env=env, preexec=wide_terminal)
        try:
            output = session.read_until(transcript.PROMPT_BYTES)
            for statement in statements:
                printed = session.statement(statement.decode())
                output += printed.partition(b"\r\n")[2]  # after the echo of the typed line
        finally:
            session.close()
    output = output.replace(b"\r\n", b"\n")
    if block.startswith(PROMPT):
        output = output[output.index(transcript.PROMPT_BYTES):]
    return transcript.render(statements, output, end_prompt=False)


def shows(block, got):
    """True when the rendered run `got` is what `block` shows."""
    pattern = ""
    for line in block.rstrip("\n").split("\n"):
        pattern += r"(?:.*\n)*?" if line == ELIDED else re.escape(line + "\n")
    return re.fullmatch(pattern, got.rstrip("\n") + "\n") is not None


def check_table(program, page, name):
    table = page.split("<!-- statements -->", 1)
    examples = []
    if len(table) == 2:
        for row in table[1].strip().split("\n\n", 1)[0].splitlines()[2:]:
            cells = row.split("|")
            if len(cells) > 2:
                examples += re.findall(r"`([^`]+)`", cells[2])
    if not examples:
        return None
    given = "".join(e + "\n" for e in examples).encode()
    with tempfile.TemporaryDirectory(prefix="dbms-readme-") as work:
        run = subprocess.run([program], input=given, cwd=work, stdout=subprocess.PIPE, timeout=60)
    text = run.stdout.decode()
    if run.returncode != 0 or "Syntax error" in text or "missing" in text:
        print(f"{name}: statements table examples fail (status {run.returncode}):\n{text[-3000:]}")
        return False
    return True


def main():
    program = os.path.abspath(sys.argv[1])
    passed = failed = found_sessions = 0
    for path in sys.argv[2:]:
        name = os.path.basename(path)
        with open(path) as f:
            page = f.read()
        found = sessions(page)
        found_sessions += len(found)
        with tempfile.TemporaryDirectory(prefix="dbms-readme-") as work:
            if os.path.isdir(EXAMPLES):
                shutil.copytree(EXAMPLES, os.path.join(work, "examples"))
            for line, block, at_terminal, arguments in found:
                got = (shown_at_terminal if at_terminal else shown)(program, block, work,
                                                                  arguments)
                if shows(block, got):
                    passed += 1
                else:
                    failed += 1
                    print(f"{name}: session at line {line} differs; the program prints:\n{got}")
        shell_passed, shell_failed = check_shell_blocks(program, page, name)
        passed, failed = passed + shell_passed, failed + shell_failed
        verdict = check_table(program, page, name)
        if verdict is not None:
            passed, failed = passed + verdict, failed + (not verdict)
    print(f"{passed} passed, {failed} failed")
    return 1 if failed or not found_sessions else 0


if __name__ == "__main__":
    sys.exit(main())
