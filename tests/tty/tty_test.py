#!/usr/bin/env python3
"""Drives the program through a pseudo-terminal, as a person at a keyboard.

Usage: tty_test.py PROGRAM (--line-editing | --plain)

The pseudo-terminal is the program's controlling terminal, so Ctrl-C and
Ctrl-D mean what they mean at a real keyboard. --line-editing says that the
program was built with line editing; without it the tests that need cursor
keys and history are skipped.

What a terminal session must show:
- an error that would end a scripted run abandons only its line;
- lines can be edited with the cursor keys, also around characters beyond
  ASCII, and the lines typed earlier in the run can be recalled (never the
  lines an OPEN replayed);
- Ctrl-C drops the line being typed, and abandons a long statement (nothing
  of it stored) or a long OPEN (the lines replayed so far stay);
- Ctrl-D at an empty prompt ends the run with status 0, also after a SAVE or
  OPEN that failed;
- with standard input not a terminal, SIGINT still ends the program.
"""
import fcntl
import os
import pty
import re
import select
import signal
import subprocess
import sys
import tempfile
import termios
import time

PROMPT = b"Enter DBMS Commands: "
LEFT, RIGHT, UP = b"\x1b[D", b"\x1b[C", b"\x1b[A"
CTRL_A, CTRL_C, CTRL_D, BACKSPACE = b"\x01", b"\x03", b"\x04", b"\x7f"
# What SHOW prints for a name that no relation has: an empty TEMP.
MISSING = b"-\r\nTEMP\r\n-"


def take_terminal():
    # Runs in the child after setsid(): the pseudo-terminal becomes its
    # controlling terminal, so the terminal turns Ctrl-C into SIGINT.
    fcntl.ioctl(0, termios.TIOCSCTTY, 0)


def plain_environment(home):
    # No locale settings at all, and a home folder of our own: the program
    # must neither need the one nor write anything into the other.
    env = {k: v for k, v in os.environ.items() if not k.startswith("LC_") and k != "LANG"}
    env["HOME"] = home
    env["TERM"] = "xterm"
    return env


class Session:
    """The program with the terminal as standard input, and as standard output
    too unless `output_to_pipe` (then the plain reader runs at the terminal)."""

    def __init__(self, program, cwd, output_to_pipe=False):
        self.master, slave = pty.openpty()
        self.keyboard = self.master
        output = slave
        if output_to_pipe:
            self.master, output = os.pipe()
        self.proc = subprocess.Popen([program], stdin=slave, stdout=output, stderr=output,
                                     cwd=cwd, env=plain_environment(cwd), close_fds=True,
                                     start_new_session=True, preexec_fn=take_terminal)
        os.close(slave)
        if output_to_pipe:
            os.close(output)
        self.seen = b""

    def read_until(self, needle, timeout=20.0):
        """Reads until `needle` has been printed; returns everything up to and including it."""
        deadline = time.time() + timeout
        searched = 0
        while True:
            at = self.seen.find(needle, searched)
            if at >= 0:
                break
            searched = max(0, len(self.seen) - len(needle) + 1)
            left = deadline - time.time()
            if left <= 0:
                raise AssertionError(f"timed out waiting for {needle!r}; screen ends with:\n"
                                     f"{self.seen[-2000:].decode(errors='replace')}")
            ready, _, _ = select.select([self.master], [], [], left)
            if ready:
                try:
                    chunk = os.read(self.master, 1 << 20)
                except OSError:
                    chunk = b""
                if not chunk:
                    raise AssertionError(f"program ended while waiting for {needle!r}:\n"
                                         f"{self.seen[-2000:].decode(errors='replace')}")
                self.seen += chunk
        end = at + len(needle)
        before, self.seen = self.seen[:end], self.seen[end:]
        return before

    def send(self, data: bytes):
        os.write(self.keyboard, data)

    def keys(self, data: bytes) -> bytes:
        """Types keys ending with Enter; returns what was printed up to the next prompt."""
        self.send(data + b"\r")
        return self.read_until(PROMPT)

    def statement(self, line: str) -> bytes:
        return self.keys(line.encode())

    def wait_for_read(self, after=None, timeout=20.0):
        """Returns once the program sleeps in read() on its input, so that what
        is typed next (a Ctrl-C especially) reaches it there. With `after`
        (what an earlier call returned), waits for a later read than that one:
        one into another part of the buffer. Returns what identifies the read."""
        deadline = time.time() + timeout
        path = f"/proc/{self.proc.pid}/syscall"
        while time.time() < deadline:
            if self.proc.poll() is not None:
                raise AssertionError(f"the program ended with status {self.proc.returncode}")
            try:
                with open(path) as f:
                    fields = f.read().split()
            except OSError:
                time.sleep(0.3)  # no way to look: give it a moment instead
                return None
            # x86-64 and aarch64 number read() 0 and 63; then come the
            # descriptor, the buffer and the size.
            if (len(fields) > 3 and fields[0] in ("0", "63") and fields[1] == "0x0"
                    and fields[:4] != after):
                return fields[:4]
            time.sleep(0.01)
        raise AssertionError("the program did not come back to reading its input")

    def wait(self, timeout=20.0):
        return self.proc.wait(timeout)

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        os.close(self.master)
        if self.keyboard != self.master:
            os.close(self.keyboard)


