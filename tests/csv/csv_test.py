#!/usr/bin/env python3
"""Tests of dbms-csv, the CSV companion, against the built programs.

Usage: csv_test.py DBMS_CSV DBMS FIXTURE_FOLDER [EXAMPLES_FOLDER] [--change-shim LIBRARY]
                   [--no-memory-run]

Each group below is a table of cases run in a fresh folder. The scripts that
import writes are also run through dbms itself: they must load without a
single message and come out of SAVE byte for byte as they went in.
--change-shim names the preloaded library that changes the CSV file between
the two passes of an import (tests/csv/change_between_passes_shim.cpp);
without it that case is skipped. Devices are made only in the tests' own
folders (with mknod, as root), never taken from /dev: a fault there would
replace what it names.
"""
import csv
import io
import os
import random
import resource
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import threading

ARGS = [a for a in sys.argv[1:] if a != "--no-memory-run"]
CHANGE_SHIM = None
if "--change-shim" in ARGS:
    at = ARGS.index("--change-shim")
    CHANGE_SHIM = os.path.abspath(ARGS[at + 1])
    del ARGS[at:at + 2]
CSV_TOOL, DBMS, FIXTURES = (os.path.abspath(a) for a in ARGS[0:3])
EXAMPLES = os.path.abspath(ARGS[3]) if len(ARGS) > 3 else None

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)


def run(args, cwd, stdin=b"", stdout=subprocess.PIPE, env=None, preexec=None):
    return subprocess.run([CSV_TOOL] + args, cwd=cwd, input=stdin, stdout=stdout,
                          stderr=subprocess.PIPE, timeout=120, env=env, preexec_fn=preexec)


def dbms(lines, cwd):
    given = "".join(line + "\n" for line in lines).encode()
    return subprocess.run([DBMS], cwd=cwd, input=given, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=120)


def write(folder, name, data):
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def read(folder, name):
    with open(os.path.join(folder, name), "rb") as f:
        return f.read()


# The folder every test's folders are made in, removed when the tests end
# however they end (main).
PARENT = None


def fresh():
    return tempfile.mkdtemp(prefix="dbms-csv-test-", dir=PARENT)


def loads_quietly(script, name, cwd):
    """OPEN of the script prints nothing but echoes and insertion traces, and
    SAVE writes the script back unchanged."""
    write(cwd, "loaded.txt", script)
    result = dbms(["OPEN loaded ;", "SAVE again ;"], cwd)
    text = result.stdout.decode(errors="replace")
    check(result.returncode == 0, f"{name}: dbms ends with {result.returncode} on the script")
    for word in ("rror", "Failure", "FAILURE", "Incorrect", "Too many", "Not a valid"):
        check(word not in text, f"{name}: dbms reports {word!r} on the script:\n{text[-600:]}")
    check(read(cwd, "again.txt") == script, f"{name}: SAVE does not write the script back")


# --- Import: CSV as RFC 4180 reads it, and the script it gives -------------

IMPORTS = [
    # name, file name, CSV bytes, extra arguments, the script expected
    ("embedded commas and quoted blanks", "t.csv",
     b'id,name\n1,"Smith, J"\n2," padded "\n',
     [], 'CREATE TABLE t ( id INTEGER , name VARCHAR(8) ) ;\n'
         'INSERT INTO t VALUES FROM ( 1 , "Smith, J" ) ;\n'
         'INSERT INTO t VALUES FROM ( 2 , " padded " ) ;\n'),
    ("CRLF, byte-order mark, no final line break", "t.csv",
     b'\xef\xbb\xbfa,b\r\n1,x\r\n2,yy', [],
     'CREATE TABLE t ( a INTEGER , b VARCHAR(2) ) ;\n'
     'INSERT INTO t VALUES FROM ( 1 , "x" ) ;\n'
     'INSERT INTO t VALUES FROM ( 2 , "yy" ) ;\n'),
    ("empty fields, quoted and not; blanks of unquoted fields kept", "t.csv",
     b'a,b,c\n,"", x \n', [],
     'CREATE TABLE t ( a VARCHAR(1) , b VARCHAR(1) , c VARCHAR(3) ) ;\n'
     'INSERT INTO t VALUES FROM ( "" , "" , " x " ) ;\n'),
    ("quoted line end of a record and an empty line between records", "t.csv",
     b'a\n"1"\n\n2\n', [],
     'CREATE TABLE t ( a INTEGER ) ;\n'
     'INSERT INTO t VALUES FROM ( 1 ) ;\n'
     'INSERT INTO t VALUES FROM ( 2 ) ;\n'),
    ("the 32-bit bounds of INTEGER", "t.csv",
     b'lo,hi,over,under,plus,zeros\n'
     b'-2147483648,2147483647,2147483648,-2147483649,+7,007\n', [],
     'CREATE TABLE t ( lo INTEGER , hi INTEGER , over VARCHAR(10) , under VARCHAR(11) , '
     'plus INTEGER , zeros INTEGER ) ;\n'
     'INSERT INTO t VALUES FROM ( -2147483648 , 2147483647 , "2147483648" , "-2147483649" , '
     '+7 , 007 ) ;\n'),
    ("what is not a decimal integer", "t.csv",
     b'a,b,c,d,e,f\n1.5,-,+-1, 5,0x1,1\n2,3,4,5,6,\n', [],
     'CREATE TABLE t ( a VARCHAR(3) , b VARCHAR(1) , c VARCHAR(3) , d VARCHAR(2) , '
     'e VARCHAR(3) , f VARCHAR(1) ) ;\n'
     'INSERT INTO t VALUES FROM ( "1.5" , "-" , "+-1" , " 5" , "0x1" , "1" ) ;\n'
     'INSERT INTO t VALUES FROM ( "2" , "3" , "4" , "5" , "6" , "" ) ;\n'),
    ("a header without rows", "t.csv", b'a,b\n', [],
     'CREATE TABLE t ( a VARCHAR(1) , b VARCHAR(1) ) ;\n'),
    ("semicolon delimiter, commas are data", "t.csv", b'a;b\n1,5;"x;y"\n',
     ["--delimiter", ";"],
     'CREATE TABLE t ( a VARCHAR(3) , b VARCHAR(3) ) ;\n'
     'INSERT INTO t VALUES FROM ( "1,5" , "x;y" ) ;\n'),
    ("tab delimiter, blanks are data", "t.csv", b'a\tb\n 1\tx y\n', ["-d", "tab"],
     'CREATE TABLE t ( a VARCHAR(2) , b VARCHAR(3) ) ;\n'
     'INSERT INTO t VALUES FROM ( " 1" , "x y" ) ;\n'),
    ("--names: the first row is data", "t.csv", b'1,x\n2,y\n', ["--names", "n, s"],
     'CREATE TABLE t ( n INTEGER , s VARCHAR(1) ) ;\n'
     'INSERT INTO t VALUES FROM ( 1 , "x" ) ;\n'
     'INSERT INTO t VALUES FROM ( 2 , "y" ) ;\n'),
    ("--names on an empty file", "t.csv", b'', ["--names", "a"],
     'CREATE TABLE t ( a VARCHAR(1) ) ;\n'),
    ("--table and a key of two attributes", "t.csv", b'a,b,c\n1,2,3\n',
     ["--table", "T2", "--key", "a,c"],
     'CREATE TABLE T2 ( a INTEGER , b INTEGER , c INTEGER ) PRIMARY KEY ( a , c ) ;\n'
     'INSERT INTO T2 VALUES FROM ( 1 , 2 , 3 ) ;\n'),
    ("the default name drops the last extension", "data.v2.csv", b'k\nv\n', ["--key", "k"],
     'CREATE TABLE data.v2 ( k VARCHAR(1) ) PRIMARY KEY ( k ) ;\n'
     'INSERT INTO data.v2 VALUES FROM ( "v" ) ;\n'),
    ("UTF-8 text and punctuation the language reads as tokens", "t.csv",
     'name,x\ncafé,";"\nna\u00efve,)\n'.encode(), [],
     'CREATE TABLE t ( name VARCHAR(6) , x VARCHAR(1) ) ;\n'
     'INSERT INTO t VALUES FROM ( "café" , ";" ) ;\n'
     'INSERT INTO t VALUES FROM ( "na\u00efve" , ")" ) ;\n'),
]


