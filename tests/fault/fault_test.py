#!/usr/bin/env python3
"""Faults around the program: its streams closed or broken, huge or endless
input, a disk that fills up while a script is written, memory that runs out
(an address-space limit set with prlimit).

  fault_test.py PROGRAM CASE [SHIM...]

CASE is one of the functions named in CASES below. The SHIMs are the
preloadable libraries (libNAME_shim.so) that some cases need: write_failure
(a disk that fills up) and sync_trace (a record of fsync and rename). Each case runs the
program in a fresh temporary folder; big inputs are generated here and never
stored. As in run_case.py, DBMS_E2E_WRAPPER runs the program under another
tool (then standard error is not checked).
"""
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import time

PROMPT = b"Enter DBMS Commands: "
ECHO = b"\nPassing the following arguments to dbEngine: \nCommand: "
WRAPPER = shlex.split(os.environ.get("DBMS_E2E_WRAPPER", ""))


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def run(program, cwd, data=b"", stdin=None, stdout=subprocess.PIPE, env=None,
        preexec=None, timeout=120):
    """Runs the program; returns (status, stdout bytes or None, stderr bytes)."""
    proc = subprocess.Popen(WRAPPER + [program], cwd=cwd, env=env,
                            stdin=subprocess.PIPE if stdin is None else stdin,
                            stdout=stdout, stderr=subprocess.PIPE, preexec_fn=preexec)
    try:
        got, err = proc.communicate(data if stdin is None else None, timeout=timeout)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.communicate()
        raise Failure(f"the program did not end within {timeout} s")
    return proc.returncode, got, err


def quiet(status, err, expected_status):
    check(status >= 0, f"ended by signal {-status}")
    check(status == expected_status, f"exit status {status}, expected {expected_status}")
    check(WRAPPER or not err, "standard error is not empty:\n" + err.decode(errors="replace"))


def banner(program, cwd):
    """What every run prints before it reads its first line."""
    status, got, err = run(program, cwd)
    quiet(status, err, 0)
    return got[: -len(PROMPT)]


def stdin_closed(program, cwd, shims):
    # No standard input at all: like end of input at once.
    status, got, err = run(program, cwd, stdin=subprocess.DEVNULL,
                           preexec=lambda: os.close(0))
    quiet(status, err, 0)
    check(got == banner(program, cwd) + PROMPT, "output differs from an empty run")


def long_line(program, cwd, shims):
    # A 50 MB value in one INSERT, then a 50 MB line of words without ";".
    value = b"x" * (50 << 20)
    words = b"word " * (10 << 20)
    lines = [b"CREATE TABLE big ( v VARCHAR(20) ) ;",
             b'INSERT INTO big VALUES FROM ( "' + value + b'" ) ;',
             words,
             b"SAVE db ;",
             b'same <- select ( v == "' + value + b'" ) big ;',
             b"SHOW same ;"]
    status, got, err = run(program, cwd, b"\n".join(lines) + b"\n")
    quiet(status, err, 0)
    expected = (banner(program, cwd) + PROMPT + ECHO + b"CREATE\n" + PROMPT + ECHO +
                b"INSERT\nbig 1\n1\n" + PROMPT + b"ERROR! missing semicolon \n" + PROMPT +
                ECHO + b"SAVE\n" + PROMPT + b"Passing query to dbEngine.\n" + PROMPT + ECHO +
                b"SHOW\n" + b"-" * 26 + b"\nsame\n" + b"-" * 13 + b"\nv\nVARCHAR(20)\n\n" +
                value + b"\n" + b"-" * 13 + b"\n" + b"-" * 26 + b"\n" + PROMPT)
    check(got == expected, f"output differs ({len(got)} bytes, expected {len(expected)})")
    with open(os.path.join(cwd, "db.txt"), "rb") as f:
        check(f.read() == b"\n".join(lines[:3]) + b"\n", "db.txt does not hold the three lines")