def check(condition, message):
    if not condition:
        raise AssertionError(message if isinstance(message, str) else
                             message.decode(errors="replace"))


def session_test(needs_editing=False, output_to_pipe=False):
    def wrap(test):
        def run(program, editing):
            if needs_editing and not editing:
                return "skipped (built without line editing)"
            with tempfile.TemporaryDirectory() as work:
                s = Session(program, work, output_to_pipe)
                try:
                    s.read_until(PROMPT)
                    test(s, work)
                finally:
                    s.close()
                left = sorted(os.listdir(work))
                check(all(name.endswith(".txt") for name in left),
                      f"the program wrote files of its own: {left}")
            return None
        run.__name__ = test.__name__
        return run
    return wrap


@session_test()
def test_fatal_error_abandons_line(s, work):
    s.statement("CREATE TABLE t ( id INTEGER ) ;")
    out = s.statement('INSERT INTO t VALUES FROM ( "one" ) ;')
    check(b"Incorrect type matching. Tried to insert string." in out, out)
    # Text attributes into an INTEGER column: refused before any tuple goes in,
    # also when the result has no tuples.
    for line in ["INSERT INTO t VALUES FROM RELATION project ( Lunch ) Food ;",
                 "INSERT INTO t VALUES FROM RELATION project ( Lunch ) ( Food - Food ) ;"]:
        out = s.statement(line)
        check(b"Incorrect type matching. Tried to insert string.\r\n"
              b"The values should be: INTEGER\r\n" in out and b"t 1" not in out, out)
    out = s.statement("nonsense ;")
    check(b"Not a valid command or query." in out, out)
    out = s.statement("x <- project Food ;")
    check(b"Projection syntax incorrect." in out, out)
    out = s.statement("SHOW x ;")
    check(b"\r\nTEMP\r\n" in out, "the abandoned query stored a relation:\n" + out.decode())
    out = s.statement("INSERT INTO t VALUES FROM ( 1 ) ;")
    check(b"t 1\r\n1\r\n" in out, out)
    out = s.statement("SHOW t ;")
    check(b"INTEGER\r\n\r\n1\r\n-" in out, "rows were appended by a refused line:\n" + out.decode())
    s.statement("SAVE db ;")
    s.send(b"EXIT ;\r")
    check(s.wait() == 0, "EXIT did not end the run with status 0")
    with open(os.path.join(work, "db.txt")) as f:
        saved = f.read()
    check(saved == "CREATE TABLE t ( id INTEGER ) ;\nINSERT INTO t VALUES FROM ( 1 ) ;\n",
          "abandoned lines reached the saved script:\n" + saved)