def types_said(file_name, script):
    """The note on standard error that names the types of a script's CREATE line."""
    create = script.splitlines()[0]
    columns = create[create.index("( ") + 2:create.index(" )")].split(" , ")
    return f"dbms-csv: {file_name}: types: {', '.join(columns)}\n".encode()


def test_imports():
    for name, file_name, data, args, expected in IMPORTS:
        work = fresh()
        write(work, file_name, data)
        result = run(["import", file_name] + args, work)
        check(result.returncode == 0 and result.stderr == types_said(file_name, expected),
              f"import {name}: status {result.returncode}, {result.stderr!r}")
        check(result.stdout == expected.encode(),
              f"import {name}: wrote\n{result.stdout.decode(errors='replace')}")
        if result.returncode == 0:
            loads_quietly(result.stdout, name, work)
        # -o gives the same bytes, and standard input ("-") too.
        result = run(["import", file_name, "-o", "out.txt"] + args, work)
        check(result.returncode == 0 and result.stdout == b"" and
              read(work, "out.txt") == expected.encode(), f"import {name}: -o differs")
        if "--table" not in args:
            args = args + ["--table", file_name.rsplit(".", 1)[0]]
        result = run(["import", "-"] + args, work, stdin=data)
        check(result.stdout == expected.encode(), f"import {name}: standard input differs")
        shutil.rmtree(work)


# --- Import refusals: message naming the place, status 1, nothing written ----

