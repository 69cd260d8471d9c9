#!/usr/bin/env python3
"""Drives the program through a pseudo-terminal, as a person at a keyboard.

Usage: tty_test.py PROGRAM (--line-editing | --plain) [--sync-trace LIBRARY]

The pseudo-terminal is the program's controlling terminal, so Ctrl-C and
Ctrl-D mean what they mean at a real keyboard. --line-editing says that the
program was built with line editing; without it the tests that need cursor
keys and history are skipped. --sync-trace names the preloaded library that
records fsync and fdatasync (tests/fault/sync_trace_shim.cpp); without it the
test of when the recovery file reaches the disk is skipped.

What a terminal session must show:
- an error that would end a scripted run abandons only its line;
- lines can be edited with the cursor keys, also around characters beyond
  ASCII, and the lines typed earlier in the run can be recalled (never the
  lines an OPEN replayed);
- Ctrl-C drops the line being typed, and abandons a long statement (nothing
  of it stored) or a long OPEN (the lines replayed so far stay);
- Ctrl-D at an empty prompt ends the run with status 0, also after a SAVE or
  OPEN that failed;
- with standard input not a terminal, SIGINT still ends the program;
- every byte typed reaches the line, also one that is no UTF-8 character;
- Tab completes from the catalogue and the folder, and lists on a second Tab;
- the history lasts across runs in a plain file (its rules, its limit, its
  mode, turned off, unusable), Ctrl-R searches it, and ~/.editrc wins;
- a narrower window redraws the line at once;
- the recovery file holds what SAVE would write, survives a closed terminal,
  is announced to the next session (with an OPEN that works, or how to load
  it) and goes at a clean end;
- on a full disk the history and the recovery file keep whole lines and say
  so once; a state folder or history that could be used against the person
  is left alone with one note;
- a piped run touches no file of a person's home.
Every session gets a home folder of its own (HOME, XDG_STATE_HOME and
DBMS_HISTORY point into temporary folders), never the real one.
"""
import fcntl
import os
import pty
import re
import select
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time

PROMPT = b"Enter DBMS Commands: "
LEFT, RIGHT, UP = b"\x1b[D", b"\x1b[C", b"\x1b[A"
CTRL_A, CTRL_C, CTRL_D, BACKSPACE = b"\x01", b"\x03", b"\x04", b"\x7f"
CTRL_E, CTRL_K, CTRL_U, CTRL_W = b"\x05", b"\x0b", b"\x15", b"\x17"
ALT_B, ALT_F = b"\x1bb", b"\x1bf"
HOME, END, DELETE = b"\x1b[H", b"\x1b[F", b"\x1b[3~"
# What SHOW prints for a name that no relation has: an empty TEMP.
MISSING = b"-\r\nTEMP\r\n-"


def take_terminal():
    # Runs in the child after setsid(): the pseudo-terminal becomes its
    # controlling terminal, so the terminal turns Ctrl-C into SIGINT.
    fcntl.ioctl(0, termios.TIOCSCTTY, 0)


def plain_environment(home):
    # No locale settings at all, and a home folder of our own: the program
    # must not need the one, and what it keeps for a person (the lasting
    # history, recovery files) goes into the other, never the real one.
    env = {k: v for k, v in os.environ.items()
           if not k.startswith("LC_") and k not in ("LANG", "XDG_STATE_HOME", "DBMS_HISTORY",
                                                    "EDITRC", "DBMS_RC", "NO_COLOR")}
    env["HOME"] = home
    env["XDG_STATE_HOME"] = os.path.join(home, "state")
    env["DBMS_HISTORY"] = os.path.join(home, "history")
    env["TERM"] = "xterm"
    return env


