#!/usr/bin/env python3
"""The command line of dbms: arguments_test.py PROGRAM VERSION.

Without arguments dbms starts a session (the end-to-end cases cover that
byte for byte). --help prints the usage on standard output and --version
`dbms VERSION`, both with status 0; any other argument, or a second one,
prints `dbms: unexpected argument: ARG` and the usage on standard error with
status 2. None of them starts a session: nothing is printed of one, standard
input is not read, and no file is written. The usage is read from
store/messages.h, where it is spelled once; the message before it is written
out here, as the catalogue of messages wants it shown by a test.
"""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "docs"))
from messages_h import texts  # noqa: E402

TEXTS = texts()
# Run from the build folder, the program names the source tree's folders.
SOURCE = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
USAGE = (TEXTS["kUsage"].replace("{}", os.path.join(SOURCE, "docs"), 1)
         .replace("{}", os.path.join(SOURCE, "examples"), 1).encode() + b"\n")
UNEXPECTED = b"dbms: unexpected argument: "
# A line that would leave a file behind if a session read it.
SESSION_INPUT = b"SAVE leaked ;\n"


def run(program, args, cwd, stdout=subprocess.PIPE):
    done = subprocess.run([program] + args, cwd=cwd, input=SESSION_INPUT, stdout=stdout,
                          stderr=subprocess.PIPE, timeout=30)
    return done.returncode, done.stdout, done.stderr


def main():
    program = os.path.abspath(sys.argv[1])
    version = sys.argv[2]
    failures = []
    # (arguments, status, standard output, standard error)
    cases = [
        (["--help"], 0, USAGE, b""),
        (["--version"], 0, f"dbms {version}\n".encode(), b""),
        (["-h"], 2, b"", UNEXPECTED + b"-h\n" + USAGE),
        (["--HELP"], 2, b"", UNEXPECTED + b"--HELP\n" + USAGE),
        (["mydb.txt"], 2, b"", UNEXPECTED + b"mydb.txt\n" + USAGE),
        (["-"], 2, b"", UNEXPECTED + b"-\n" + USAGE),
        ([""], 2, b"", UNEXPECTED + b"\n" + USAGE),
        (["--help", "extra"], 2, b"", UNEXPECTED + b"extra\n" + USAGE),
        (["--version", "--help"], 2, b"", UNEXPECTED + b"--help\n" + USAGE),
        (["mydb", "--help"], 2, b"", UNEXPECTED + b"mydb\n" + USAGE),
    ]
    for args, status, out, err in cases:
        with tempfile.TemporaryDirectory(prefix="dbms-cli-") as work:
            got = run(program, args, work)
            if got != (status, out, err):
                failures.append(f"dbms {args!r}: status {got[0]} (expected {status}), "
                                f"stdout {got[1][:80]!r}, stderr {got[2][:80]!r}")
            if os.listdir(work):
                failures.append(f"dbms {args!r} wrote {os.listdir(work)}: a session ran")

    # Output that cannot be written: a full disk is reported, status 1; a
    # reader that has gone away ends the run quietly, status 1.
    with tempfile.TemporaryDirectory(prefix="dbms-cli-") as work:
        with open("/dev/full", "wb") as full:
            status, _, err = run(program, ["--help"], work, stdout=full)
        expected = TEXTS["kWriteError"].replace("{}", "No space left on device").encode() + b"\n"
        if (status, err) != (1, expected):
            failures.append(f"--help onto a full disk: status {status}, stderr {err!r}")
        reader, writer = os.pipe()
        os.close(reader)
        status, _, err = run(program, ["--version"], work, stdout=writer)
        os.close(writer)
        if (status, err) != (1, b""):
            failures.append(f"--version into a closed pipe: status {status}, stderr {err!r}")

    for failure in failures:
        print(failure)
    print(f"{len(cases) + 2} command lines, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