REFUSALS = [
    # name, CSV bytes, extra arguments, words the message must hold
    ("value with a double quote", b'a,b\n1,x\n2,"say ""hi"""\n', [],
     'row 3, column "b": the value holds a double quote'),
    ("value with a line break", b'a\n"one\ntwo"\n', [], 'row 2, column "a": the value holds a line break'),
    ("value with a carriage return", b'a\n"one\rtwo"\n', [], 'row 2, column "a": the value holds a line break'),
    ("value with a NUL byte", b'a,b\nx,y\x00z\n', [], 'row 2, column "b": the value holds a NUL byte'),
    ("name with a blank", b'a,first name\n1,x\n', [], 'row 1, column 2 "first name": the attribute name is not one token'),
    # Control characters are shown escaped: a message stays one line.
    ("name with a tab", b'a,b\tc\n1,x\n', [], 'column 2 "b\\tc": the attribute name is not one token'),
    ("name with a line break", b'a,"b\nc"\n1,x\n', [], 'column 2 "b\\nc": the attribute name is not one token'),
    ("empty name", b'a,,c\n1,2,3\n', [], 'row 1, column 2 "": the attribute name is empty'),
    ("lone semicolon as name", b'a,;\n1,2\n', [], 'column 2 ";": the attribute name is a lone'),
    ("lone parenthesis as name", b'(,b\n1,2\n', [], 'column 1 "(": the attribute name is a lone'),
    ("lone closing parenthesis as name", b'a,)\n1,2\n', [], 'column 2 ")": the attribute name is a lone'),
    ("lone comma as name", b'a,","\n1,2\n', [], 'column 2 ",": the attribute name is a lone'),
    ("name with a double quote", b'a,"b""c"\n1,2\n', [], 'column 2 "b"c": the attribute name holds a double quote'),
    ("duplicate names", b'a,b,a\n1,2,3\n', [], 'row 1, column 3 "a": the attribute name appears twice'),
    ("duplicate names given", b'1,2\n', ["--names", "x,x"], '--names, column 2 "x": the attribute name appears twice'),
    ("name given with a blank", b'1,2\n', ["--names", "x,y z"], '--names, column 2 "y z"'),
    ("row with fewer fields", b'a,b\n1,2\n3\n', [], 'row 3: 1 fields, but the header has 2'),
    # Empty lines hold no record: the row and the line differ; a record
    # that spans lines is named by the line it begins on.
    ("row after empty lines", b'a,b\n1,2\n\n\r\n3\n', [],
     'row 3 (line 5): 1 fields, but the header has 2'),
    ("value of a record that begins on a later line", b'a\n\n"x\ny"\n', [],
     'row 2 (line 3), column "a": the value holds a line break'),
    ("name with a blank, and the option past it", b'a,first name\n1,x\n', [],
     'the attribute name is not one token: it holds white space (--tidy-names makes a name of every header)'),
    ("duplicate names, and the option past them", b'a,a\n1,x\n', [],
     'the attribute name appears twice (--tidy-names'),
    ("value with a double quote, and the option past it", b'a\n"say ""hi"""\n', [],
     'the value holds a double quote, which a script cannot hold (--replace-quote CHAR writes CHAR in its place)'),
    ("--rename of another count", b'a,b\n1,2\n', ["--rename", "x"],
     '--rename gives 1 names, but the header has 2'),
    ("--rename with a blank", b'a,b\n1,2\n', ["--rename", "x,y z"],
     '--rename, column 2 "y z": the attribute name is not one token: it holds white space\n'),
    ("--key of a name --rename replaced", b'a,b\n1,2\n', ["--rename", "x,y", "--key", "a"],
     '--key names no attribute: a'),
    ("row with more fields", b'a,b\n1,2,3\n', [], 'row 2: 3 fields, but the header has 2'),
    ("quote inside an unquoted field", b'a\nx"y\n', [], 'row 2: not CSV as RFC 4180 reads it'),
    ("text after a closing quote", b'a\n"x"y\n', [], 'row 2: not CSV as RFC 4180 reads it'),
    ("quote left open at the end", b'a\n"x\n', [], 'not CSV as RFC 4180 reads it'),
    ("empty file", b'', [], 'the file holds no header row'),
    ("key that names no attribute", b'a,b\n1,2\n', ["--key", "c"], '--key names no attribute: c'),
    ("relation name with a blank", b'a\n1\n', ["--table", "my table"], '"my table" cannot be a relation name'),
]


def test_refusals():
    for name, data, args, words in REFUSALS:
        work = fresh()
        write(work, "t.csv", data)
        result = run(["import", "t.csv"] + args, work)
        err = result.stderr.decode(errors="replace")
        check(result.returncode == 1, f"refusal {name}: status {result.returncode}")
        check(result.stdout == b"", f"refusal {name}: wrote {result.stdout!r}")
        check(err.startswith("dbms-csv: t.csv: ") and words in err and err.count("\n") == 1,
              f"refusal {name}: message {err!r}")
        # -o leaves an earlier file as it was and no temporary file behind.
        write(work, "out.txt", b"earlier\n")
        run(["import", "t.csv", "-o", "out.txt"] + args, work)
        check(read(work, "out.txt") == b"earlier\n" and sorted(os.listdir(work)) == ["out.txt", "t.csv"],
              f"refusal {name}: -o changed the folder: {sorted(os.listdir(work))}")
        shutil.rmtree(work)
    # A file name that cannot be a relation name is refused unless --table gives one.
    work = fresh()
    write(work, "my data.csv", b'a\n1\n')
    result = run(["import", "my data.csv"], work)
    check(result.returncode == 1 and b"--table" in result.stderr and result.stdout == b"",
          f"file name with a blank: {result.stderr!r}")
    check(run(["import", "my data.csv", "--table", "d"], work).returncode == 0,
          "file name with a blank and --table")
    # The name of a sample relation is written, with a note: lookups find the sample.
    result = run(["import", "my data.csv", "--table", "Food"], work)
    check(result.returncode == 0 and result.stdout.startswith(b"CREATE TABLE Food (") and
          b"sample relation" in result.stderr, f"import as Food: {result.stderr!r}")
    result = run(["import", "missing.csv"], work)
    check(result.returncode == 1 and b"missing.csv: cannot read the file" in result.stderr,
          f"missing file: {result.stderr!r}")
    shutil.rmtree(work)


# --- Files shaped like the ones people bring ------------------------------

def fixture(name):
    return read(FIXTURES, name)


def export_rows(work, script, relation):
    exported = run(["export", script, relation], work)
    check(exported.returncode == 0, f"export {script} {relation}: {exported.stderr!r}")
    return rows(exported.stdout)