class Session:
    """The program with the terminal as standard input, and as standard output
    too unless `output_to_pipe` (then the plain reader runs at the terminal)."""

    def __init__(self, program, cwd, output_to_pipe=False, home=None, env=None,
                 preexec=take_terminal):
        env = {k: v for k, v in (plain_environment(home or cwd) | (env or {})).items()
               if v is not None}
        self.master, slave = pty.openpty()
        self.keyboard = self.master
        output = slave
        if output_to_pipe:
            self.master, output = os.pipe()
        self.proc = subprocess.Popen([program], stdin=slave, stdout=output, stderr=output,
                                     cwd=cwd, env=env,
                                     close_fds=True,
                                     start_new_session=True, preexec_fn=preexec)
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
            with tempfile.TemporaryDirectory() as work, tempfile.TemporaryDirectory() as home:
                s = Session(program, work, output_to_pipe, home)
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
        # The usual emacs keys, and Home, End and Delete as xterm sends them.
        (b"SHOW Food" + CTRL_A + CTRL_E + b" ;", b"SHOW Food ;"),
        (b"SHOW Food ; junk" + LEFT * 5 + CTRL_K, b"SHOW Food ;"),
        (b"junk" + CTRL_U + b"SHOW Food ;", b"SHOW Food ;"),
        (b"SHOW Food junk" + CTRL_W + b";", b"SHOW Food ;"),
        (b"SHOW Fo ;" + ALT_B + ALT_F + b"od", b"SHOW Food ;"),
        (b"XSHOW Food ;" + HOME + DELETE, b"SHOW Food ;"),
        (b"SHOW Food" + HOME + END + b" ;", b"SHOW Food ;"),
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


# ---- the terminal layer: typed bytes, completion, lasting history, recovery

TAB = b"\t"
CTRL_R = b"\x12"


class Folders:
    """A working folder and a home folder of their own, for sessions one after another."""

    def __init__(self, program):
        self.program = program
        self._work = tempfile.TemporaryDirectory()
        self._home = tempfile.TemporaryDirectory()
        self.work, self.home = self._work.name, self._home.name
        self.state = os.path.join(self.home, "state")
        self.history = os.path.join(self.home, "history")

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self._work.cleanup()
        self._home.cleanup()

    def session(self, preexec=take_terminal, **env):
        """Starts a session; returns it and what it printed up to the first prompt."""
        env = {"XDG_STATE_HOME": self.state, "DBMS_HISTORY": self.history} | env
        s = Session(self.program, self.work, home=self.home, env=env, preexec=preexec)
        return s, s.read_until(PROMPT)

    def recovery_files(self):
        folder = os.path.join(self.state, "dbms")
        if not os.path.isdir(folder):
            return []
        return sorted(os.path.join(folder, name) for name in os.listdir(folder))

    def write(self, name, text):
        with open(os.path.join(self.work, name), "w") as f:
            f.write(text)

    def read(self, name, mode="r"):
        with open(os.path.join(self.work, name), mode) as f:
            return f.read()


def end_with_ctrl_d(s):
    s.send(CTRL_D)
    check(s.wait() == 0, f"Ctrl-D: status {s.proc.returncode}")
    s.close()


def editing_test(test):
    def run(program, editing):
        if not editing:
            return "skipped (built without line editing)"
        with Folders(program) as folders:
            test(folders)
        return None
    run.__name__ = test.__name__
    return run


@editing_test
def test_invalid_byte_is_kept(f):
    # A byte that is no UTF-8 character stays in the line, and so does the
    # character after it; editing around it works.
    s, _ = f.session()
    s.keys(b"CREATE TABLE caf\xe9 ( v INTEGER ) ;")
    s.keys(b"INSERT INTO caf\xe9 VALUES FROM ( 5 ) ;")
    s.keys(b"x <- caf\xe9 + caf ;" + LEFT * 2 + b"\xe9" + CTRL_A + RIGHT)
    s.statement("SAVE db ;")
    end_with_ctrl_d(s)
    check(f.read("db.txt", "rb") == b"CREATE TABLE caf\xe9 ( v INTEGER ) ;\n"
          b"INSERT INTO caf\xe9 VALUES FROM ( 5 ) ;\nx <- caf\xe9 + caf\xe9 ;\n",
          "typed bytes were changed:\n" + repr(f.read("db.txt", "rb")))


