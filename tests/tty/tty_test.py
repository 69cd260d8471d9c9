#!/usr/bin/env python3
"""Drives the program through a pseudo-terminal, as a person at a keyboard.

At a terminal an error that would end a scripted run abandons only its line:
the program says what went wrong and prompts again, the catalogue and the
command log are as before the line.
"""
import os
import pty
import select
import subprocess
import sys
import tempfile
import time

PROMPT = b"Enter DBMS Commands: "


class Session:
    def __init__(self, program, cwd):
        self.master, slave = pty.openpty()
        self.proc = subprocess.Popen([program], stdin=slave, stdout=slave, stderr=slave,
                                     cwd=cwd, close_fds=True, start_new_session=True)
        os.close(slave)
        self.seen = b""

    def read_until(self, needle, timeout=10.0):
        deadline = time.time() + timeout
        while needle not in self.seen:
            left = deadline - time.time()
            if left <= 0:
                raise AssertionError(f"timed out waiting for {needle!r}; screen so far:\n{self.seen.decode(errors='replace')}")
            ready, _, _ = select.select([self.master], [], [], left)
            if ready:
                try:
                    chunk = os.read(self.master, 65536)
                except OSError:
                    chunk = b""
                if not chunk:
                    raise AssertionError(f"program ended while waiting for {needle!r}:\n{self.seen.decode(errors='replace')}")
                self.seen += chunk
        at = self.seen.index(needle) + len(needle)
        before, self.seen = self.seen[:at], self.seen[at:]
        return before

    def send(self, data: bytes):
        os.write(self.master, data)

    def statement(self, line: str) -> bytes:
        """Types one line and returns what the program printed up to the next prompt."""
        self.send(line.encode() + b"\r")
        return self.read_until(PROMPT)

    def wait(self, timeout=10.0):
        return self.proc.wait(timeout)


def check(condition, message):
    if not condition:
        raise AssertionError(message)


def test_fatal_error_abandons_line(program):
    with tempfile.TemporaryDirectory() as work:
        s = Session(program, work)
        s.read_until(PROMPT)
        out = s.statement("CREATE TABLE t ( id INTEGER ) ;")
        out = s.statement('INSERT INTO t VALUES FROM ( "one" ) ;')
        check(b"Incorrect type matching. Tried to insert string." in out, out)
        out = s.statement("nonsense ;")
        check(b"Not a valid command or query." in out, out)
        out = s.statement("x <- project Food ;")
        check(b"Projection syntax incorrect." in out, out)
        out = s.statement("SHOW x ;")
        check(b"\r\nTEMP\r\n" in out, "the abandoned query stored a relation:\n" + out.decode())
        out = s.statement("INSERT INTO t VALUES FROM ( 1 ) ;")
        check(b"t 1\r\n1\r\n" in out, out)
        s.statement("SAVE db ;")
        s.send(b"EXIT ;\r")
        check(s.wait() == 0, "EXIT did not end the run with status 0")
        with open(os.path.join(work, "db.txt")) as f:
            saved = f.read()
        check(saved == "CREATE TABLE t ( id INTEGER ) ;\nINSERT INTO t VALUES FROM ( 1 ) ;\n",
              "abandoned lines reached the saved script:\n" + saved)


def main():
    program = os.path.abspath(sys.argv[1])
    tests = [test_fatal_error_abandons_line]
    failed = 0
    for test in tests:
        try:
            test(program)
            print(f"ok   {test.__name__}")
        except AssertionError as e:
            failed += 1
            print(f"FAIL {test.__name__}: {e}")
    print(f"{len(tests) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