def save_fails_part_way(program, cwd, shims):
    # The disk fills up after a few bytes of the script: SAVE says so, the
    # old script stays as it was and no partial file is left behind.
    old = b"old script\n"
    with open(os.path.join(cwd, "db.txt"), "wb") as f:
        f.write(old)
    env = dict(os.environ, LD_PRELOAD=shims["write_failure"])
    data = b"CREATE TABLE t ( a INTEGER ) ;\nSAVE db ;\nSAVE fresh ;\n"
    status, got, err = run(program, cwd, data, env=env)
    quiet(status, err, 1)
    expected = (banner(program, cwd) + PROMPT + ECHO + b"CREATE\n" + PROMPT + ECHO + b"SAVE\n" +
                b"Failure to save: could not write db.txt.\n" + PROMPT + ECHO + b"SAVE\n" +
                b"Failure to save: could not write fresh.txt.\n" + PROMPT)
    check(got == expected, "output differs:\n" + got[-300:].decode(errors="replace"))
    with open(os.path.join(cwd, "db.txt"), "rb") as f:
        check(f.read() == old, "db.txt was changed")
    check(sorted(os.listdir(cwd)) == ["db.txt"], f"files left: {sorted(os.listdir(cwd))}")


def many_lines(count):
    return b"SHOW Food ;\n" * count


def stdout_closed(program, cwd, shims):
    # Nothing can be written: the run ends at the first attempt, quietly.
    status, _, err = run(program, cwd, many_lines(100000) + b"SAVE db ;\n", stdout=None,
                         preexec=lambda: os.close(1))
    quiet(status, err, 1)
    check(not os.path.exists(os.path.join(cwd, "db.txt")), "the run went on after output failed")


def stdout_full(program, cwd, shims):
    # A write that fails for another reason than a closed pipe: the program
    # says why it stopped, once, and stops.
    # (what standard output is opened on, and how, the reason printed)
    cases = [("/dev/full", os.O_WRONLY, b"No space left on device"),
             ("/dev/null", os.O_RDONLY, b"Bad file descriptor")]
    for path, mode, reason in cases:
        fd = os.open(path, mode)
        try:
            status, _, err = run(program, cwd, many_lines(100000) + b"SAVE db ;\n", stdout=fd)
        finally:
            os.close(fd)
        check(status == 1, f"{path}: exit status {status}, expected 1")
        check(WRAPPER or err == b"dbms: cannot write standard output: " + reason + b"\n",
              f"{path}: standard error: {err!r}")
        check(not os.path.exists(os.path.join(cwd, "db.txt")),
              f"{path}: the run went on after output failed")


def stdin_folder(program, cwd, shims):
    # A read that fails is no end of input: a message and status 1.
    folder = os.open(cwd, os.O_RDONLY | os.O_DIRECTORY)
    try:
        status, got, err = run(program, cwd, stdin=folder)
    finally:
        os.close(folder)
    check(status == 1, f"exit status {status}, expected 1")
    check(WRAPPER or err == b"dbms: cannot read standard input: Is a directory\n",
          f"standard error: {err!r}")
    check(got == banner(program, cwd) + PROMPT, "output differs from an empty run")


# System call numbers of poll and ppoll (x86-64, aarch64), where the program
# waits for a non-blocking stream.
POLL_CALLS = {"7", "271", "73"}


def wait_until_polling(proc):
    """Returns once `proc` waits in poll() or has ended."""
    deadline = time.time() + 20
    while proc.poll() is None and time.time() < deadline:
        try:
            with open(f"/proc/{proc.pid}/syscall") as f:
                if f.read().split(" ", 1)[0] in POLL_CALLS:
                    return
        except OSError:
            time.sleep(0.3)  # no way to look (or a wrapper runs it): give it a moment
            return
        time.sleep(0.005)


STATEMENTS = [b"CREATE TABLE t ( a INTEGER ) ;", b"INSERT INTO t VALUES FROM ( 5 ) ;",
              b"SHOW t ;", b"SAVE db ;"]