@editing_test
def test_tab_completes_from_catalogue_and_folder(f):
    f.write("scripted.txt", "CREATE TABLE fromscript ( id INTEGER ) ;\n")
    os.mkdir(os.path.join(f.work, "sub"))
    s, _ = f.session()
    out = s.keys(b"SHO" + TAB + b"Food ;")
    check(b"Command: SHOW\r\n" in out and b"Pancakes" in out, out)
    # (keys typed, the line that must reach the saved script)
    cases = [
        (b"CREATE TABLE fresh ( id INTEGER ) ;", b"CREATE TABLE fresh ( id INTEGER ) ;"),
        (b"INSERT INTO fr" + TAB + b"VALUES FROM ( 4 ) ;", b"INSERT INTO fresh VALUES FROM ( 4 ) ;"),
        (b"INS" + TAB + b"fresh VAL" + TAB + b"( 6 ) ;", b"INSERT INTO fresh VALUES FROM ( 6 ) ;"),
        # The operand stands right of the cursor: its attributes complete.
        (b"x <- project ( Lu ) Food ;" + LEFT * 9 + TAB, b"x <- project ( Lunch ) Food ;"),
        (b"y <- select ( Des" + TAB + b"== \"x\" ) MoarFood ;",
         b"y <- select ( Dessert == \"x\" ) MoarFood ;"),
        (b"OPEN scr" + TAB + b";", None),
        (b"z <- fromscr" + TAB + b"* fre" + TAB + b";", b"z <- fromscript * fresh ;"),
    ]
    for keys, line in cases:
        s.keys(keys)
    out = s.statement("SHOW fromscript ;")
    check(b"fromscript\r\n" in out, "OPEN did not complete the script name:\n" + out.decode())
    s.statement("SAVE db ;")
    saved = f.read("db.txt", "rb").splitlines()
    wanted = [line for _, line in cases if line is not None]
    check(all(line in saved for line in wanted),
          "completion typed other lines:\n" + b"\n".join(saved).decode())
    # Several candidates: the common part goes in, a second Tab lists them
    # under the line and draws the prompt and the line again.
    s.statement("CREATE TABLE alpha1 ( id INTEGER ) ;")
    s.statement("CREATE TABLE alpha2 ( id INTEGER ) ;")
    s.send(b"SHOW alp" + TAB)
    s.read_until(b"ha")
    s.send(TAB)
    listing = s.read_until(PROMPT)
    check(re.search(rb"\r\nalpha1 +alpha2\r\n", listing), listing)
    s.read_until(b"SHOW alpha")
    out = s.keys(b"2 ;")
    check(b"Command: SHOW\r\n" in out and b"alpha2\r\n" in out, out)
    end_with_ctrl_d(s)


@editing_test
def test_history_lasts_across_runs(f):
    f.write("more.txt", "CREATE TABLE replayed ( id INTEGER ) ;\n")
    s, _ = f.session()
    s.statement("CREATE TABLE h ( id INTEGER ) ;")
    s.statement("INSERT INTO h VALUES FROM ( 1 ) ;")
    s.statement("INSERT INTO h VALUES FROM ( 1 ) ;")  # the same again: one entry
    s.statement(" INSERT INTO h VALUES FROM ( 2 ) ;")  # a leading blank keeps it out
    s.statement("")
    s.statement("   ")
    s.statement("OPEN more ;")
    end_with_ctrl_d(s)
    with open(f.history, "rb") as h:
        entries = h.read()
    check(entries == b"CREATE TABLE h ( id INTEGER ) ;\nINSERT INTO h VALUES FROM ( 1 ) ;\n"
          b"OPEN more ;\n", "history file holds:\n" + entries.decode())
    check(os.stat(f.history).st_mode & 0o777 == 0o600, oct(os.stat(f.history).st_mode))

    # The next run reaches them with Up and with Ctrl-R.
    s, _ = f.session()
    out = s.keys(UP + UP)
    check(b"Command: INSERT\r\n" in out, "Up did not reach the earlier run:\n" + out.decode())
    s.send(CTRL_R + b"id INT")
    s.read_until(b"CREATE TABLE h ( id INTEGER ) ;")
    out = s.keys(b"")
    check(b"Command: CREATE\r\n" in out, "Ctrl-R did not find the statement:\n" + out.decode())
    s.statement("SAVE db ;")
    end_with_ctrl_d(s)
    check(f.read("db.txt").splitlines()[-1] == "CREATE TABLE h ( id INTEGER ) ;",
          f.read("db.txt"))


