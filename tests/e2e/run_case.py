#!/usr/bin/env python3
"""Runs one end-to-end case against the built program.

    run_case.py PROGRAM CASE

CASE is tests/e2e/cases/NAME (or NAME.case). A case is one file, NAME.case:
the session as a terminal shows it, with the prompt, the statement typed after
it, and what the program printed in answer:

    ## status 1
    ## file s.txt
    INSERT INTO Food VALUES FROM ( 1 , 2 , 3 ) ;
    SHOW Food ;
    ## session
    Enter DBMS Commands: OPEN s ;

    Passing the following arguments to dbEngine:
    Command: OPEN

    Passing the following arguments to dbEngine:
    Command: INSERT
    Incorrect type matching. Tried to insert integer.
    The values should be: VARCHAR(20)
    VARCHAR(20)
    VARCHAR(20)

    ## not read
    SHOW Food ;
    ## after s.txt
    INSERT INTO Food VALUES FROM ( 1 , 2 , 3 ) ;
    SHOW Food ;

(The program ends lines such as "...dbEngine: " and the prompt with a space;
a case file keeps those spaces.)

Lines that start with "## " are directives; every other line is content.
  ## status N      the exit status expected (0 when absent). Before any section.
  ## arguments A B the program's arguments (none when absent), such as
                   --algebra course. Before any section; the session then
                   shows what follows the start-up display, which the run
                   prints first as ever.
  ## escapes       the whole file uses the escaped form of tests/transcript.py
                   (\\r, \\0, \\xHH, \\{N*TEXT}, ...) for bytes text cannot show:
                   carriage returns, NUL, tabs, invalid UTF-8, very long lines.
  ## input ends without a line break
                   the last line of standard input has no line break.
  ## file PATH     a file written into the working folder before the run (its
                   folders are made); its content is the lines that follow.
  ## session       starts the session; needed only after file sections.
  ## not read      lines given on standard input after the last one the program
                   reads (it stops at EXIT or a fatal error); reading one would
                   show as another prompt in the output.
  ## after PATH    a file that must be in the working folder after the run with
                   exactly the content of the lines that follow. Other files
                   may be there too.
  ## no final line break
                   after the content of a file or after section: that content
                   does not end with a line break.

The session is the program's standard output with each statement read shown
after its prompt (see tests/transcript.py); the line break that ends the
session's last line belongs to the file, not to the output. A session that
starts with the prompt expects the start-up display of tests/e2e/startup.txt
before it, so that display is written once; a session that starts with other
text gives the start-up display itself.

Standard input is the statements followed by the lines not read. Each case runs
in a fresh temporary folder. Nothing may be written to standard error. Set
DBMS_E2E_WRAPPER (for instance to a valgrind command line) to run the program
under another tool; standard error is then the tool's and not checked.

"""
import difflib
import os
import shlex
import subprocess
import sys
import tempfile

import case_file
from case_file import transcript


def write_files(folder, files):
    for name, data in files.items():
        path = os.path.join(folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)


def diff(case, want: bytes, got: bytes, label: str) -> str:
    """The difference between two outputs, shown as transcripts of the case's
    statements."""
    statements = case.statements()
    show = transcript.escape
    if all(transcript.is_plain(d) for d in (want, got, case.given)):
        show = transcript.plain
    start = case_file.startup()
    if want.startswith(start) and got.startswith(start):
        want, got = want[len(start):], got[len(start):]
    lines = [transcript.render(statements, data, show).splitlines(keepends=True) for data in (want, got)]
    return "".join(difflib.unified_diff(*lines, "expected " + label, "actual " + label))


def run(program, case, wrapper):
    failures = []
    with tempfile.TemporaryDirectory(prefix="dbms-e2e-") as work:
        write_files(work, case.files)
        done = subprocess.run(wrapper + [program] + case.arguments, input=case.given, cwd=work,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300)
        if done.stdout != case.output:
            failures.append("standard output differs:\n" + diff(case, case.output, done.stdout, "session"))
        if done.returncode != case.status:
            failures.append(f"exit status {done.returncode}, expected {case.status}")
        if done.stderr and not wrapper:
            failures.append("standard error is not empty:\n" + done.stderr.decode(errors="replace"))
        for name, want in sorted(case.after.items()):
            path = os.path.join(work, name)
            if not os.path.isfile(path):
                failures.append(f"{name} was not written")
                continue
            with open(path, "rb") as f:
                got = f.read()
            if got != want:
                lines = [transcript.escape(d).splitlines(keepends=True) for d in (want, got)]
                failures.append(f"{name} differs:\n"
                                + "".join(difflib.unified_diff(*lines, "expected " + name, "actual " + name)))
    return failures


def load(path):
    base = path[:-len(case_file.SUFFIX)] if path.endswith(case_file.SUFFIX) else path
    return case_file.read_file(base + case_file.SUFFIX)


def main() -> int:
    program, path = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    wrapper = shlex.split(os.environ.get("DBMS_E2E_WRAPPER", ""))
    failures = run(program, load(path), wrapper)
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