@session_test(needs_editing=True)
def test_editing_runs_the_edited_line(s, work):
    # (keys typed, the line that must run)
    cases = [
        (b"SHOW Fod ;" + LEFT * 3 + b"o", b"SHOW Food ;"),
        (b"HOW Food ;" + CTRL_A + b"S", b"SHOW Food ;"),
        (b"SHOW Foodx ;" + LEFT * 2 + BACKSPACE, b"SHOW Food ;"),
        (b"SHOW Food ;" + LEFT * 6 + b"Mor", b"SHOW MorFood ;"),
    ]
    for typed, line in cases:
        out = s.keys(typed)
        found = line == b"SHOW Food ;"
        check(b"Command: SHOW\r\n" in out and (b"Pancakes" in out) == found
              and (MISSING in out) != found, f"{typed!r} did not run {line!r}:\n{out.decode()}")
    # A character of two bytes is one character to the editor: it moves over
    # it and deletes it whole, and the name arrives intact.
    s.statement("CREATE TABLE café ( id INTEGER ) ;")
    s.statement("INSERT INTO café VALUES FROM ( 5 ) ;")
    out = s.keys("SHOW café ;".encode() + LEFT * 2 + BACKSPACE + "é".encode())
    check("\r\ncafé\r\n".encode() in out and b"\r\n5\r\n" in out, out)


@session_test(needs_editing=True)
def test_history_recalls_typed_lines_only(s, work):
    with open(os.path.join(work, "more.txt"), "w") as f:
        f.write("INSERT INTO h VALUES FROM ( 9 ) ;\n")
    s.statement("CREATE TABLE h ( id INTEGER ) ;")
    s.statement("INSERT INTO h VALUES FROM ( 7 ) ;")
    out = s.keys(UP)
    check(b"h 1\r\n1\r\n" in out, "the up arrow did not recall the last line:\n" + out.decode())
    s.statement("OPEN more ;")
    # Two lines back is the typed INSERT of 7; the line that OPEN replayed is
    # not in the history.
    s.keys(UP + UP)
    out = s.statement("SHOW h ;")
    check(re.search(rb"INTEGER\r\n\r\n7\r\n7\r\n9\r\n7\r\n-", out), out)


@session_test()
def test_ctrl_c_at_prompt_drops_the_line(s, work):
    s.send(b"x <- Food * Food ;")
    s.send(CTRL_C)
    out = s.read_until(PROMPT)
    check(b"Passing query" not in out, out)
    # The next statement runs in full, although Ctrl-C was pressed while the
    # program waited; and nothing of the dropped line is left on it.
    out = s.statement("y <- Food * Food ;")
    check(out.count(b"TEMP 6\r\n6\r\n") == 9, out)
    out = s.statement("SHOW x ;")
    check(MISSING in out, "the dropped line ran:\n" + out.decode())
    out = s.statement("SHOW y ;")
    check(out.count(b"Pancakes") == 6, out)


def build_big_relation(s, newline=b"\r\n"):
    """big: 3375 tuples (3 columns of 15 values), filled by INSERT ... FROM RELATION."""
    s.statement("CREATE TABLE n ( id INTEGER ) ;")
    for v in range(15):
        s.statement(f"INSERT INTO n VALUES FROM ( {v} ) ;")
    s.statement("CREATE TABLE big ( a INTEGER , b INTEGER , c INTEGER ) ;")
    s.statement("INSERT INTO big VALUES FROM RELATION ( n * ( n * n ) ) ;")
    out = s.statement("SHOW big ;")
    check(out.split(newline).count(b"14") == 3 * 225,
          "big was not filled:\n" + out[-500:].decode())