def test_real_shapes():
    """A header of names with blanks (a public data set), double quotes in
    values (titles), and a class list whose header a student renames and
    whose marks hold an empty cell: each refused as it stands, with the
    option that gets past it named, and imported with that option."""
    work = fresh()
    write(work, "airports.csv", fixture("airports.csv"))
    refused = run(["import", "airports.csv"], work)
    check(refused.returncode == 1 and refused.stderr ==
          b'dbms-csv: airports.csv: row 1, column 1 "Airport ID": the attribute name is not one '
          b'token: it holds white space (--tidy-names makes a name of every header)\n',
          f"airports: {refused.stderr!r}")
    tidy = run(["import", "airports.csv", "--tidy-names", "--key", "Airport_ID",
                "-o", "airports.txt"], work)
    err = tidy.stderr.decode()
    check(tidy.returncode == 0 and err.splitlines() == [
        'dbms-csv: airports.csv: --tidy-names: "Airport ID" -> Airport_ID, "Airport Name" -> '
        'Airport_Name, "IATA Code" -> IATA_Code',
        "dbms-csv: airports.csv: types: Airport_ID INTEGER, Airport_Name VARCHAR(24), "
        "City VARCHAR(16), Country VARCHAR(9), IATA_Code VARCHAR(3), Latitude VARCHAR(7), "
        "Longitude VARCHAR(8)"], f"airports --tidy-names: {err!r}")
    loads_quietly(read(work, "airports.txt"), "airports", work)
    original = rows(fixture("airports.csv"))
    check(export_rows(work, "airports", "airports") ==
          [[name.replace(" ", "_") for name in original[0]]] + original[1:],
          "airports: the export differs from the file")

    # Clashes get a number; empty names and lone punctuation a column's
    # name; the table name of a file name with a blank is tidied too.
    write(work, "my list.csv", b'a b,a_b,,;,a b\n1,2,3,4,5\n')
    tidy = run(["import", "my list.csv", "--tidy-names"], work)
    check(tidy.returncode == 0 and tidy.stdout.startswith(
        b"CREATE TABLE my_list ( a_b INTEGER , a_b_2 INTEGER , column_3 INTEGER , "
        b"column_4 INTEGER , a_b_3 INTEGER ) ;\n") and
          b'"my list" -> my_list, "a b" -> a_b, "a_b" -> a_b_2, "" -> column_3, ";" -> column_4, '
          b'"a b" -> a_b_3\n' in tidy.stderr, f"clashes: {tidy.stdout!r} {tidy.stderr!r}")

    write(work, "films.csv", fixture("films.csv"))
    refused = run(["import", "films.csv"], work)
    check(refused.returncode == 1 and b'row 3, column "title": the value holds a double quote'
          b", which a script cannot hold (--replace-quote CHAR writes CHAR in its place)\n"
          == refused.stderr[len(b"dbms-csv: films.csv: "):], f"films: {refused.stderr!r}")
    original = rows(fixture("films.csv"))
    for char in ("'", "\u2019"):
        replaced = run(["import", "films.csv", "--replace-quote", char, "-o", "films.txt"], work)
        check(replaced.returncode == 0, f"films --replace-quote {char}: {replaced.stderr!r}")
        loads_quietly(read(work, "films.txt"), f"films {char}", work)
        check(export_rows(work, "films", "films") ==
              [[field.replace('"', char) for field in row] for row in original],
              f"films --replace-quote {char}: the export differs")
        check(f"VARCHAR({len('a so-called ' + char + 'director' + chr(39) + 's cut' + char)})"
              .encode() in replaced.stderr or char != "'", f"films: {replaced.stderr!r}")

    # A class list: --names would take the header for a row; --rename
    # replaces its names. The empty mark keeps that column VARCHAR: said,
    # with the row, since the first ordering query on it would fail.
    write(work, "class_list.csv", fixture("class_list.csv"))
    renamed = run(["import", "class_list.csv", "--rename", "id, last, first, mark", "--key", "id",
                   "--table", "students", "-o", "students.txt"], work)
    err = renamed.stderr.decode()
    check(renamed.returncode == 0 and err.splitlines() == [
        "dbms-csv: class_list.csv: types: id INTEGER, last VARCHAR(9), first VARCHAR(3), "
        "mark VARCHAR(2)",
        'dbms-csv: class_list.csv: column "mark" is VARCHAR(2), not INTEGER, because row 4 '
        'holds "" (3 of its 4 values are integers)'], f"class list: {err!r}")
    script = read(work, "students.txt").decode()
    check(script.startswith("CREATE TABLE students ( id INTEGER , last VARCHAR(9) , "
                            "first VARCHAR(3) , mark VARCHAR(2) ) PRIMARY KEY ( id ) ;\n") and
          "Student" not in script and script.count("INSERT") == 4, script)
    loads_quietly(read(work, "students.txt"), "class list", work)
    shutil.rmtree(work)


# --- Where the result goes ---------------------------------------------------

# Header names with invisible format characters (the byte-order mark, zero-
# width spaces and joiners), as --tidy-names makes them: (header, names).
# A first name of only a mark after blanks became the mark itself, which the
# export's header then read back as empty.
BOM, ZWSP, ZWJ = "\ufeff", "\u200b", "\u200d"
INVISIBLE_NAMES = [
    ("\v\f" + BOM + ",b", ["column_1", "b"]),
    ("a," + ZWSP, ["a", "column_2"]),
    (BOM + BOM + ",b", ["column_1", "b"]),
    (ZWSP + "name" + BOM + ",b", ["name", "b"]),
    ("a " + ZWSP + " b," + ZWSP + " c", ["a_b", "c"]),
    ("a" + ZWJ + "b,c" + ZWSP + ZWSP + "d", ["a" + ZWJ + "b", "c" + ZWSP + ZWSP + "d"]),
    (ZWSP + ";" + ZWSP + ",x", ["column_1", "x"]),
]