@editing_test
def test_history_keeps_the_last_thousand(f):
    with open(f.history, "w") as h:
        h.write("".join(f"SHOW t{i} ;\n" for i in range(1100)))
    s, _ = f.session()
    with open(f.history) as h:
        lines = h.read().splitlines()
    check(lines == [f"SHOW t{i} ;" for i in range(100, 1100)],
          f"cut to {len(lines)} lines from {lines[0]!r} to {lines[-1]!r}")
    out = s.keys(UP)
    check(b"Command: SHOW\r\n" in out, out)
    s.statement("SHOW last ;")
    end_with_ctrl_d(s)
    with open(f.history) as h:
        lines = h.read().splitlines()
    check(lines == [f"SHOW t{i} ;" for i in range(101, 1100)] + ["SHOW last ;"],
          f"after one more line: {len(lines)} lines from {lines[0]!r} to {lines[-1]!r}")


@editing_test
def test_history_off_or_unusable(f):
    # DBMS_HISTORY set to the empty text: no file, but this run's history works.
    s, start = f.session(DBMS_HISTORY="")
    s.statement("CREATE TABLE h ( id INTEGER ) ;")
    out = s.keys(UP)
    check(b"Command: CREATE\r\n" in out, out)
    end_with_ctrl_d(s)
    check(sorted(os.listdir(f.home)) == ["state"], f"files in home: {os.listdir(f.home)}")
    check(b"dbms:" not in start, start)

    # The default place is the home folder.
    s, start = f.session(DBMS_HISTORY=None)
    s.statement("SHOW Food ;")
    end_with_ctrl_d(s)
    with open(os.path.join(f.home, ".dbms_history")) as h:
        check(h.read() == "SHOW Food ;\n", "default history file")

    # A folder where the file should be: one note at start-up, then a quiet session.
    os.mkdir(f.history)
    s, start = f.session()
    note = f"dbms: {f.history}: not usable as the history file, so the lines of this run are not kept: Is a directory"
    check(start.count(b"dbms: ") == 1 and (note + "\r\n").encode() in start, start)
    out = s.statement("SHOW Food ;")
    out += s.statement("CREATE TABLE h ( id INTEGER ) ;")
    check(b"dbms:" not in out and b"Pancakes" in out, out)
    end_with_ctrl_d(s)


@editing_test
def test_own_editrc_wins_and_resize_redraws(f):
    # The person's ~/.editrc comes after our bindings, so its ^R wins; a line
    # that libedit cannot read (it stops reading there) does not end the session.
    with open(os.path.join(f.home, ".editrc"), "w") as rc:
        rc.write("bind ^R ed-move-to-beg\nno-such-command at all\n")
    s, _ = f.session()
    # The editor has the terminal before the prompt shows, so keys typed at
    # once (Ctrl-R here) reach the editor, not the terminal's own editing.
    for _ in range(3):
        check(not termios.tcgetattr(s.master)[3] & termios.ICANON,
              "the prompt showed while the terminal still edited lines itself")
        s.statement("")
    out = s.keys(b"HOW Food ;" + CTRL_R + b"S")
    check(b"Command: SHOW\r\n" in out and b"Pancakes" in out, out)
    # A narrower window redraws the line at once, before any key.
    s.send(b"SHOW" + b" " * 70 + b"Food ;")
    s.read_until(b"Food ;")
    fcntl.ioctl(s.master, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 40, 0, 0))
    s.read_until(b"\x1b[J")
    s.read_until(PROMPT + b"SHOW")
    s.read_until(b"Food ;")
    out = s.keys(b"")
    check(b"Pancakes" in out, out)
    end_with_ctrl_d(s)


def piped(program, folders, text):
    # DBMS_HISTORY unset: a terminal session would use ~/.dbms_history.
    env = plain_environment(folders.home) | {"XDG_STATE_HOME": folders.state}
    del env["DBMS_HISTORY"]
    return subprocess.run([program], input=text, capture_output=True, cwd=folders.work,
                          env=env, timeout=20)