@session_test()
def test_ctrl_c_abandons_long_product(s, work):
    build_big_relation(s)
    s.send(b"huge <- big * big ;\r")
    s.read_until(b"TEMP 6\r\n6\r\nTEMP 6\r\n")
    s.send(CTRL_C)
    s.read_until(PROMPT, timeout=30)
    out = s.statement("SHOW huge ;")
    check(MISSING in out, "the abandoned product was stored:\n" + out[-500:].decode())
    out = s.statement("small <- big * n ;")
    check(out.count(b"TEMP 4\r\n4\r\n") == 3375 * 15, "the next product did not run in full")
    s.statement("SAVE db ;")
    with open(os.path.join(work, "db.txt")) as f:
        saved = f.read()
    check("huge" not in saved and "small <- big * n ;" in saved,
          "the abandoned line reached the saved script:\n" + saved)


@session_test()
def test_ctrl_c_stops_open_after_replayed_lines(s, work):
    lines = 300000
    with open(os.path.join(work, "long.txt"), "w") as f:
        f.write("CREATE TABLE a ( id INTEGER ) ;\n")
        f.write("INSERT INTO a VALUES FROM ( 1 ) ;\n" * lines)
        f.write("CREATE TABLE z ( id INTEGER ) ;\n")
    s.send(b"OPEN long ;\r")
    s.read_until(b"Command: INSERT\r\n")
    s.send(CTRL_C)
    s.read_until(PROMPT, timeout=60)
    out = s.statement("SHOW z ;")
    check(MISSING in out, "the replay went on to the end of the script")
    out = s.statement("SHOW a ;")
    inserted = out.split(b"\r\n").count(b"1")
    check(0 < inserted < lines, f"{inserted} rows inserted")
    # The replayed lines keep their place in the command log.
    s.statement("SAVE db ;")
    with open(os.path.join(work, "db.txt")) as f:
        saved = f.read().splitlines()
    check(saved[0] == "CREATE TABLE a ( id INTEGER ) ;" and len(saved) == 1 + inserted,
          f"saved {len(saved)} lines for {inserted} rows")


@session_test()
def test_ctrl_c_stops_scripts_that_open_each_other_exponentially(s, work):
    # s0 inserts a row and each further script opens the one below twice:
    # OPEN s40 asks for 2^40 replays, which only Ctrl-C can end.
    with open(os.path.join(work, "s0.txt"), "w") as f:
        f.write("INSERT INTO e VALUES FROM ( 1 ) ;\n")
    for k in range(1, 41):
        with open(os.path.join(work, f"s{k}.txt"), "w") as f:
            f.write(f"OPEN s{k - 1} ;\n" * 2)
    s.statement("CREATE TABLE e ( id INTEGER ) ;")
    s.send(b"OPEN s40 ;\r")
    s.read_until(b"e 1\r\n1\r\n")
    s.send(CTRL_C)
    s.read_until(PROMPT, timeout=30)
    out = s.statement("SHOW e ;")
    check(b"\r\n1\r\n" in out, "the rows replayed before Ctrl-C were lost:\n" + out[-500:].decode())
    out = s.statement("SHOW Food ;")
    check(b"Pancakes" in out, "the session did not go on after Ctrl-C:\n" + out.decode())


@session_test()
def test_ctrl_d_ends_with_status_0(s, work):
    s.statement("CREATE TABLE t ( id INTEGER ) ;")
    # A SAVE or OPEN that failed was reported on the screen; it does not
    # change the status as it does for a scripted run.
    out = s.statement("SAVE nosuch/db ;") + s.statement("OPEN nosuch ;")
    check(b"Failure to save" in out and b"Failure to open" in out, out)
    s.send(CTRL_D)
    check(s.wait() == 0, f"status {s.proc.returncode}")