def test_invisible_names():
    """--tidy-names never makes a name of, or begun or ended by, a format
    character; one that would be empty is the column's number. Without it a
    first name that begins with a byte-order mark is kept, and the export
    quotes it so that it reads back whole."""
    work = fresh()
    for header, names in INVISIBLE_NAMES:
        write(work, "n.csv", (header + "\n1,2\n").encode())
        tidy = run(["import", "n.csv", "--tidy-names", "-o", "n.txt"], work)
        check(tidy.returncode == 0, f"{header!r}: {tidy.stderr!r}")
        if tidy.returncode != 0:
            continue
        loads_quietly(read(work, "n.txt"), f"tidied {header!r}", work)
        exported = run(["export", "n", "n"], work)
        check(rows(exported.stdout) == [names, ["1", "2"]],
              f"{header!r} --tidy-names: exported as {exported.stdout!r}, not {names}")
    for header, first in ((BOM + BOM + ",b", BOM), (BOM + BOM + "x,b", BOM + "x")):
        write(work, "m.csv", (header + "\n1,2\n").encode())
        kept = run(["import", "m.csv", "-o", "m.txt"], work)
        check(kept.returncode == 0, f"{header!r}: {kept.stderr!r}")
        exported = run(["export", "m", "m"], work)
        check(exported.stdout.startswith(b'"') and rows(exported.stdout)[0] == [first, "b"],
              f"{header!r}: the first name is exported as {exported.stdout!r}")
    shutil.rmtree(work)


def test_output_targets():
    work = fresh()
    write(work, "t.csv", b"a\n1\n")
    script = b"CREATE TABLE t ( a INTEGER ) ;\nINSERT INTO t VALUES FROM ( 1 ) ;\n"
    # A FIFO is written in place, and stays a FIFO.
    fifo = os.path.join(work, "pipe")
    os.mkfifo(fifo)
    got = []
    reader = threading.Thread(target=lambda: got.append(open(fifo, "rb").read()))
    reader.start()
    result = run(["import", "t.csv", "-o", "pipe"], work)
    reader.join(timeout=60)
    check(result.returncode == 0 and got == [script] and stat.S_ISFIFO(os.lstat(fifo).st_mode),
          f"-o FIFO: {result.returncode} {result.stderr!r} {got!r}")
    # So is a character device: one made here, never the system's own.
    if os.geteuid() == 0:
        null = os.path.join(work, "null")
        os.mknod(null, 0o666 | stat.S_IFCHR, os.makedev(1, 3))
        result = run(["import", "t.csv", "-o", "null"], work)
        check(result.returncode == 0 and stat.S_ISCHR(os.lstat(null).st_mode),
              f"-o device: {result.returncode} {result.stderr!r}")
        os.unlink(null)
    # A link to standard output (a pipe here): the pipe gets the script.
    os.symlink("/proc/self/fd/1", os.path.join(work, "stdout"))
    result = run(["import", "t.csv", "-o", "stdout"], work)
    check(result.returncode == 0 and result.stdout == script,
          f"-o standard output through a link: {result.stdout!r} {result.stderr!r}")
    # A file keeps its mode; a new one gets the mode a plain create gives.
    write(work, "kept.txt", b"old\n")
    os.chmod(os.path.join(work, "kept.txt"), 0o640)
    run(["import", "t.csv", "-o", "kept.txt"], work)
    check(read(work, "kept.txt") == script and
          os.stat(os.path.join(work, "kept.txt")).st_mode & 0o7777 == 0o640,
          f"-o kept its mode: {oct(os.stat(os.path.join(work, 'kept.txt')).st_mode)}")
    mask = os.umask(0o022)
    os.umask(mask)
    run(["import", "t.csv", "-o", "new.txt"], work)
    check(os.stat(os.path.join(work, "new.txt")).st_mode & 0o777 == 0o666 & ~mask,
          f"-o new file: {oct(os.stat(os.path.join(work, 'new.txt')).st_mode)}")
    # Refused, with the reason, before any work: a folder, and the file read
    # (by its name, a link or a second name of it).
    os.mkdir(os.path.join(work, "folder"))
    os.symlink("t.csv", os.path.join(work, "link.csv"))
    os.link(os.path.join(work, "t.csv"), os.path.join(work, "hard.csv"))
    for target, words in (("folder", b"dbms-csv: could not write folder: Is a directory\n"),
                          ("t.csv", b"dbms-csv: -o names a file that is read, which writing "
                                    b"would destroy: t.csv\n"),
                          ("link.csv", b"would destroy: link.csv\n"),
                          ("hard.csv", b"would destroy: hard.csv\n")):
        result = run(["import", "t.csv", "-o", target], work)
        check(result.returncode == 1 and result.stdout == b"" and result.stderr.endswith(words)
              and result.stderr.count(b"\n") == 1, f"-o {target}: {result.stderr!r}")
    check(read(work, "t.csv") == b"a\n1\n", "the CSV file was changed")
    write(work, "db.txt", b"CREATE TABLE d ( x INTEGER ) ;\n")
    result = run(["export", "db", "d", "-o", "db.txt"], work)
    check(result.returncode == 1 and b"would destroy: db.txt" in result.stderr and
          read(work, "db.txt") == b"CREATE TABLE d ( x INTEGER ) ;\n",
          f"export -o its script: {result.stderr!r}")
    # A full standard output: one line, in this program's words.
    with open("/dev/full", "wb") as full:
        for args in (["import", "t.csv"], ["export", "db", "d"]):
            result = run(args, work, stdout=full)
            check(result.returncode == 1 and result.stderr.endswith(
                  b"\ndbms-csv: could not write standard output: No space left on device\n"
                  if args[0] == "import" else
                  b"dbms-csv: could not write standard output: No space left on device\n") and
                  b"dbms:" not in result.stderr and result.stderr.count(b"could not") == 1,
                  f"{args[0]} onto a full standard output: {result.stderr!r}")
    # A full TMPDIR while standard input is spooled (a file size limit
    # stands in for the full disk).
    def small_files():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (1000, resource.RLIM_INFINITY))
    result = run(["import", "-", "--table", "t"], work, stdin=b"a\n" + b"12345\n" * 1000,
                 preexec=small_files)
    check(result.returncode == 1 and result.stderr ==
          b"dbms-csv: standard input: the temporary copy of the input (in TMPDIR, else /tmp) "
          b"could not be written: File too large\n", f"spool on a full disk: {result.stderr!r}")
    # A blank delimiter, by itself or by name.
    write(work, "blank.csv", b"a b\n1 x\n")
    for given in (" ", "space"):
        result = run(["import", "blank.csv", "-d", given], work)
        check(result.returncode == 0 and result.stdout.startswith(
            b"CREATE TABLE blank ( a INTEGER , b VARCHAR(1) ) ;"), f"-d {given!r}: {result.stderr!r}")
    shutil.rmtree(work)


