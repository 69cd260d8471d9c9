#!/usr/bin/env python3
"""A terminal session killed at any moment loses nothing it promised to keep.

Usage: kill_test.py PROGRAM [--instants N] [--seed S] [--kill-shim LIBRARY]

A session at a pseudo-terminal opens a large database (db.txt), changes it,
SAVEs it over db.txt and keeps typing. Each trial runs that session in
folders of its own and ends it at one instant: with SIGKILL, with SIGHUP, or
by closing the terminal (with SIGHUP ignored, as under nohup, so that the
program sees its input end). The instants are spread over the work by the
output the session has printed (so they do not depend on how fast the
machine is), and over the SAVE itself, which prints nothing, by the steps of
its work on files: --kill-shim names the preloaded library that kills the
process just before its Nth write, sync, rename or unlink of a file
(tests/tty/kill_at_shim.cpp), and a traced run first lists those steps.
Without the library (under the sanitizers) a SAVE is ended by a delay after
its echo instead. After every trial:
- db.txt is the old script or the new one, whole;
- the complete lines of the recovery file are a beginning of the work (the
  replayed script, then the typed lines SAVE keeps), reach at least to the
  last prompt the session showed, and replay in dbms without a message;
- the history file holds whole entries only, each a typed line;
- the next terminal session names the recovery file, when it holds work.
The trials are seeded; --instants sets how many (default 300: 200 SIGKILL,
of which half at steps of the work on files, 50 SIGHUP, 50 closed
terminals), and they run a few at a time.
"""
import os
import random
import select
import signal
import subprocess
import sys
import tempfile
import threading
import time
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tty_test import PROMPT, CTRL_D, Session, take_terminal  # noqa: E402

ROWS = 4000
OLD = ("CREATE TABLE big ( id INTEGER , label VARCHAR(12) ) PRIMARY KEY ( id ) ;\n" +
       "".join(f'INSERT INTO big VALUES FROM ( {i} , "row {i}" ) ;\n' for i in range(ROWS)))
CHANGES = [f'INSERT INTO big VALUES FROM ( {ROWS + i} , "new {i}" ) ;' for i in range(5)] + [
    "CREATE TABLE extra ( id INTEGER ) ;",
    "UPDATE big SET ( label = \"first\" ) WHERE ( id == 0 ) ;",
]
AFTER = [f"INSERT INTO extra VALUES FROM ( {i} ) ;" for i in range(6)] + ["SHOW extra ;"]
TYPED = ["OPEN db ;"] + CHANGES + ["SAVE db ;"] + AFTER
NEW = OLD + "".join(line + "\n" for line in CHANGES)
# What SAVE would write after each typed line, in order: the work.
WORK = OLD.splitlines() + CHANGES + [line for line in AFTER if not line.startswith("SHOW")]
ERRORS = (b"rror", b"Failure", b"FAILURE", b"Incorrect", b"Too many", b"Not a valid",
          b"not enough memory")


