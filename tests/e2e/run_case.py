#!/usr/bin/env python3
"""Runs one end-to-end case against the built program.

A case is a set of files sharing a name in tests/e2e/cases:
  NAME.in      bytes piped into the program's standard input
  NAME.out     the exact standard output expected
  NAME.status  the expected exit status (optional; 0 when absent)
  NAME.dir/    files copied into the working folder first (optional)
  NAME.after/  files that must exist in the working folder afterwards, with
               exactly this content (optional)

Each case runs in a fresh temporary folder. Nothing may be written to standard
error. Set DBMS_E2E_WRAPPER (for instance to a valgrind command line) to run
the program under another tool.
"""
import difflib
import os
import shlex
import shutil
import subprocess
import sys
import tempfile


def show(data: bytes) -> list:
    return data.decode("utf-8", errors="backslashreplace").splitlines(keepends=True)


def main() -> int:
    program, case = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    with open(case + ".in", "rb") as f:
        given = f.read()
    with open(case + ".out", "rb") as f:
        expected = f.read()
    status = 0
    if os.path.exists(case + ".status"):
        with open(case + ".status") as f:
            status = int(f.read().strip())
    wrapper = shlex.split(os.environ.get("DBMS_E2E_WRAPPER", ""))
    failures = []
    with tempfile.TemporaryDirectory(prefix="dbms-e2e-") as work:
        if os.path.isdir(case + ".dir"):
            shutil.copytree(case + ".dir", work, dirs_exist_ok=True)
        run = subprocess.run(wrapper + [program], input=given, cwd=work,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300)
        if run.stdout != expected:
            diff = difflib.unified_diff(show(expected), show(run.stdout), "expected", "actual")
            failures.append("standard output differs:\n" + "".join(diff))
        if run.returncode != status:
            failures.append(f"exit status {run.returncode}, expected {status}")
        if run.stderr and not wrapper:
            failures.append("standard error is not empty:\n" + run.stderr.decode(errors="replace"))
        after = case + ".after"
        if os.path.isdir(after):
            for root, _, files in os.walk(after):
                for name in files:
                    want_path = os.path.join(root, name)
                    rel = os.path.relpath(want_path, after)
                    got_path = os.path.join(work, rel)
                    with open(want_path, "rb") as f:
                        want = f.read()
                    if not os.path.exists(got_path):
                        failures.append(f"{rel} was not written")
                        continue
                    with open(got_path, "rb") as f:
                        got = f.read()
                    if got != want:
                        diff = difflib.unified_diff(show(want), show(got), "expected " + rel, "actual " + rel)
                        failures.append(f"{rel} differs:\n" + "".join(diff))
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