def test_changed_between_passes():
    """A file saved over between the two passes (a longer value, a row more,
    a row fewer) is refused, and nothing is written."""
    if CHANGE_SHIM is None:
        return
    for name, changed, words in (
            ("longer value", "a,b\n1,xx\n2,this value is far longer\n", "row 3: the file changed"),
            ("a row more", "a,b\n1,xx\n2,yy\n3,zz\n", "row 4: the file changed"),
            ("a row fewer", "a,b\n1,xx\n", "row 3: the file changed"),
            ("text in a number column", "a,b\n1,xx\nz,yy\n", "row 3: the file changed")):
        work = fresh()
        write(work, "t.csv", b"a,b\n1,xx\n2,yy\n")
        env = dict(os.environ, LD_PRELOAD=CHANGE_SHIM, DBMS_CHANGE_FILE=os.path.join(work, "t.csv"),
                   DBMS_CHANGE_TEXT=changed)
        result = run(["import", "t.csv", "-o", "out.txt"], work, env=env)
        check(result.returncode == 1 and words.encode() in result.stderr and
              sorted(os.listdir(work)) == ["t.csv"], f"changed file, {name}: {result.stderr!r}")
        shutil.rmtree(work)


# --- Usage ------------------------------------------------------------------

USAGE = [
    ([], "A subcommand is required"),
    (["import"], "FILE is required"),
    (["export", "db"], "RELATION is required"),
    (["import", "t.csv", "--bogus"], "--bogus"),
    (["import", "t.csv", "--delimiter", "ab"], "delimiter"),
    (["import", "t.csv", "--delimiter", '"'], '"\"" is no delimiter'),
    (["import", "t.csv", "--delimiter", ''], '"" is no delimiter: give one character'),
    (["import", "t.csv", "--names", "a", "--rename", "b"], "excludes"),
    (["import", "t.csv", "--replace-quote", "ab"], "--replace-quote takes one character"),
    (["import", "t.csv", "--replace-quote", '"'], "--replace-quote takes one character"),
    (["frobnicate"], "subcommand"),
]


def test_usage():
    work = fresh()
    write(work, "t.csv", b"a\n1\n")
    for args, words in USAGE:
        result = run(args, work)
        err = result.stderr.decode()
        check(result.returncode == 2 and result.stdout == b"" and err.count("\n") == 1 and
              words in err and "--help" in err, f"usage {args}: {result.returncode} {err!r}")
    for args in (["--help"], ["import", "--help"], ["export", "--help"]):
        result = run(args, work)
        check(result.returncode == 0 and b"Usage" in result.stdout, f"{args}: {result.stdout!r}")
    result = run(["--version"], work)
    check(result.returncode == 0 and result.stdout.startswith(b"dbms-csv "), f"--version: {result.stdout!r}")
    shutil.rmtree(work)


# --- Export -----------------------------------------------------------------

SCRIPT = (
    'CREATE TABLE t ( id INTEGER , name VARCHAR(20) , note VARCHAR(20) ) ;\n'
    'INSERT INTO t VALUES FROM ( 1 , "a,b" , "x" ) ;\n'
    'INSERT INTO t VALUES FROM ( 2 , "say"hi" , "" ) ;\n'
    'INSERT INTO t VALUES FROM ( 3 , "plain" , "y" ) ;\n'
    'SHOW t ;\n'
    'u <- project ( note ) t ;\n'
    'CREATE TABLE empty ( ) ;\n'
)

EXPORTS = [
    # name, arguments after the script, the CSV expected
    ("relation, quoting where RFC 4180 needs it", ["t"],
     'id,name,note\n1,"a,b",x\n2,"say""hi",\n3,plain,y\n'),
    ("one column: an empty field is quoted", ["u"], 'note\nx\n""\ny\n'),
    ("expression", ['select ( id > "1" ) t'], 'id,name,note\n2,"say""hi",\n3,plain,y\n'),
    ("expression with a product", ["project ( id ) ( u * t )"], 'id\n' + '1\n2\n3\n' * 3),
    ("semicolon delimiter and CRLF", ["t", "-d", ";", "--crlf"],
     'id;name;note\r\n1;a,b;x\r\n2;"say""hi";\r\n3;plain;y\r\n'),
    ("a sample relation of every run", ["project ( Lunch ) Food"],
     "Lunch\nTurkey Sandwich\nCaesar Salad\nPizza\n"),
]