def test_recovery_file(program, editing):
    with Folders(program) as f:
        f.write("script.txt", "INSERT INTO r VALUES FROM ( 2 ) ;\nSHOW r ;\n")
        s, start = f.session()
        check(b"Unsaved work" not in start, start)
        s.statement("CREATE TABLE r ( id INTEGER ) ;")
        s.statement("INSERT INTO r VALUES FROM ( 1 ) ;")
        s.statement("OPEN script ;")
        s.statement('INSERT INTO r VALUES FROM ( "three" ) ;')  # abandoned: not kept
        s.statement("SHOW r ;")
        s.statement("x <- r * Food ;")
        files = f.recovery_files()
        check(len(files) == 1, f"recovery files: {files}")
        recovery = files[0]
        check(os.stat(recovery).st_mode & 0o777 == 0o600, oct(os.stat(recovery).st_mode))
        s.statement("SAVE db ;")
        with open(recovery) as r:
            kept = r.read()
        check(kept == f.read("db.txt"), "recovery file differs from what SAVE wrote:\n" + kept)
        s.statement("CREATE TABLE after ( id INTEGER ) ;")
        # The terminal closes: the work stays in the recovery file.
        s.proc.send_signal(signal.SIGHUP)
        s.wait()
        s.close()
        check(f.recovery_files() == [recovery], f"after SIGHUP: {f.recovery_files()}")

        # A piped run never mentions, reads or makes recovery files.
        run = piped(program, f, b"SHOW Food ;\n")
        check(b"Unsaved" not in run.stdout and run.stderr == b"", run.stdout[-300:])
        check(f.recovery_files() == [recovery], f"after a piped run: {f.recovery_files()}")

        # The next session says where the work is, in one line before the
        # first prompt; ending cleanly without loading it leaves it there.
        stem = recovery[:-len(".txt")]
        announcement = f"Unsaved work of a session that did not end cleanly is in {recovery}; to load it: OPEN {stem} ;"
        announcement = (announcement + "\r\n").encode()
        s, start = f.session()
        check(start.endswith(announcement + PROMPT), start[-400:])
        s.send(b"EXIT ;\r")
        check(s.wait() == 0, "EXIT")
        s.close()
        check(f.recovery_files() == [recovery], f"after EXIT: {f.recovery_files()}")

        # Loading it brings the work back; a clean end then removes both files.
        s, start = f.session()
        check(start.count(b"Unsaved work") == 1, start)
        s.statement(f"OPEN {stem} ;")
        out = s.statement("SHOW after ;")
        check(b"after\r\n" in out, "the recovery file lacked the last statement")
        out = s.statement("SHOW r ;")
        check(re.search(rb"INTEGER\r\n\r\n1\r\n2\r\n-", out), out)
        end_with_ctrl_d(s)
        check(f.recovery_files() == [], f"after a clean end: {f.recovery_files()}")

        # A state folder that cannot be made: one note, and the session goes on.
        in_the_way = os.path.join(f.home, "not-a-folder")
        with open(in_the_way, "w"):
            pass
        s, start = f.session(XDG_STATE_HOME=in_the_way)
        note = f"dbms: {in_the_way}/dbms: no recovery file for this session (unsaved work is lost if the terminal closes): Not a directory"
        check(start.count((note + "\r\n").encode()) == 1, start)
        out = s.statement("SHOW Food ;")
        check(b"Pancakes" in out and b"dbms:" not in out, out)
        end_with_ctrl_d(s)


def test_exit_in_a_script_is_no_clean_end(program, editing):
    # The run ends at an EXIT line of a script it opens, as anywhere; but the
    # person did not end it, so the typed work stays recoverable.
    with Folders(program) as f:
        f.write("ends.txt", "CREATE TABLE s ( id INTEGER ) ;\nEXIT ;\n")
        s, _ = f.session()
        s.statement("CREATE TABLE typed ( id INTEGER ) ;")
        s.send(b"OPEN ends ;\r")
        check(s.wait() == 0, f"EXIT in a script: status {s.proc.returncode}")
        s.close()
        files = f.recovery_files()
        check(len(files) == 1, f"recovery files after EXIT in a script: {files}")
        with open(files[0]) as r:
            kept = r.read()
        check(kept == "CREATE TABLE typed ( id INTEGER ) ;\nCREATE TABLE s ( id INTEGER ) ;\n",
              "recovery file content: " + kept)


def test_recovery_survives_a_closed_terminal(program, editing):
    # With SIGHUP ignored (as under nohup), a terminal that closes looks like
    # the end of input; it is no clean end, and the work stays recoverable.
    def ignore_hangup_and_take_terminal():
        signal.signal(signal.SIGHUP, signal.SIG_IGN)
        take_terminal()

    with Folders(program) as f:
        s, _ = f.session(preexec=ignore_hangup_and_take_terminal)
        s.statement("CREATE TABLE kept ( id INTEGER ) ;")
        os.close(s.master)
        s.proc.wait(timeout=20)
        files = f.recovery_files()
        check(len(files) == 1, f"recovery files {files}")
        with open(files[0]) as r:
            check(r.read() == "CREATE TABLE kept ( id INTEGER ) ;\n", "recovery file content")