@session_test(output_to_pipe=True)
def test_plain_reader_at_terminal(s, work):
    # Output to a pipe: the plain reader runs, the terminal does the editing.
    s.statement("CREATE TABLE t ( id INTEGER ) ;")
    s.send(b"x <- Food * Food ;")
    # The plain reader notices Ctrl-C only while it waits in read().
    s.wait_for_read()
    s.send(CTRL_C)
    out = s.read_until(PROMPT)
    check(out == b"\n" + PROMPT, out)
    out = s.statement("y <- Food * Food ;")
    check(out.count(b"TEMP 6\n6\n") == 9, out)
    build_big_relation(s, b"\n")
    s.send(b"huge <- big * big ;\r")
    s.read_until(b"TEMP 6\n6\nTEMP 6\n")
    s.send(CTRL_C)
    s.read_until(PROMPT, timeout=30)
    out = s.statement("SHOW huge ;")
    check(MISSING.replace(b"\r", b"") in out, "the abandoned product was stored")
    s.send(CTRL_D)
    check(s.wait() == 0, f"status {s.proc.returncode}")


@session_test(output_to_pipe=True)
def test_plain_reader_ctrl_c_after_partial_line(s, work):
    # Ctrl-D in the middle of a line hands the part typed so far to the
    # program without a line feed; Ctrl-C must then drop that part as well,
    # once or several times over, and the session go on intact.
    s.statement("CREATE TABLE t ( id INTEGER ) ;")
    # (what is typed, how many times Ctrl-C is pressed after Ctrl-D)
    for typed, interrupts in ((b"SHOW Fo", 1), (b"INSERT INTO t VALUES", 1), (b"x", 1),
                              (b"SHOW Fo", 2)):
        s.send(typed)
        reading = s.wait_for_read()
        s.send(CTRL_D)
        s.wait_for_read(after=reading)
        for _ in range(interrupts):
            s.send(CTRL_C)
            out = s.read_until(PROMPT)
            check(out == b"\n" + PROMPT, out)
            s.wait_for_read()
    out = s.statement("INSERT INTO t VALUES FROM ( 4 ) ;")
    check(out.startswith(b"\nPassing") and b"t 1\n1\n" in out, out)
    s.statement("SAVE db ;")
    s.send(CTRL_D)
    check(s.wait() == 0, f"status {s.proc.returncode}")
    with open(os.path.join(work, "db.txt")) as f:
        saved = f.read()
    check(saved == "CREATE TABLE t ( id INTEGER ) ;\nINSERT INTO t VALUES FROM ( 4 ) ;\n",
          "dropped text reached the log:\n" + saved)


def test_sigint_ends_piped_run(program, editing):
    with tempfile.TemporaryDirectory() as work:
        proc = subprocess.Popen([program], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                cwd=work, env=plain_environment(work))
        proc.stdout.read1(1)  # started
        proc.send_signal(signal.SIGINT)
        proc.communicate(timeout=20)
        check(proc.returncode == -signal.SIGINT,
              f"SIGINT with input from a pipe: status {proc.returncode}")


def main():
    program = os.path.abspath(sys.argv[1])
    editing = "--line-editing" in sys.argv[2:]
    tests = [
        test_fatal_error_abandons_line,
        test_editing_runs_the_edited_line,
        test_history_recalls_typed_lines_only,
        test_ctrl_c_at_prompt_drops_the_line,
        test_ctrl_c_abandons_long_product,
        test_ctrl_c_stops_open_after_replayed_lines,
        test_ctrl_c_stops_scripts_that_open_each_other_exponentially,
        test_ctrl_d_ends_with_status_0,
        test_plain_reader_at_terminal,
        test_plain_reader_ctrl_c_after_partial_line,
        test_sigint_ends_piped_run,
    ]
    failed = 0
    for test in tests:
        try:
            note = test(program, editing)
            print(f"ok   {test.__name__}" + (f": {note}" if note else ""))
        except (AssertionError, subprocess.TimeoutExpired) as e:
            failed += 1
            print(f"FAIL {test.__name__}: {e}")
    print(f"{len(tests) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