EXPORT_ERRORS = [
    # name, script, arguments, words of the message
    ("name of no relation", SCRIPT, ["nothing"], "db.txt: no relation is named nothing"),
    ("expression that is not recognised", SCRIPT, ["t t"],
     "db.txt: the expression yields the empty relation without attributes: t t"),
    ("projection on no attribute of the relation", SCRIPT, ["project ( Name ) Food"],
     "yields the empty relation without attributes: project ( Name ) Food"),
    ("relation without attributes", SCRIPT, ["empty"], "the relation has no attributes: empty"),
    ("union of relations that do not match", SCRIPT, ["t + u"],
     "the expression failed: t + u\nFailure to union"),
    ("ordering on a text attribute", SCRIPT, ['select ( name > "3" ) t'],
     'the expression failed: select ( name > "3" ) t\nAttribute type is not an INTEGER.'),
    ("comparison with a number that is none", SCRIPT, ['select ( id > "x" ) t'],
     'the expression failed: select ( id > "x" ) t\nFailure to compare: "x"'),
    ("fatal error in the expression", SCRIPT, ["project id t"],
     "the expression failed: project id t\nProjection syntax incorrect."),
    ("fatal line of the script", SCRIPT + 'INSERT INTO t VALUES FROM ( "4" , "x" , "y" ) ;\nCREATE TABLE z ( a INTEGER ) ;\n',
     ["t"], 'db.txt, line 8: the replay ends at this line: INSERT INTO t VALUES FROM ( "4" , "x" , "y" ) ;\n'
            'Incorrect type matching. Tried to insert string.\n'),
    ("line that is no command", SCRIPT + "hello ;\n", ["t"],
     "the replay ends at this line: hello ;\nNot a valid command or query.\n"),
    ("fatal line of a script it opens", "OPEN inner ;\n", ["t"],
     "the replay ends at this line: bad line ;\nNot a valid command or query."),
    ("EXIT line", SCRIPT + "EXIT ;\n", ["t"], "db.txt, line 8: the replay ends at an EXIT line: EXIT ;"),
    ("script it opens cannot be read", "OPEN rows_missing ;\n" + SCRIPT, ["t"],
     "db.txt, line 1: Failure to open: could not read rows_missing.txt.\n"),
]


def test_exports():
    for name, args, expected in EXPORTS:
        work = fresh()
        write(work, "db.txt", SCRIPT.encode())
        result = run(["export", "db"] + args, work)
        check(result.returncode == 0 and result.stderr == b"",
              f"export {name}: status {result.returncode}, {result.stderr!r}")
        check(result.stdout == expected.encode(), f"export {name}: wrote {result.stdout!r}")
        out = run(["export", "db.txt", "-o", "r.csv"] + args, work)
        check(out.returncode == 0 and out.stdout == b"" and read(work, "r.csv") == result.stdout,
              f"export {name}: -o or the name db.txt differs")
        shutil.rmtree(work)
    for name, script, args, words in EXPORT_ERRORS:
        work = fresh()
        write(work, "db.txt", script.encode())
        write(work, "inner.txt", (SCRIPT + "bad line ;\n").encode())
        write(work, "r.csv", b"earlier\n")
        result = run(["export", "db"] + args + ["-o", "r.csv"], work)
        err = result.stderr.decode(errors="replace")
        check(result.returncode == 1 and result.stdout == b"" and err.startswith("dbms-csv: ") and
              words in err, f"export error {name}: status {result.returncode}, {err!r}")
        check("Passing" not in err, f"export error {name}: the echo is in the message: {err!r}")
        check(read(work, "r.csv") == b"earlier\n" and len(os.listdir(work)) == 3,
              f"export error {name}: -o changed the folder")
        shutil.rmtree(work)
    # SAVE lines of the script (kept when indented) write no file during an export.
    work = fresh()
    write(work, "db.txt", ("  SAVE side ;\n" + SCRIPT + "\tSAVE other ;\nSAVE ;\n").encode())
    result = run(["export", "db", "u"], work)
    check(result.returncode == 0 and result.stdout == b'note\nx\n""\ny\n' and
          sorted(os.listdir(work)) == ["db.txt"], f"export of a script that saves: {sorted(os.listdir(work))}")
    shutil.rmtree(work)
    # A lone name is looked up as a token, blanks around it aside.
    work = fresh()
    write(work, "db.txt", SCRIPT.encode())
    result = run(["export", "db", " u "], work)
    check(result.returncode == 0 and result.stdout == b'note\nx\n""\ny\n', f"export ' u ': {result.stderr!r}")
    shutil.rmtree(work)
    # A script name that OPEN cannot take as one token is refused: with white
    # space OPEN would replay the script of its first word (here my.txt).
    work = fresh()
    write(work, "my db.txt", SCRIPT.encode())
    write(work, "my.txt", SCRIPT.replace('"plain"', '"other"').encode())
    write(work, ".txt", SCRIPT.encode())
    for given, file in (("my db", "my db.txt"), ("my db.txt", "my db.txt"), (".txt", ".txt")):
        result = run(["export", given, "t"], work)
        check(result.returncode == 1 and result.stdout == b"" and
              f"{file}: a script name is one token, not empty".encode() in result.stderr,
              f"export of {given!r}: status {result.returncode}, {result.stdout!r}, {result.stderr!r}")
    shutil.rmtree(work)
    work = fresh()
    result = run(["export", "nowhere", "t"], work)
    check(result.returncode == 1 and b"nowhere.txt: cannot read the file" in result.stderr,
          f"export of a missing script: {result.stderr!r}")
    shutil.rmtree(work)


# --- Round trips ------------------------------------------------------------

ROUND_TRIP_CSV = (
    b'\xef\xbb\xbfcode,title,credits,room\r\n'
    b'101,"Databases, an introduction",4,\r\n'
    b'102,Logic,3,"B 12"\r\n'
    b'103, Algebra ,-2,"C,3"\r\n'
)


def rows(data):
    return list(csv.reader(io.StringIO(data.decode("utf-8-sig"), newline="")))