class Trial:
    """One session in folders of its own, ended at one instant."""

    def __init__(self, program, how, at_byte=None, save_delay=None, at_step=None, shim=None,
                 trace=None):
        self.program, self.how = program, how
        self.at_byte, self.save_delay = at_byte, save_delay
        self.at_step, self.shim, self.trace = at_step, shim, trace
        self.folder = tempfile.TemporaryDirectory(prefix="dbms-kill-")
        root = self.folder.name
        self.work, self.home = os.path.join(root, "work"), os.path.join(root, "home")
        os.mkdir(self.work)
        os.mkdir(self.home)
        self.state = os.path.join(self.home, "state")
        self.history = os.path.join(self.home, "history")
        with open(os.path.join(self.work, "db.txt"), "w") as f:
            f.write(OLD)

    def env(self):
        return {"XDG_STATE_HOME": self.state, "DBMS_HISTORY": self.history}

    def start(self, preexec=take_terminal, extra=None):
        return Session(self.program, self.work, home=self.home, env=self.env() | (extra or {}),
                       preexec=preexec)

    def run(self):
        """Types the session, ending it at the instant; returns the prompts seen
        after the first one (how many typed lines had finished)."""
        def ignore_hangup_and_take_terminal():
            signal.signal(signal.SIGHUP, signal.SIG_IGN)
            take_terminal()

        extra = {}
        if self.shim and (self.at_step or self.trace):
            extra = {"LD_PRELOAD": self.shim}
            extra |= {"DBMS_KILL_AT": str(self.at_step)} if self.at_step else {}
            extra |= {"DBMS_KILL_TRACE": self.trace} if self.trace else {}
        s = self.start(ignore_hangup_and_take_terminal if self.how == "close" else take_terminal,
                       extra)
        self.session = s
        seen = b""
        counted = 0
        prompts = -1
        self.saved_at = self.save_took = None
        self.boundaries = []  # the output read when each prompt showed
        ended = False
        typed = 0
        deadline = None
        try:
            while True:
                if self.at_byte is not None and len(seen) >= self.at_byte:
                    break
                if deadline is not None and time.monotonic() >= deadline:
                    break
                wait = 20.0 if deadline is None else max(0.0, deadline - time.monotonic())
                ready, _, _ = select.select([s.master], [], [], wait)
                if not ready:
                    if deadline is not None:
                        break
                    raise AssertionError("the session stopped printing")
                try:
                    chunk = os.read(s.master, 1 << 16)
                except OSError:
                    chunk = b""
                if not chunk:
                    ended = True
                    break
                before = len(seen)
                seen += chunk
                fresh = seen[max(0, before - len(PROMPT) + 1):]
                if self.saved_at is None and b"Command: SAVE" in seen[max(0, before - 16):]:
                    self.saved_at = time.monotonic()
                    if self.save_delay is not None:
                        deadline = self.saved_at + self.save_delay
                found = fresh.count(PROMPT)
                if found and self.saved_at is not None and self.save_took is None:
                    self.save_took = time.monotonic() - self.saved_at
                counted += found
                new_prompts = counted - 1
                self.boundaries += [len(seen)] * found
                while prompts < new_prompts:
                    prompts += 1
                    if typed < len(TYPED):
                        s.send(TYPED[typed].encode() + b"\r")
                        typed += 1
                    elif self.at_byte is None and deadline is None:
                        self.at_byte = len(seen)  # the end of the work: end here
        finally:
            self.end(s, ended)
        self.prompts = max(prompts, 0)
        self.typed = typed
        return self

    def end(self, s, ended):
        if not ended:
            if self.how == "kill":
                s.proc.send_signal(signal.SIGKILL)
            elif self.how == "hup":
                s.proc.send_signal(signal.SIGHUP)
            else:
                os.close(s.master)
                s.master = s.keyboard = os.open(os.devnull, os.O_RDONLY)  # for close() below
        try:
            s.proc.wait(timeout=60)
        except subprocess.TimeoutExpired:
            s.proc.kill()
            s.proc.wait()
            raise AssertionError(f"{self.how}: the program did not end")
        s.close()

    def recovery_files(self):
        folder = os.path.join(self.state, "dbms")
        if not os.path.isdir(folder):
            return []
        return sorted(os.path.join(folder, n) for n in os.listdir(folder)
                      if n.startswith("session-"))

    def check(self):
        where = (f"{self.how} at byte {self.at_byte}, SAVE delay {self.save_delay}, "
                 f"step {self.at_step}")
        with open(os.path.join(self.work, "db.txt")) as f:
            script = f.read()
        if script not in (OLD, NEW):
            raise AssertionError(f"{where}: db.txt is neither script ({len(script)} bytes)")

        files = self.recovery_files()
        if len(files) > 1:
            raise AssertionError(f"{where}: recovery files {files}")
        if files:
            with open(files[0], "rb") as f:
                data = f.read()
            complete = data[:data.rfind(b"\n") + 1].decode().splitlines()
            if complete != WORK[:len(complete)]:
                raise AssertionError(f"{where}: the recovery file is no beginning of the work")
            # Every typed line that the session finished before its last
            # prompt, and what it replayed, is there.
            finished = TYPED[:self.prompts]
            wanted = (len(OLD.splitlines()) if "OPEN db ;" in finished else 0) + len(
                [line for line in finished[1:] if not line.startswith(("SAVE", "SHOW"))])
            if len(complete) < wanted:
                raise AssertionError(f"{where}: the recovery file holds {len(complete)} lines, "
                                     f"{wanted} were done before the last prompt")
            with open(os.path.join(self.work, "rec.txt"), "w") as f:
                f.write("".join(line + "\n" for line in complete))
            replay = subprocess.run([self.program], input=b"OPEN rec ;\n", cwd=self.work,
                                    capture_output=True, timeout=60,
                                    env=dict(os.environ, DBMS_HISTORY=""))
            if replay.returncode != 0 or any(e in replay.stdout for e in ERRORS):
                raise AssertionError(f"{where}: the recovery file does not replay quietly")
            os.unlink(os.path.join(self.work, "rec.txt"))

        if os.path.exists(self.history):
            with open(self.history, "rb") as f:
                history = f.read()
            if history and not history.endswith(b"\n"):
                raise AssertionError(f"{where}: the history ends inside an entry")
            for entry in history.decode().splitlines():
                if entry not in TYPED:
                    raise AssertionError(f"{where}: the history holds {entry!r}")

        # The next session names the recovery file when it holds work.
        s = self.start()
        try:
            start = s.read_until(PROMPT)
            s.send(CTRL_D)
            s.wait()
        finally:
            s.close()
        holds = files and os.path.getsize(files[0]) > 0
        named = f"is in {files[0]};".encode() in start if files else False
        if bool(holds) != named:
            raise AssertionError(f"{where}: the next session's start says {start[-300:]!r}")

    def close(self):
        self.folder.cleanup()