SYNC_TRACE_SHIM = None  # --sync-trace: the library that records fsync and fdatasync


def test_recovery_file_syncs_before_each_prompt(program, editing):
    if SYNC_TRACE_SHIM is None:
        return "skipped (no sync trace library in this build)"
    with Folders(program) as f:
        f.write("many.txt", "".join(f"INSERT INTO t VALUES FROM ( {i} ) ;\n" for i in range(40)))
        trace = os.path.join(f.home, "trace")
        s, _ = f.session(LD_PRELOAD=SYNC_TRACE_SHIM, DBMS_SYNC_TRACE=trace, DBMS_HISTORY="")

        def syncs():
            if not os.path.exists(trace):
                return []
            with open(trace) as t:
                return [line for line in t.read().splitlines() if line.startswith("fdatasync")]

        check(syncs() == [], f"synced before any work: {syncs()}")
        s.statement("CREATE TABLE t ( id INTEGER ) ;")
        check(syncs() == ["fdatasync file"], f"after one statement: {syncs()}")
        # Forty replayed lines, one sync: before the prompt, not per line.
        s.statement("OPEN many ;")
        check(len(syncs()) == 2, f"after a replay of 40 lines: {syncs()}")
        # Nothing SAVE keeps: nothing to sync.
        s.statement("SHOW t ;")
        check(len(syncs()) == 2, f"after SHOW: {syncs()}")
        end_with_ctrl_d(s)


def test_full_disk_keeps_whole_lines(program, editing):
    # A file size limit stands in for a full disk (SIGXFSZ ignored, so that
    # a write past it fails instead of ending the process). The history is
    # already at the limit; the recovery file reaches it after a few lines.
    # Each says so once; both keep whole lines only.
    if not editing:
        return "skipped (built without line editing)"
    limit = 400

    def small_files_and_take_terminal():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        import resource
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, resource.RLIM_INFINITY))
        take_terminal()

    with Folders(program) as f:
        kept = "".join(f"SHOW t{i} ;\n" for i in range(40))[:limit - 20]
        kept = kept[:kept.rfind("\n") + 1]
        with open(f.history, "w") as h:
            h.write(kept)
        s, _ = f.session(preexec=small_files_and_take_terminal)
        out = b""
        lines = [f"CREATE TABLE t{i} ( id INTEGER , label VARCHAR(20) ) ;" for i in range(12)]
        for line in lines:
            out += s.statement(line)
        recovery = f.recovery_files()[0]
        history_note = f"dbms: {f.history}: could not be written, so lines typed from now on may be missing from the history: File too large"
        recovery_note = f"dbms: {recovery}: could not be written, so the work from here on is not kept for recovery (SAVE it): File too large"
        check(out.count(history_note.encode()) == 1 and out.count(recovery_note.encode()) == 1,
              out.decode(errors="replace")[-1500:])
        s.proc.send_signal(signal.SIGKILL)
        s.wait()
        s.close()
        with open(f.history) as h:
            check(h.read() == kept, "the history changed on a full disk")
        with open(recovery) as r:
            held = r.read()
        check(held.endswith("\n") and held.splitlines() == lines[:len(held.splitlines())] and
              0 < len(held.splitlines()) < len(lines),
              "the recovery file is no whole beginning of the work:\n" + held)