def stdin_nonblocking(program, cwd, shims):
    # Standard input without data yet (EAGAIN) is waited on, also in the
    # middle of a line; only its closing ends the run.
    _, expected, _ = run(program, cwd, b"\n".join(STATEMENTS) + b"\n")
    os.unlink(os.path.join(cwd, "db.txt"))
    read_end, write_end = os.pipe()
    os.set_blocking(read_end, False)
    proc = subprocess.Popen(WRAPPER + [program], cwd=cwd, stdin=read_end,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    os.close(read_end)
    try:
        for line in STATEMENTS:
            for part in (line[:7], line[7:] + b"\n"):
                wait_until_polling(proc)
                try:
                    os.write(write_end, part)
                except BrokenPipeError:
                    break
    finally:
        os.close(write_end)
    got, err = proc.communicate(timeout=60)
    quiet(proc.returncode, err, 0)
    check(got == expected, "output differs:\n" + got[-300:].decode(errors="replace"))
    check(os.path.exists(os.path.join(cwd, "db.txt")), "the SAVE at the end did not run")


def stdout_slow_reader(program, cwd, shims):
    # Standard output that is full (EAGAIN) is waited on until the reader
    # catches up; nothing is lost and the run ends well.
    data = many_lines(3000) + b"SAVE db ;\n"
    _, expected, _ = run(program, cwd, data)
    os.unlink(os.path.join(cwd, "db.txt"))
    read_end, write_end = os.pipe()
    os.set_blocking(write_end, False)
    proc = subprocess.Popen(WRAPPER + [program], cwd=cwd, stdin=subprocess.PIPE,
                            stdout=write_end, stderr=subprocess.PIPE)
    os.close(write_end)
    proc.stdin.write(data)
    proc.stdin.close()
    got = b""
    with os.fdopen(read_end, "rb", buffering=0) as reader:
        while True:
            wait_until_polling(proc)  # the pipe is full: let the program wait on it
            chunk = reader.read(1 << 20)
            if not chunk:
                break
            got += chunk
    err = proc.stderr.read()
    proc.wait(timeout=60)
    quiet(proc.returncode, err, 0)
    check(got == expected, f"output differs ({len(got)} bytes, expected {len(expected)})")
    check(os.path.exists(os.path.join(cwd, "db.txt")), "the SAVE at the end did not run")


def broken_pipe(program, cwd, shims):
    # The reader goes away after the start-up output; the program must not
    # die of SIGPIPE nor go on reading its input.
    read_end, write_end = os.pipe()
    os.close(read_end)
    try:
        status, _, err = run(program, cwd, many_lines(100000) + b"SAVE db ;\n", stdout=write_end)
    finally:
        os.close(write_end)
    quiet(status, err, 1)
    check(not os.path.exists(os.path.join(cwd, "db.txt")), "the run went on after output failed")


def million_statements(program, cwd, shims):
    count = 1000000
    lines = [b"CREATE TABLE t ( k INTEGER ) ;"]
    lines += [b"INSERT INTO t VALUES FROM ( %d ) ;" % i for i in range(count - 3)]
    lines += [b'last <- select ( k == "%d" ) t ;' % (count - 4), b"SHOW last ;"]
    status, got, err = run(program, cwd, b"\n".join(lines) + b"\n", timeout=300)
    quiet(status, err, 0)
    check(got.count(PROMPT) == count + 1, f"{got.count(PROMPT)} prompts for {count} lines")
    check(got.count(b"\nt 1\n1\n") == count - 3, "not every INSERT printed its trace")
    tail = (b"-" * 26 + b"\nlast\n" + b"-" * 13 + b"\nk\nINTEGER\n\n%d\n" % (count - 4) +
            b"-" * 13 + b"\n" + b"-" * 26 + b"\n" + PROMPT)
    check(got.endswith(tail), "the last statement's result differs:\n" +
          got[-300:].decode(errors="replace"))


def deep_statements(levels):
    """One statement of each form that recurses, nested `levels` deep, on D."""
    def nest(opening, innermost, closing_extra=0):
        return opening * levels + innermost + " )" * (levels + closing_extra)
    return [
        "x <- D + ( " + nest("D + ( ", "D + D", 1) + " ;",
        "x <- " + nest("rename ( n ) ( ", "D + D") + " ;",
        "x <- select ( n == n ) ( " + nest("D * ( ", "D * D", 1) + " ;",
        "INSERT INTO D VALUES FROM RELATION ( " + nest("D - ( ", "D - D", 1) + " ;",
        "SHOW ( " + nest("D + ( ", "D + D", 1) + " ;",
    ]


def small_stack(program, cwd, shim):
    # A process started with a small stack (ulimit -s) gets fewer levels of
    # parentheses and of scripts opening scripts, never a crash: each deep
    # statement runs or is refused with its message, and the run goes on.
    import resource
    depth_message = re.compile(rb"Failure to evaluate: the expression nests more than (\d+) "
                               rb"levels of parentheses\.\n")
    statements = deep_statements(990)
    for k in range(63):  # s0 opens s1 ... opens s63: as deep as scripts may go
        with open(os.path.join(cwd, f"s{k}.txt"), "w") as f:
            f.write(f"OPEN s{k + 1} ;\n")
    with open(os.path.join(cwd, "s63.txt"), "w") as f:
        f.write("\n".join(statements) + "\n")
    lines = (["CREATE TABLE D ( n INTEGER ) ;", "INSERT INTO D VALUES FROM ( 1 ) ;"] +
             statements + ["OPEN s0 ;", "SHOW MoarFood ;"])
    data = ("\n".join(lines) + "\n").encode()
    hard = resource.getrlimit(resource.RLIMIT_STACK)[1]
    for kilobytes in (160, 300, 600, 8192):
        size = kilobytes * 1024
        if hard != resource.RLIM_INFINITY and size > hard:
            continue
        status, got, err = run(program, cwd, data, preexec=lambda size=size: resource.setrlimit(
            resource.RLIMIT_STACK, (size, hard)))
        where = f"with a stack of {kilobytes} KB"
        check(status >= 0, f"{where}: ended by signal {-status}")
        # An OPEN refused as nested too deeply is a failed OPEN: status 1.
        quiet(status, err, 1 if b"Failure to open: " in got else 0)
        check(got.endswith(b"Potato Chips\n" + b"-" * 13 + b"\n" + b"-" * 26 + b"\n" + PROMPT),
              f"{where}: the run did not go on to the last statement")
        levels = [int(m) for m in depth_message.findall(got)]
        check(all(0 <= n <= 1000 for n in levels), f"{where}: depth messages name {levels}")
        if kilobytes == 8192:
            check(not levels and b"nested too deeply" not in got,
                  f"{where}: statements within the limits were refused")
        else:
            check(levels, f"{where}: no statement was refused, so the test shows nothing")


OUT_OF_MEMORY = b"Failure to evaluate: not enough memory.\n"


def capped(megabytes):
    """The program's command under an address-space limit of that many MiB."""
    return ["prlimit", f"--as={megabytes << 20}"]


def run_capped(program, cwd, megabytes, data, timeout=120):
    proc = subprocess.run(capped(megabytes) + [program], cwd=cwd, input=data,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout)
    return proc.returncode, proc.stdout, proc.stderr


def line_beyond_memory(program, cwd, shim):
    # A token longer than the process may hold is dropped with the memory
    # message and the run goes on; a long line of short tokens costs little
    # more than its own bytes, so it fits where one token per allocation
    # would not.
    huge = b"a" * (300 << 20)
    words = b"x " * (60 << 20)
    data = huge + b"\n" + words + b"\nSHOW MoarFood ;\n"
    status, got, err = run_capped(program, cwd, 512, data)
    quiet(status, err, 0)
    show = (b"-" * 26 + b"\nMoarFood\n" + b"-" * 13 + b"\nDessert\nVARCHAR(20)\n\nIce Cream Sundae\n"
            b"Chocolate Bar\n" + b"-" * 13 + b"\n" + b"-" * 13 +
            b"\nMidnight Snack\nVARCHAR(20)\n\nHummus and Carrots\nPotato Chips\n" + b"-" * 13 +
            b"\n" + b"-" * 26 + b"\n")
    expected = (banner(program, cwd) + PROMPT + OUT_OF_MEMORY + PROMPT +
                b"ERROR! missing semicolon \n" + PROMPT + ECHO + b"SHOW\n" + show + PROMPT)
    check(got == expected, "output differs:\n" + got[-400:].decode(errors="replace"))


def product_refused_before_traces(program, cwd, shim):
    # A product far beyond the memory limit prints the memory message and no
    # insertion trace, stores nothing, and leaves the command log: SAVE then
    # writes every line but those. One beyond any tuple count a relation may
    # have is refused the same way.
    lines = [b"CREATE TABLE x ( a INTEGER ) ;"]
    lines += [b"INSERT INTO x VALUES FROM ( %d ) ;" % i for i in range(50000)]
    lines += [b'y <- select ( a < "20000" ) x ;']
    # 2.5e9 tuples (more than a relation may hold), then 1e9 (more than the limit holds).
    steps = [b"p <- x * x ;", b"q <- x * y ;", b"SAVE db ;", b"CLOSE x ;"]
    status, got, err = run_capped(program, cwd, 1024, b"\n".join(lines + steps) + b"\n")
    quiet(status, err, 0)
    tail = (PROMPT + b"Passing query to dbEngine.\n" + OUT_OF_MEMORY + PROMPT +
            b"Passing query to dbEngine.\n" + OUT_OF_MEMORY + PROMPT + ECHO + b"SAVE\n" + PROMPT +
            ECHO + b"CLOSE\n" + PROMPT)
    check(got.endswith(tail), "the products did not fail cleanly:\n" +
          got[-400:].decode(errors="replace"))
    check(b"TEMP 2" not in got, "a trace of the refused product was printed")
    with open(os.path.join(cwd, "db.txt"), "rb") as f:
        check(f.read() == b"\n".join(lines) + b"\n", "db.txt does not hold exactly the lines before")


def scripts_replaying_exponentially(program, cwd, shim):
    # Each of 41 scripts replays the next one twice: 2^40 replays. The
    # command log, which keeps every replayed line, reaches the memory limit
    # and the whole OPEN ends there with the memory message; the run goes on.
    pad = b" " * 1200
    for i in range(41):
        with open(os.path.join(cwd, f"s{i}.txt"), "wb") as f:
            if i < 40:
                f.write(b"OPEN s%d ;\n%s\nOPEN s%d ;\n" % (i + 1, pad, i + 1))
            else:
                f.write(pad + b"\n")
    status, got, err = run_capped(program, cwd, 256, b"OPEN s0 ;\nCLOSE Food ;\n")
    quiet(status, err, 0)
    check(got.count(OUT_OF_MEMORY) == 1, "not one memory message")
    check(got.endswith(OUT_OF_MEMORY + PROMPT + ECHO + b"CLOSE\n" + PROMPT),
          "the run did not go on after the memory message:\n" + got[-300:].decode(errors="replace"))


def many_short_lines(program, cwd, shim):
    # Empty lines cost the command log no bytes of text, only its index (a
    # word a line): replayed without end, they too end with the memory
    # message, and the run goes on.
    with open(os.path.join(cwd, "s0.txt"), "wb") as f:
        f.write(b"\n" * 65536)
    for i in range(1, 41):
        with open(os.path.join(cwd, f"s{i}.txt"), "wb") as f:
            f.write(b"OPEN s%d ;\n" % (i - 1) * 2)
    # Each replayed line says "ERROR! missing semicolon": the output is read
    # as it comes, and only its end kept.
    proc = subprocess.Popen(capped(64) + [program], cwd=cwd, stdin=subprocess.PIPE,
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    proc.stdin.write(b"OPEN s40 ;\nCLOSE Food ;\n")
    proc.stdin.close()
    tail, size = b"", 0
    while chunk := proc.stdout.read(1 << 20):
        tail = (tail + chunk)[-4096:]
        size += len(chunk)
    status = proc.wait(timeout=120)
    check(status == 0, f"exit status {status} after {size} bytes of output")
    check(tail.count(OUT_OF_MEMORY) == 1 and
          tail.endswith(OUT_OF_MEMORY + PROMPT + ECHO + b"CLOSE\n" + PROMPT),
          "the run did not end the replay with the memory message and go on:\n" +
          tail[-300:].decode(errors="replace"))


SCRIPT = b"CREATE TABLE t ( a INTEGER ) ;\n"


def save_run(program, cwd, name, preexec=None, env=None):
    """Runs CREATE and SAVE name; returns (status, whether SAVE reported a failure)."""
    status, got, err = run(program, cwd, SCRIPT + b"SAVE " + name.encode() + b" ;\n",
                           preexec=preexec, env=env)
    check(status >= 0, f"ended by signal {-status}")
    check(WRAPPER or not err, "standard error is not empty:\n" + err.decode(errors="replace"))
    failed = b"Failure to save: could not write " + name.encode() + b".txt.\n" + PROMPT
    check(status == (1 if got.endswith(failed) else 0), f"exit status {status} for {name}")
    return got.endswith(failed)


def files_in(folder):
    return sorted(os.path.relpath(os.path.join(top, name), folder)
                  for top, dirs, names in os.walk(folder) for name in names + dirs)


def save_through_links(program, cwd, shims):
    # A script name that is a symbolic link: the file at the end of the links
    # is replaced, and every link stays as it was.
    # (links to make, SAVE name, the file that must then hold the script)
    cases = [
        ({"db.txt": "real.txt"}, "db", "real.txt"),
        ({"db.txt": "sub/new.txt"}, "db", "sub/new.txt"),  # a link to a file not there yet
        ({"sub/db.txt": "../up.txt"}, "sub/db", "up.txt"),  # relative to the link's folder
        ({"a.txt": "b.txt", "b.txt": "@/sub/c.txt"}, "a", "sub/c.txt"),  # a chain, absolute
        ({"loop.txt": "loop.txt"}, "loop", None),  # a loop names no file: refused
    ]
    for number, (links, name, holder) in enumerate(cases):
        work = os.path.join(cwd, str(number))
        os.makedirs(os.path.join(work, "sub"))
        with open(os.path.join(work, "real.txt"), "wb") as f:
            f.write(b"old\n")
        for link, target in links.items():
            os.symlink(target.replace("@", work), os.path.join(work, link))
        before = files_in(work)
        failed = save_run(program, work, name)
        check(failed == (holder is None), f"SAVE {name} through {links}: failed {failed}")
        for link, target in links.items():
            path = os.path.join(work, link)
            check(os.path.islink(path) and os.readlink(path) == target.replace("@", work),
                  f"SAVE {name} replaced the link {link}")
        if holder is not None:
            with open(os.path.join(work, holder), "rb") as f:
                check(f.read() == SCRIPT, f"SAVE {name} did not write {holder}")
        expected = set(before) | ({holder} if holder else set())
        check(set(files_in(work)) == expected,
              f"SAVE {name}: files {sorted(set(files_in(work)) ^ expected)}")


NOBODY = 65534


def as_nobody():
    os.setgroups([])
    os.setgid(NOBODY)
    os.setuid(NOBODY)


def reachable_by_everyone(path):
    """True when every folder from the root down to `path` lets others through."""
    path = os.path.realpath(path)
    while True:
        if not os.stat(path).st_mode & 0o001:
            return False
        if path == "/":
            return True
        path = os.path.dirname(path)


def folder_for_nobody(cwd):
    """A fresh folder that an unprivileged user can reach: under `cwd` when
    that is open to everyone (a checkout may sit in a private folder, and so
    may TMPDIR), else in the first shared temporary folder that is."""
    for parent in (cwd, "/tmp", "/var/tmp", "/dev/shm"):
        if os.path.isdir(parent) and reachable_by_everyone(parent):
            folder = tempfile.mkdtemp(prefix="dbms-nobody-", dir=parent)
            os.chmod(folder, 0o755)
            return folder
    return None


def save_keeps_permissions(program, cwd, shims):
    # A script the user may not write is refused, as opening it would be; a
    # script the user may write keeps its mode, and its owner and group when
    # the program may keep them (as root). Run as an unprivileged user when
    # the tests run as root, from a copy of the program in a folder that user
    # can reach.
    root = os.geteuid() == 0
    runner = NOBODY if root else os.geteuid()
    preexec = as_nobody if root else None
    if root:
        shared = folder_for_nobody(cwd)
        if shared is None:
            return "skipped (no folder an unprivileged user can reach)"
        try:
            copy = os.path.join(shared, "dbms")
            shutil.copy(program, copy)
            os.chmod(copy, 0o755)
            return check_permissions(copy, os.path.join(shared, "work"), root, runner, preexec)
        finally:
            shutil.rmtree(shared, ignore_errors=True)
    return check_permissions(program, cwd, root, runner, preexec)


def check_permissions(program, cwd, root, runner, preexec):
    # (owner of the old script, its mode, whether the runner may replace it)
    cases = [(runner, 0o444, False), (runner, 0o644, True), (runner, 0o600, True),
             (runner, 0o2755, True)]
    if root:
        cases.append((0, 0o644, False))
    os.makedirs(cwd, exist_ok=True)
    for number, (owner, mode, writable) in enumerate(cases):
        work = os.path.join(cwd, str(number))
        os.makedirs(work)
        os.chmod(cwd, 0o777)
        os.chmod(work, 0o777)
        script = os.path.join(work, "db.txt")
        with open(script, "wb") as f:
            f.write(b"old\n")
        if root:
            os.chown(script, owner, owner)
        os.chmod(script, mode)
        failed = save_run(program, work, "db", preexec=preexec)
        check(failed != writable, f"mode {mode:o}, owner {owner}: failed {failed}")
        with open(script, "rb") as f:
            check(f.read() == (SCRIPT if writable else b"old\n"),
                  f"mode {mode:o}, owner {owner}: wrong content")
        st = os.stat(script)
        check(st.st_mode & 0o7777 == mode, f"mode {mode:o} became {st.st_mode & 0o7777:o}")
        check((st.st_uid, st.st_gid) == ((owner, owner) if root else (st.st_uid, st.st_gid)),
              f"owner {owner} became {st.st_uid}:{st.st_gid}")
        check(files_in(work) == ["db.txt"], f"files left: {files_in(work)}")
    if root:
        # As root the program may keep any owner: a script of another user
        # stays that user's.
        work = os.path.join(cwd, "root")
        os.makedirs(work)
        script = os.path.join(work, "db.txt")
        with open(script, "wb") as f:
            f.write(b"old\n")
        os.chown(script, NOBODY, NOBODY)
        os.chmod(script, 0o640)
        check(not save_run(program, work, "db"), "root could not save over another's script")
        st = os.stat(script)
        check((st.st_uid, st.st_gid, st.st_mode & 0o7777) == (NOBODY, NOBODY, 0o640),
              f"the script became {st.st_uid}:{st.st_gid} mode {st.st_mode & 0o7777:o}")
        return None
    return "passed (owners not checked: needs root)"


def save_long_names(program, cwd, shims):
    # Every NAME.txt the system accepts can be saved (file names up to 255
    # bytes), and replayed; a longer one is refused without leaving a file.
    limit = os.pathconf(cwd, "PC_NAME_MAX")
    for length in (limit - 10, limit - 5, limit - 4, limit - 3):
        name = "n" * length
        failed = save_run(program, cwd, name)
        fits = length + 4 <= limit
        check(failed != fits, f"a name of {length} bytes: failed {failed}")
        check(files_in(cwd) == ([name + ".txt"] if fits else []),
              f"a name of {length} bytes left {[len(f) for f in files_in(cwd)]}")
        if fits:
            status, got, err = run(program, cwd, f"OPEN {name} ;\nSHOW t ;\n".encode())
            quiet(status, err, 0)
            check(b"\nt\n" in got, f"the script of {length} bytes did not replay")
            os.unlink(os.path.join(cwd, name + ".txt"))


def save_syncs_folder(program, cwd, shims):
    # The script reaches the device before it is renamed into place, and the
    # folder entry after: a SAVE that returned survives a power loss.
    with tempfile.TemporaryDirectory(prefix="dbms-trace-") as elsewhere:
        trace = os.path.join(elsewhere, "trace")
        env = dict(os.environ, LD_PRELOAD=shims["sync_trace"], DBMS_SYNC_TRACE=trace)
        os.makedirs(os.path.join(cwd, "sub"))
        for name in ("db", "sub/db"):
            check(not save_run(program, cwd, name, env=env), f"SAVE {name} failed")
            with open(trace) as f:
                steps = f.read().splitlines()
            os.unlink(trace)
            check(len(steps) == 3 and steps[0] == "fsync file" and steps[2] == "fsync folder"
                  and steps[1].startswith("rename ") and steps[1].endswith(f" {name}.txt"),
                  f"SAVE {name}: {steps}")
            temporary = steps[1].split(" ")[1]
            check(os.path.dirname(temporary) == os.path.dirname(name),
                  f"SAVE {name} wrote its temporary file elsewhere: {temporary}")


CASES = {f.__name__: f for f in (stdin_closed, long_line, save_fails_part_way, stdout_closed,
                                 stdout_full, broken_pipe, million_statements, line_beyond_memory,
                                 product_refused_before_traces, scripts_replaying_exponentially,
                                 many_short_lines,
                                 small_stack, stdin_folder, stdin_nonblocking, stdout_slow_reader,
                                 save_through_links, save_keeps_permissions, save_long_names,
                                 save_syncs_folder)}


def main():
    program, case = os.path.abspath(sys.argv[1]), sys.argv[2]
    shims = {}
    for path in sys.argv[3:]:
        name = os.path.basename(path)
        shims[name.removeprefix("lib").split("_shim")[0]] = os.path.abspath(path)
    with tempfile.TemporaryDirectory(prefix="dbms-fault-") as cwd:
        try:
            note = CASES[case](program, cwd, shims)
        except Failure as failure:
            print(f"{case}: {failure}")
            return 1
    print(f"{case}: " + (note or "passed"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