def calibrate(program, shim):
    """Where the output of a whole session stands at each prompt, how long
    its SAVE takes, and (with the library) the steps of its work on files:
    (number, call, path) each."""
    with tempfile.TemporaryDirectory(prefix="dbms-kill-trace-") as elsewhere:
        trace = os.path.join(elsewhere, "trace")
        trial = Trial(program, "kill", shim=shim, trace=trace if shim else None)
        try:
            trial.run()
            trial.check()
            if trial.typed != len(TYPED) or trial.save_took is None:
                raise AssertionError("the whole session did not run")
            steps = []
            if shim:
                with open(trace) as f:
                    steps = [line.rstrip("\n").split(" ", 2) for line in f]
            return trial.boundaries, max(0.002, trial.save_took), steps
        finally:
            trial.close()


def save_steps(steps):
    """The steps of SAVE db: its temporary file beside db.txt, the rename over
    db.txt, and the sync of the folder after it."""
    chosen = []
    for number, call, path in steps:
        if "/.dbms-" in path or (call == "rename" and path.endswith(("/db.txt", " db.txt"))):
            chosen.append(int(number))
        elif chosen and call == "fsync" and path.endswith("/work"):
            chosen.append(int(number))
    return chosen


def main():
    args = sys.argv[1:]
    program = os.path.abspath(args[0])
    instants = int(args[args.index("--instants") + 1]) if "--instants" in args else 300
    seed = int(args[args.index("--seed") + 1]) if "--seed" in args else 24
    shim = os.path.abspath(args[args.index("--kill-shim") + 1]) if "--kill-shim" in args else None
    rng = random.Random(seed)
    boundaries, save_time, steps = calibrate(program, shim)
    saving = save_steps(steps)
    if shim and not saving:
        print("the traced run shows no step of its SAVE")
        return 1
    # Output read at the prompts: before the OPEN, after it, after the
    # changes (SAVE typed), after SAVE, at the end.
    save = TYPED.index("SAVE db ;")
    opened, changed, saved, whole = (boundaries[1], boundaries[save], boundaries[save + 1],
                                     boundaries[-1])
    plans = []
    for i in range(instants):
        how = "kill" if i % 6 < 4 else ("hup" if i % 6 == 4 else "close")
        # Half the kills at steps of the work on files: most of them steps of
        # the SAVE, the others any step (the recovery file's and the
        # history's appends).
        if shim and how == "kill" and i % 2 == 0:
            step = rng.choice(saving) if rng.random() < 0.7 else rng.randrange(1, len(steps) + 1)
            plans.append((how, None, None, step, shim))
            continue
        # Otherwise by the output: a third in the replay of OPEN, the rest
        # over the changes, the SAVE (a delay after its echo) and the typing
        # after it.
        phase = rng.choice(["OPEN", "OPEN", "changes", "SAVE", "SAVE", "after"])
        if phase == "SAVE":
            plans.append((how, None, rng.uniform(0, 1.5 * save_time)))
            continue
        low, high = {"OPEN": (0, opened), "changes": (opened, changed),
                     "after": (saved, whole)}[phase]
        plans.append((how, rng.randrange(low, high + 1), None))
    failures = []
    lock = threading.Lock()
    # Where the instants fell: the replay of OPEN, the changes, SAVE, after it.
    phases = {"OPEN": 0, "changes": 0, "SAVE": 0, "after SAVE": 0}

    def one(plan):
        trial = Trial(program, *plan)
        try:
            trial.run()
            save = TYPED.index("SAVE db ;")
            phase = ("OPEN" if trial.prompts < 1 else "changes" if trial.prompts < save
                     else "SAVE" if trial.prompts == save else "after SAVE")
            with lock:
                phases[phase] += 1
            trial.check()
        except AssertionError as e:
            with lock:
                failures.append(str(e))
        finally:
            trial.close()

    with ThreadPoolExecutor(max_workers=4) as pool:
        list(pool.map(one, plans))
    for failure in failures[:20]:
        print("FAIL", failure)
    counts = {how: sum(1 for p in plans if p[0] == how) for how in ("kill", "hup", "close")}
    print(f"{instants} instants (SIGKILL {counts['kill']}, SIGHUP {counts['hup']}, "
          f"closed terminal {counts['close']}; seed {seed}): {len(failures)} failed")
    print("ended during: " + ", ".join(f"{phase} {n}" for phase, n in phases.items()) +
          f"; {sum(1 for p in plans if len(p) > 3)} at steps of the work on files "
          f"({len(saving)} steps of the SAVE, {len(steps)} in all)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