def test_hostile_places_are_not_used(program, editing):
    # A state folder others may write, a history that is a FIFO, a history
    # that is a link another user planted: each is left alone with one note,
    # and the session neither waits nor writes through it.
    def notes(start):
        return sum(1 for line in start.split(b"\r\n") if line.startswith(b"dbms: "))

    with Folders(program) as f:
        folder = os.path.join(f.state, "dbms")
        os.makedirs(folder)
        os.chmod(folder, 0o777)
        s, start = f.session()
        note = f"dbms: {folder}: no recovery file for this session (unsaved work is lost if the terminal closes): other users may write it"
        check(notes(start) == 1 and (note + "\r\n").encode() in start, start)
        s.statement("CREATE TABLE t ( id INTEGER ) ;")
        end_with_ctrl_d(s)
        check(os.listdir(folder) == [], f"files in a folder others may write: {os.listdir(folder)}")
        os.chmod(folder, 0o700)

        os.unlink(f.history)
        os.mkfifo(f.history)
        s, start = f.session()
        note = f"dbms: {f.history}: not usable as the history file, so the lines of this run are not kept: it is not a regular file"
        check(notes(start) == 1 and (note + "\r\n").encode() in start, start)
        s.statement("SHOW Food ;")
        end_with_ctrl_d(s)
        os.unlink(f.history)

        if os.geteuid() == 0:
            secret = os.path.join(f.home, "secret")
            with open(secret, "w") as g:
                g.write("mine\n")
            os.symlink(secret, f.history)
            os.lchown(f.history, 65534, 65534)
            s, start = f.session()
            check(notes(start) == 1 and b"symbolic link" in start, start)
            s.statement("SHOW Food ;")
            end_with_ctrl_d(s)
            with open(secret) as g:
                check(g.read() == "mine\n", "the history was written through a planted link")
    return None if os.geteuid() == 0 else "passed (the planted link needs root)"


def test_recovery_notice_with_a_blank_in_the_path(program, editing):
    # OPEN takes one token: with a blank in the state folder's path, the
    # notice names the file from the working folder when that has no blank,
    # and otherwise says how to load it.
    with tempfile.TemporaryDirectory() as top:
        base = os.path.join(top, "my files")
        work = os.path.join(base, "work")
        home = os.path.join(base, "home")
        os.makedirs(work)
        os.makedirs(home)
        for state, named in ((os.path.join(base, "state"), True),
                             (os.path.join(home, "st ate"), False)):
            env = {"XDG_STATE_HOME": state, "DBMS_HISTORY": ""}
            s = Session(program, work, home=home, env=env)
            s.read_until(PROMPT)
            s.statement("CREATE TABLE kept ( id INTEGER ) ;")
            s.proc.send_signal(signal.SIGKILL)
            s.wait()
            s.close()
            s = Session(program, work, home=home, env=env)
            start = s.read_until(PROMPT)
            if named:
                check(b"; to load it: OPEN ../state/dbms/session-" in start, start)
                name = re.search(rb"OPEN (\S+) ;", start).group(1).decode()
                out = s.statement(f"OPEN {name} ;") + s.statement("SHOW kept ;")
                check(b"\r\nkept\r\n" in out, out)
            else:
                check(b"; OPEN cannot name it (its path holds a blank): copy it to a name without "
                      b"blanks and OPEN that\r\n" in start, start)
            s.send(CTRL_D)
            s.wait()
            s.close()


def test_piped_run_touches_no_file(program, editing):
    with Folders(program) as f:
        with open(os.path.join(f.home, ".dbms_history"), "w") as h:
            h.write("SHOW Food ;\n")
        run = piped(program, f, b"CREATE TABLE t ( id INTEGER ) ;\nSHOW t ;\n")
        check(run.returncode == 0 and run.stderr == b"", run.stderr)
        check(sorted(os.listdir(f.home)) == [".dbms_history"], os.listdir(f.home))
        check(os.listdir(f.work) == [], os.listdir(f.work))
        with open(os.path.join(f.home, ".dbms_history")) as h:
            check(h.read() == "SHOW Food ;\n", "a piped run changed the history")


def main():
    global SYNC_TRACE_SHIM
    program = os.path.abspath(sys.argv[1])
    editing = "--line-editing" in sys.argv[2:]
    if "--sync-trace" in sys.argv[2:]:
        SYNC_TRACE_SHIM = os.path.abspath(sys.argv[sys.argv.index("--sync-trace") + 1])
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
        test_invalid_byte_is_kept,
        test_tab_completes_from_catalogue_and_folder,
        test_history_lasts_across_runs,
        test_history_keeps_the_last_thousand,
        test_history_off_or_unusable,
        test_own_editrc_wins_and_resize_redraws,
        test_recovery_file,
        test_recovery_survives_a_closed_terminal,
        test_exit_in_a_script_is_no_clean_end,
        test_recovery_file_syncs_before_each_prompt,
        test_full_disk_keeps_whole_lines,
        test_hostile_places_are_not_used,
        test_recovery_notice_with_a_blank_in_the_path,
        test_piped_run_touches_no_file,
    ]
    return run_tests(tests, program, editing)


def run_tests(tests, program, editing):
    """Runs each test, says how it went; the exit status of the run."""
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