def test_round_trips():
    work = fresh()
    write(work, "courses.csv", ROUND_TRIP_CSV)
    imported = run(["import", "courses.csv", "--key", "code", "-o", "courses.txt"], work)
    check(imported.returncode == 0, f"round trip import: {imported.stderr!r}")
    script = read(work, "courses.txt")
    loads_quietly(script, "round trip", work)
    # OPEN and SHOW show every value, blanks kept.
    shown = dbms(["OPEN courses ;", "SHOW courses ;"], work).stdout.decode()
    for value in ("Databases, an introduction", " Algebra ", "B 12", "C,3", "-2", "103"):
        check(f"\n{value}\n" in shown, f"round trip: SHOW does not show {value!r}")
    # Export gives the CSV back, modulo quoting, line ends and the mark.
    exported = run(["export", "courses", "courses"], work)
    check(rows(exported.stdout) == rows(ROUND_TRIP_CSV),
          f"round trip: export gives {exported.stdout!r}")
    # And importing that again gives the same script.
    write(work, "again.csv", exported.stdout)
    again = run(["import", "again.csv", "--table", "courses", "--key", "code"], work)
    check(again.stdout == script, "round trip: the second import differs from the first")
    shutil.rmtree(work)


def test_generated_round_trips():
    """Seeded tables of awkward text: every one the language can hold comes
    back from import and export as it went in, and dbms loads it quietly."""
    rng = random.Random(4180)
    pieces = ["a", "Z", " ", ",", ";", "(", ")", "\t", "-", "+", "1", "0", "é", "<-", "*"]
    work = fresh()
    for case in range(60):
        names = [f"c{j}" for j in range(rng.randrange(1, 4))]
        table = [["".join(rng.choice(pieces) for _ in range(rng.randrange(0, 6))) for _ in names]
                 for _ in range(rng.randrange(0, 5))]
        text = io.StringIO()
        csv.writer(text, lineterminator=rng.choice(["\n", "\r\n"])).writerows([names] + table)
        write(work, "g.csv", text.getvalue().encode())
        imported = run(["import", "g.csv", "-o", "g.txt"], work)
        check(imported.returncode == 0, f"generated {case}: import of {table}: {imported.stderr!r}")
        if imported.returncode != 0:
            continue
        loads_quietly(read(work, "g.txt"), f"generated {case}", work)
        exported = run(["export", "g", "g"], work)
        check(rows(exported.stdout) == [names] + table,
              f"generated {case}: {table} comes back as {rows(exported.stdout)}")
    shutil.rmtree(work)


def relations_of(script):
    names = []
    for line in script.decode(errors="replace").splitlines():
        words = line.split()
        if words[:2] == ["CREATE", "TABLE"] and len(words) > 3 and words[3] == "(" and words[4] != ")":
            if words[2] not in names:
                names.append(words[2])
    return names


def test_example_databases():
    """Every relation of every example database goes out and in again: the
    second export equals the first, and a second import the first script."""
    scripts = [os.path.join(FIXTURES, f) for f in sorted(os.listdir(FIXTURES)) if f.endswith(".txt")]
    if EXAMPLES and os.path.isdir(EXAMPLES):
        scripts += [os.path.join(EXAMPLES, f) for f in sorted(os.listdir(EXAMPLES)) if f.endswith(".txt")]
    for path in scripts:
        work = fresh()
        shutil.copy(path, os.path.join(work, "db.txt"))
        label = os.path.basename(path)
        names = relations_of(read(work, "db.txt"))
        check(names, f"{label}: no relation found")
        for name in names:
            first = run(["export", "db", name, "-o", "first.csv"], work)
            check(first.returncode == 0, f"{label} {name}: export: {first.stderr!r}")
            imported = run(["import", "first.csv", "--table", name, "-o", "r.txt"], work)
            check(imported.returncode == 0, f"{label} {name}: import: {imported.stderr!r}")
            if first.returncode != 0 or imported.returncode != 0:
                continue
            second = run(["export", "r", name, "-o", "second.csv"], work)
            check(second.returncode == 0 and read(work, "first.csv") == read(work, "second.csv"),
                  f"{label} {name}: the export of the imported script differs")
            again = run(["import", "second.csv", "--table", name], work)
            check(again.stdout == read(work, "r.txt"), f"{label} {name}: the second import differs")
        shutil.rmtree(work)


def test_memory():
    """Under an address-space limit, memory that runs out in the replay is
    reported with the script line, and nothing is exported."""
    work = fresh()
    rows = "".join(f"INSERT INTO big VALUES FROM ( {i} ) ;\n" for i in range(20000))
    write(work, "big.txt", ("CREATE TABLE big ( a INTEGER ) ;\n" + rows + "p <- big * big ;\n").encode())
    result = subprocess.run(["prlimit", f"--as={1 << 30}", CSV_TOOL, "export", "big", "Food"],
                            cwd=work, capture_output=True, timeout=120)
    check(result.returncode == 1 and result.stdout == b"" and result.stderr ==
          b"dbms-csv: big.txt, line 20002: the replay ends at this line: p <- big * big ;\n"
          b"Failure to evaluate: not enough memory.\n",
          f"export out of memory: status {result.returncode}, {result.stderr!r}")
    result = subprocess.run(["prlimit", f"--as={1 << 30}", CSV_TOOL, "export", "big", "big * big"],
                            cwd=work, capture_output=True, timeout=120)
    check(result.returncode == 1 and result.stdout == b"" and
          b"Failure to evaluate: not enough memory." in result.stderr,
          f"export of an expression out of memory: status {result.returncode}, {result.stderr!r}")
    shutil.rmtree(work)


def main():
    tests = [test_imports, test_refusals, test_real_shapes, test_invisible_names,
             test_output_targets,
             test_changed_between_passes, test_usage, test_exports, test_round_trips,
             test_generated_round_trips, test_example_databases]
    if "--no-memory-run" not in sys.argv:
        tests.append(test_memory)
    global PARENT
    with tempfile.TemporaryDirectory(prefix="dbms-csv-tests-") as parent:
        PARENT = parent
        for test in tests:
            test()
    if failures:
        print(f"{len(failures)} checks failed")
        return 1
    print("all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
