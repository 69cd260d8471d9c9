#!/usr/bin/env python3
"""Faults around the program: its streams closed or broken, huge or endless
input, a disk that fills up while a script is written, memory that runs out
(an address-space limit set with prlimit).

  fault_test.py PROGRAM CASE [SHIM]

CASE is one of the functions named in CASES below. SHIM is the preloadable
write-failure library, needed by save_fails_part_way. Each case runs the
program in a fresh temporary folder; big inputs are generated here and never
stored. As in run_case.py, DBMS_E2E_WRAPPER runs the program under another
tool (then standard error is not checked).
"""
import os
import re
import shlex
import subprocess
import sys
import tempfile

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


def stdin_closed(program, cwd, shim):
    # No standard input at all: like end of input at once.
    status, got, err = run(program, cwd, stdin=subprocess.DEVNULL,
                           preexec=lambda: os.close(0))
    quiet(status, err, 0)
    check(got == banner(program, cwd) + PROMPT, "output differs from an empty run")


def long_line(program, cwd, shim):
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


def save_fails_part_way(program, cwd, shim):
    # The disk fills up after a few bytes of the script: SAVE says so, the
    # old script stays as it was and no partial file is left behind.
    old = b"old script\n"
    with open(os.path.join(cwd, "db.txt"), "wb") as f:
        f.write(old)
    env = dict(os.environ, LD_PRELOAD=shim)
    data = b"CREATE TABLE t ( a INTEGER ) ;\nSAVE db ;\nSAVE fresh ;\n"
    status, got, err = run(program, cwd, data, env=env)
    quiet(status, err, 0)
    expected = (banner(program, cwd) + PROMPT + ECHO + b"CREATE\n" + PROMPT + ECHO + b"SAVE\n" +
                b"Failure to save: could not write db.txt.\n" + PROMPT + ECHO + b"SAVE\n" +
                b"Failure to save: could not write fresh.txt.\n" + PROMPT)
    check(got == expected, "output differs:\n" + got[-300:].decode(errors="replace"))
    with open(os.path.join(cwd, "db.txt"), "rb") as f:
        check(f.read() == old, "db.txt was changed")
    check(sorted(os.listdir(cwd)) == ["db.txt"], f"files left: {sorted(os.listdir(cwd))}")


def many_lines(count):
    return b"SHOW Food ;\n" * count


def stdout_closed(program, cwd, shim):
    # Nothing can be written: the run ends at the first attempt, quietly.
    status, _, err = run(program, cwd, many_lines(100000) + b"SAVE db ;\n", stdout=None,
                         preexec=lambda: os.close(1))
    quiet(status, err, 1)
    check(not os.path.exists(os.path.join(cwd, "db.txt")), "the run went on after output failed")


def stdout_full(program, cwd, shim):
    with open("/dev/full", "wb") as full:
        status, _, err = run(program, cwd, many_lines(100000) + b"SAVE db ;\n", stdout=full)
    quiet(status, err, 1)
    check(not os.path.exists(os.path.join(cwd, "db.txt")), "the run went on after output failed")


def broken_pipe(program, cwd, shim):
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


def million_statements(program, cwd, shim):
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
        quiet(status, err, 0)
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


CASES = {f.__name__: f for f in (stdin_closed, long_line, save_fails_part_way, stdout_closed,
                                 stdout_full, broken_pipe, million_statements, small_stack,
                                 line_beyond_memory, product_refused_before_traces,
                                 scripts_replaying_exponentially)}


def main():
    program, case = os.path.abspath(sys.argv[1]), sys.argv[2]
    shim = os.path.abspath(sys.argv[3]) if len(sys.argv) > 3 else ""
    with tempfile.TemporaryDirectory(prefix="dbms-fault-") as cwd:
        try:
            CASES[case](program, cwd, shim)
        except Failure as failure:
            print(f"{case}: {failure}")
            return 1
    print(f"{case}: passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
