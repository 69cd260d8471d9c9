#!/usr/bin/env python3
"""The shell that teaches: what a person at a terminal gets beyond the language.

Usage: teaching_test.py PROGRAM (--line-editing | --plain)
       teaching_test.py OLD_PROGRAM --write-expected

At a terminal (standard input and output both a pseudo-terminal):
- after a statement's own output, its notes, each with a caret under its
  token, in colour unless NO_COLOR is set; `.notes off` silences them;
- the shell's commands: .help, .tables, .mode, .traces, .notes, .explain,
  .export, .quit, and a word beginning with "." that is none of them;
- settings kept in ~/.dbmsrc (or DBMS_RC) and read at the next start;
- a line break before the prompt when the last output did not end one;
- Tab completes the dot commands and their words;
- none of it enters the command log, SAVE's script or the recovery file.

With standard input piped, or with standard output redirected, the program
prints what it printed before any of this existed, byte for byte: the same
input (every mistake the notes are about, every dot command) is run both ways
and compared with expected/piped.txt and expected/redirected.txt, written by
the program as it was before (--write-expected, given that program, writes
them anew).
"""
import fcntl
import os
import re
import struct
import subprocess
import sys
import tempfile
import termios

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tty_test import (PROMPT, TAB, Folders, Session, check, end_with_ctrl_d,  # noqa: E402
                      plain_environment, run_tests)

HERE = os.path.dirname(os.path.abspath(__file__))
EXPECTED = os.path.join(HERE, "expected")
COLOUR_CARET = b"\x1b[33m^\x1b[0m"


def statement(s, line):
    """What a typed statement printed before the next prompt, as plain text."""
    out = s.statement(line)[:-len(PROMPT)]
    return out.decode(errors="replace").replace("\r\n", "\n")


def resize(s, columns, editing):
    """Gives the window `columns` columns; the line editor draws its prompt again."""
    fcntl.ioctl(s.master, termios.TIOCSWINSZ, struct.pack("HHHH", 24, columns, 0, 0))
    if editing:
        s.read_until(PROMPT)


def teaching_test(needs_editing=False):
    def wrap(test):
        def run(program, editing):
            if needs_editing and not editing:
                return "skipped (built without line editing)"
            with Folders(program) as folders:
                test(folders, editing)
            return None
        run.__name__ = test.__name__
        return run
    return wrap


# (statement, what its notes must say, what they must not say). One session
# runs them in order, so a case may rely on the ones before it.
NOTE_CASES = [
    ('CREATE TABLE t ( id INTEGER , name VARCHAR(10) ) PRIMARY KEY ( id ) ;', [], ["note:"]),
    ('INSERT INTO t VALUES FROM ( 1 , "Ada" ) ;', [], ["note:"]),
    ('x <- select ( Lunch == Pizza ) Food ;',
     ['note: `Pizza` names no attribute and is not quoted, so it is compared as the empty '
      'text; write "Pizza"'], []),
    ('x1 <- select ( Lunch = "Pizza" ) Food ;',
     ['note: `=` is none of == != >= <= > <, so select keeps every tuple; '
      'write select ( Lunch == "Pizza" )'], []),
    # A corrected query under the same name: the older relation is the one found.
    ('x <- select ( Lunch == "Pizza" ) Food ;',
     ["note: a relation named x already exists; SHOW x finds the older one: CLOSE x first"], []),
    ('x2 <- select ( Lunch == "pizza" ) Food ;',
     ['note: no tuple holds "pizza" in `Lunch`; "Pizza" is there: texts compare with their '
      'letter case'], []),
    ('x3 <- select ( Lunch == Lunch ) ( Food * Food ) ;',
     ["note: `Lunch == Lunch` compares `Lunch` with itself: the operand has 2 attributes "
      "named `Lunch`"], []),
    # An operand that names nothing: the condition on the empty relation is
    # not judged, and no quotes are suggested for 4.
    ('x4 <- select ( year == 4 ) ( studnet + Food ) ;',
     ["note: `select` works on the empty relation an operand gave (see the note on `studnet`)",
      "note: `studnet` names no relation (FAILURE TO FIND)"], ['write "4"']),
    ('SHOW studnet ;', ["note: `studnet` names no relation, so the result is the empty relation"],
     []),
    ('SHOW Fod ;', ["did you mean Food?"], []),
    ('SHOW Food;', ["note: `Food;` holds the `;`: statements end with a blank and `;`; type .help"],
     []),
    ('SHOW Food', ["note: statements end with a blank and `;`; type .help"], []),
    ('help', ["note: `help` is no statement: type .help for help, and EXIT ; or .quit to end "
              "the session"], []),
    ('exit', ["note: `exit` is no statement"], []),
    ('quit ;', ["Not a valid command or query.", "note: `quit` is no statement"], []),
    ('HELP ;', ["note: `HELP` is no statement"], []),
    ('show Food ;', ["note: `show` is no command: command words are in capitals, SHOW"], []),
    ('INSERT INTO t VALUES FROM ( "2" , "Bo" ) ;',
     ['note: `"2"` is quoted, but `id` is an INTEGER attribute: write 2 without quotes'], []),
    ('INSERT INTO t VALUES FROM ( 3 , Cy ) ;',
     ['note: `Cy` is not quoted, but `name` is a VARCHAR(10) attribute: write "Cy"'], []),
    ('UPDATE t SET ( id = "9" ) ;',
     ['note: `"9"` is quoted, but `id` is an INTEGER attribute: write 9 without quotes'], []),
    ('UPDATE t name = "B" ;',
     ["note: UPDATE reads SET ( attribute = value , ... ) after the relation's name, as in "
      "SET ( name = \"text\" )"], []),
    ('DELETE FROM t WHERE ( id = "1" ) ;',
     ['note: `=` is none of == != >= <= > <, so the statement is refused; '
      'write WHERE ( id == "1" )'], []),
    ('CLOSE Fod ;', ["note: `Fod` names no relation, so nothing is closed; did you mean Food?"],
     []),
    ('INSERT INTO Fod VALUES FROM ( "Eggs" ) ;',
     ["note: `Fod` names no relation, so nothing is inserted"], []),
    ('x5 <- SELECT ( Lunch == "Pizza" ) Food ;',
     ["note: `SELECT` names no relation; form words are in lower case: select"], []),
    ('x6 <- Food + Food * MoarFood ;',
     ["note: `* MoarFood` is not read: nothing after a complete form is; "
      "write `Food + ( Food * MoarFood )`"], []),
    ('x7<- Food + Food ;', ["note: `x7<-` is one token: `<-` stands apart"], []),
    # Every name taken, what happened to it, and advice that works for all.
    ('OPEN again ;', ["note: the script made relations of names taken already",
                      "or close every one of them and OPEN it again: CLOSE t ;\n",
                      "note: t: the script made another `t`, which lookups never find\n"],
     ["CLOSE a name"]),
]


@teaching_test()
def test_notes_after_statements(f, editing):
    f.write("again.txt", "CREATE TABLE t ( id INTEGER ) ;\n")
    s, _ = f.session(NO_COLOR="1")
    for line, wanted, unwanted in NOTE_CASES:
        out = statement(s, line)
        for text in wanted:
            check(text in out, f"{line!r} printed no {text!r}:\n{out}")
        for text in unwanted:
            check(text not in out, f"{line!r} printed {text!r}:\n{out}")
    # The notes come after the statement's own output: the statement, then a
    # caret under the token, then the note.
    out = statement(s, "SHOW Fod ;")
    check(out.endswith("--------------------------\nTEMP\n--------------------------\n"
                       "  SHOW Fod ;\n       ^\n  note: `Fod` names no relation, so the result is "
                       "the empty relation; did you mean Food?\n"), out)
    # None of it reaches what SAVE writes or the recovery file.
    statement(s, "SAVE db ;")
    saved = f.read("db.txt")
    check("note" not in saved and saved.startswith("CREATE TABLE t ( id INTEGER , name"), saved)
    recovery = f.recovery_files()
    check(len(recovery) == 1 and open(recovery[0]).read() == saved, "the recovery file differs")
    end_with_ctrl_d(s)


STUDENTS = """CREATE TABLE student ( sid INTEGER , name VARCHAR(10) , year INTEGER ) ;
INSERT INTO student VALUES FROM ( 1 , "Ada" , 4 ) ;
INSERT INTO student VALUES FROM ( 2 , "Bo" , 3 ) ;
"""


@teaching_test()
def test_the_loop_of_a_class(f, editing):
    """A wrong query, its note, the note's advice followed, SAVE; a new run
    opens the script and finds the fixed relation, not the wrong one."""
    f.write("students.txt", STUDENTS)
    s, _ = f.session(NO_COLOR="1")
    statement(s, "OPEN students ;")
    out = statement(s, "seniors <- select ( year == 4 ) student ;")
    check('note: `4` names no attribute and is not quoted, so it is compared as the empty '
          'text; write "4"' in out, out)
    out = statement(s, 'seniors <- select ( year == "4" ) student ;')
    check("SHOW seniors finds the older one: CLOSE seniors first" in out, out)
    statement(s, "CLOSE seniors ;")
    out = statement(s, 'seniors <- select ( year == "4" ) student ;')
    check("note" not in out, out)
    statement(s, "SAVE mine ;")
    end_with_ctrl_d(s)
    s, _ = f.session(NO_COLOR="1")
    out = statement(s, "OPEN mine ;")
    check("note" not in out, out)
    out = statement(s, "SHOW seniors ;")
    check("Ada" in out and "Bo" not in out, out)
    end_with_ctrl_d(s)


@teaching_test()
def test_new_session(f, editing):
    """.new: the sample relations only and an empty log, at once when nothing
    typed since the last SAVE would be lost, else after a yes."""
    f.write("again.txt", "CREATE TABLE t ( id INTEGER ) ;\nINSERT INTO t VALUES FROM ( 1 ) ;\n")
    s, _ = f.session(NO_COLOR="1")
    statement(s, "OPEN again ;")
    out = statement(s, "OPEN again ;")
    check(".new (a new session with the sample relations only)" in out, out)
    # Lines an OPEN replayed are in their script already: nothing to ask.
    out = statement(s, ".new")
    check(out == ".new\nA new session: the sample relations Food and MoarFood only, and "
                 "nothing typed before.\n", out)
    out = statement(s, "OPEN again ;")
    check("note" not in out, out)
    out = statement(s, ".tables")
    check(out.endswith("t (id INTEGER): 1 tuple\n"), out)

    statement(s, "x <- Food + Food ;")
    statement(s, "CLOSE t ;")
    for answer, kept in (("n", True), ("", True), ("Yes", False)):
        s.send(b".new\r")
        asked = s.read_until(b"(y/n) ").decode(errors="replace")
        check(asked.endswith("2 lines typed since the last SAVE are not saved; drop them? (y/n) "),
              asked)
        out = statement(s, answer)
        said = ("Nothing changed: SAVE name ; keeps the work, and .new then starts afresh."
                if kept else "A new session: the sample relations Food and MoarFood only")
        check(said in out, f"{answer!r}: {out}")
        recovery = f.recovery_files()
        check(len(recovery) == 1, recovery)
        statement(s, ".notes off")  # before the next prompt the file has reached the disk
        with open(recovery[0]) as r:
            check((r.read() != "") == kept, f"the recovery file after {answer!r}")
    out = statement(s, ".tables")
    check("x (" not in out and "t (" not in out and "Food (" in out, out)

    # After a SAVE nothing is lost; a word after .new is refused.
    statement(s, "y <- Food + Food ;")
    statement(s, "SAVE kept ;")
    check("A new session" in statement(s, ".new"), "after SAVE")
    check(statement(s, ".new now") == ".new now\nUsage: .new\n", "a word after .new")
    end_with_ctrl_d(s)


@teaching_test()
def test_notes_are_bounded(f, editing):
    """A statement that deserves hundreds of notes, on a relation of hundreds
    of attributes, gets its first ten, each short, and how many more."""
    f.write("wide.txt", "CREATE TABLE w ( " + " , ".join(f"a{i} INTEGER" for i in range(200))
            + " ) ;\n")
    s, _ = f.session(NO_COLOR="1")
    statement(s, "OPEN wide ;")
    line = "x <- project ( " + " , ".join(f"z{i}" for i in range(300)) + " ) w ;"
    out = statement(s, line)
    notes = [n for n in out.split("\n") if n.startswith("  note: ")]
    check(len(notes) == 11 and notes[-1] == "  note: 90 or more further notes are left out",
          out[-3000:])
    check(notes[0].startswith("  note: `z0` names no attribute of (a0, a1, a2, a3, a4, a5, a6, a7, "
                              "a8, a9, a10, a11, ... 200 in all): dropped from the projection"),
          notes[0])
    # The statement is not printed whole above the notes: each gets the
    # stretch of it around its token.
    check(all(len(shown) < 400 for shown in out.split("\n")[1:]), out[-3000:])
    check("\n  x <- project ( z0 , z1 , z2 , z3 , z4 , z5 , z6 , z7 , z8 , z9 , z10 , z11 , "
          "z12 , z13 , z14 , z15 , z16 , z17 , z18 , ...\n" + " " * 62 + "^\n  note: `z9`" in out,
          out[-3000:])
    end_with_ctrl_d(s)


@teaching_test()
def test_notes_in_colour_or_off(f, editing):
    s, _ = f.session(NO_COLOR=None)
    out = s.statement("x <- select ( Lunch == Pizza ) Food ;")
    check(COLOUR_CARET in out and b"\x1b[33mnote: \x1b[0m" in out, out)
    out = s.statement(".notes off")
    check(out == b".notes off\r\n" + PROMPT, out)
    out = s.statement("x <- select ( Lunch == Pizza ) Food ;")
    check(b"note" not in out and b"^" not in out, out)
    end_with_ctrl_d(s)
    s, _ = f.session(NO_COLOR="1")
    out = s.statement(".notes on")
    out = s.statement("x <- select ( Lunch == Pizza ) Food ;")
    check(b"\x1b[" not in out and b"  note: `Pizza`" in out, out)
    end_with_ctrl_d(s)


@teaching_test()
def test_start_and_prompt(f, editing):
    s, start = f.session()
    welcome = b"Type .help for help; Tab completes." if editing else b"Type .help for help."
    check(start.endswith(b"--------------------------\r\n" + welcome + b"\r\n" + PROMPT), start)
    # A message without a line break of its own no longer runs into the prompt.
    s.statement(".notes off")
    out = s.statement('x <- select ( Itme == "a" ) Food ;')
    check(out.endswith(b"Failure to return: the requested attribute does not exist.\r\n" +
                       PROMPT), out)
    end_with_ctrl_d(s)


@teaching_test()
def test_dot_commands(f, editing):
    s, _ = f.session(NO_COLOR="1")
    out = statement(s, ".help")
    # Every shell command stands among the shell commands, before the keys.
    check(out.startswith(".help\nStatements, one a line;") and "  .explain STATEMENT" in out
          and -1 < out.find("  .algebra course|spec") < out.find("\nKeys: ")
          and "\nShell commands, at the terminal only:\n" in out
          and "Ctrl-C abandons\nthe line or the statement; Ctrl-D ends the session.\n" in out
          and re.search(r"\nThe guide: \S*/guide\.md\nEvery message, its cause and its remedy: "
                        r"\S*/messages\.md\n", out), out)
    out = statement(s, ".help select")
    check("name <- select ( attribute operator value ) operand ;\n" in out, out)
    for word in ("SELECT", "insert", "mode", ".mode", "+", "exit", "new"):
        out = statement(s, f".help {word}")
        check("No help" not in out and out.count("\n") >= 3, f".help {word}:\n{out}")
    # What the language has no word for: the help shows the form that works.
    for word, form in [("join", "name <- select ( a == b ) ( r * s ) ;"),
                       ("JOIN", "There is no JOIN: a join is a product, then a select"),
                       ("and", "for both of two, select from a select's result"),
                       ("or", "for either, two selects and a\n  union of them")]:
        out = statement(s, f".help {word}")
        check(form in out, f".help {word}:\n{out}")
    out = statement(s, ".help nothing")
    check("No help on nothing; .help lists the statements and the shell commands.\n" in out, out)

    statement(s, "e3 <- Food + Food ;")
    statement(s, "e3 <- MoarFood + MoarFood ;")
    out = statement(s, ".tables")
    check(out == ".tables\n"
          "Food (Breakfast VARCHAR(20), Lunch VARCHAR(20), Dinner VARCHAR(20)): 3 tuples\n"
          "MoarFood (Dessert VARCHAR(20), Midnight Snack VARCHAR(20)): 2 tuples\n"
          "e3 (Breakfast VARCHAR(20), Lunch VARCHAR(20), Dinner VARCHAR(20)): 3 tuples\n"
          "e3 (Dessert VARCHAR(20), Midnight Snack VARCHAR(20)): 2 tuples (an older relation "
          "has this name: lookups find that one)\n", out)

    statement(s, ".mode table")
    out = statement(s, "SHOW MoarFood ;")
    check(out.endswith("Command: SHOW\n"
                       "MoarFood (2 tuples)\n"
                       "+------------------+--------------------+\n"
                       "| Dessert          | Midnight Snack     |\n"
                       "| VARCHAR(20)      | VARCHAR(20)        |\n"
                       "+------------------+--------------------+\n"
                       "| Ice Cream Sundae | Hummus and Carrots |\n"
                       "| Chocolate Bar    | Potato Chips       |\n"
                       "+------------------+--------------------+\n"), out)
    statement(s, "CREATE TABLE n ( k INTEGER , v VARCHAR(5) ) ;")
    statement(s, 'INSERT INTO n VALUES FROM ( 7 , "" ) ;')
    out = statement(s, "SHOW n ;")
    # INTEGER to the right; an empty cell empty between its separators.
    check("| k       | v          |\n| INTEGER | VARCHAR(5) |\n" in out and
          "|       7 |            |\n" in out, out)
    # A narrow window: every line cut to its width, ending in ">".
    resize(s, 20, editing)
    out = statement(s, "SHOW MoarFood ;")
    grid = out.split("Command: SHOW\n")[1].splitlines()
    check(grid[0] == "MoarFood (2 tuples)" and grid[5] == "| Ice Cream Sundae >"
          and all(len(line) <= 20 for line in grid), out)
    resize(s, 200, editing)
    out = statement(s, ".mode")
    check(out == ".mode\n.mode table\n", out)
    statement(s, ".mode columns")
    out = statement(s, "SHOW MoarFood ;")
    check("-------------\nDessert\nVARCHAR(20)\n" in out, out)

    out = statement(s, ".traces off")
    out = statement(s, "p <- Food * MoarFood ;")
    check(out == "p <- Food * MoarFood ;\nPassing query to dbEngine.\n", out)
    statement(s, ".traces on")
    out = statement(s, "q <- Food * MoarFood ;")
    check(out.count("TEMP 5\n5\n") == 6, out)

    # .explain: the tree on the session's own relations, which stay as they were.
    out = statement(s, '.explain DELETE FROM Food WHERE ( Lunch == "pizza" ) ;')
    check('  delete from Food where ( Lunch == "pizza" ): 0 of 3 tuples chosen\n' in out
          and '"Pizza" is there' in out, out)
    out = statement(s, ".explain gone <- Food - Food ;")
    check("  difference -: 0 tuples of (Breakfast, Lunch, Dinner)\n" in out, out)
    out = statement(s, "SHOW gone ;")
    check("\nTEMP\n" in out, "the explained query stored a relation:\n" + out)
    out = statement(s, ".explain SAVE over ;")
    check("SAVE is not explained: .explain changes nothing, and SAVE would write a file." in out,
          out)
    check(not os.path.exists(os.path.join(f.work, "over.txt")), "SAVE ran under .explain")
    out = statement(s, ".explain")
    check(out == ".explain\nUsage: .explain STATEMENT\n", out)

    # .export: the CSV of a relation or of an expression, and what it refuses.
    out = statement(s, '.export select ( Lunch != "Pizza" ) Food food.csv')
    check(out.endswith("Exported 2 tuples to food.csv.\n"), out)
    check(f.read("food.csv") == "Breakfast,Lunch,Dinner\nPancakes,Turkey Sandwich,Steak\n"
          "Waffles,Caesar Salad,Shrimp\n", f.read("food.csv"))
    out = statement(s, ".export MoarFood sweet.csv")
    check(out.endswith("Exported 2 tuples to sweet.csv.\n"), out)
    os.mkfifo(os.path.join(f.work, "fifo.csv"))
    os.mkdir(os.path.join(f.work, "folder.csv"))
    for line, said in [
        (".export Fod x.csv", "Nothing exported: no relation is named Fod.\n"),
        (".export Fod + Food x.csv", "Nothing exported: the relation has no attributes: "
                                     "Fod + Food.\n"),
        (".export ( Fod + Food ) x.csv", "Nothing exported: the expression failed: FAILURE TO "
                                         "FIND: could not locate a Relation with this name.\n"),
        (".export Food no/such/x.csv", "Nothing exported: could not write no/such/x.csv: "
                                       "No such file or directory.\n"),
        (".export Food fifo.csv", "Nothing exported: could not write fifo.csv: it is no regular "
                                  "file (a FIFO or a device), which .export does not replace.\n"),
        (".export Food folder.csv", "Nothing exported: could not write folder.csv: it is a "
                                    "folder.\n"),
        (".export Food", "Usage: .export EXPRESSION FILE.csv\n"),
        (".mode wide", "Usage: .mode table|columns\n"),
        (".traces", ".traces on\n"),
        (".bogus ;", "Not a shell command: .bogus; type .help\n"),
    ]:
        out = statement(s, line)
        check(out.endswith(said), f"{line!r}:\n{out}")
    check(not os.path.exists(os.path.join(f.work, "x.csv")), "a refused export wrote x.csv")

    # None of the dot commands reaches the log, SAVE or the recovery file.
    statement(s, "SAVE db ;")
    saved = f.read("db.txt")
    check(saved == "e3 <- Food + Food ;\ne3 <- MoarFood + MoarFood ;\n"
          "CREATE TABLE n ( k INTEGER , v VARCHAR(5) ) ;\n"
          'INSERT INTO n VALUES FROM ( 7 , "" ) ;\n'
          "p <- Food * MoarFood ;\nq <- Food * MoarFood ;\n", saved)
    check(open(f.recovery_files()[0]).read() == saved, "the recovery file differs")
    # .quit ends the session as EXIT does: status 0, the recovery file gone.
    s.send(b".quit\r")
    check(s.wait() == 0, f".quit: status {s.proc.returncode}")
    s.close()
    check(f.recovery_files() == [], f"after .quit: {f.recovery_files()}")


@teaching_test()
def test_settings_file(f, editing):
    rc = os.path.join(f.home, ".dbmsrc")
    with open(rc, "w") as r:
        r.write("# my settings\n.traces off\n")
    s, start = f.session(DBMS_RC=None)
    check(b"dbms:" not in start, start)
    out = s.statement("p <- Food * MoarFood ;")
    check(b"TEMP" not in out, "the settings file was not read:\n" + out.decode())
    s.statement(".mode table")
    s.statement(".notes off")
    s.statement(".traces on")
    end_with_ctrl_d(s)
    with open(rc) as r:
        check(r.read() == "# my settings\n.traces on\n.mode table\n.notes off\n", "kept settings")

    # The next session starts with them; a line that is no setting costs a note.
    with open(rc, "a") as r:
        r.write(".mode wide\n")
    s, start = f.session(DBMS_RC=None)
    note = f"dbms: {rc}, line 5: not a setting (.mode table|columns, .traces on|off, .notes on|off, .algebra course|spec), left out: .mode wide"
    check((note + "\r\n").encode() in start and start.count(b"dbms:") == 1, start)
    out = s.statement("SHOW MoarFood ;")
    check(b"| Dessert " in out, out)
    out = s.statement("x <- select ( Lunch == Pizza ) Food ;")
    check(b"note" not in out, out)
    end_with_ctrl_d(s)

    # DBMS_RC names another file; empty, it keeps none.
    other = os.path.join(f.home, "other-rc")
    s, _ = f.session(DBMS_RC=other)
    s.statement(".mode table")
    end_with_ctrl_d(s)
    with open(other) as r:
        check(r.read() == ".mode table\n", "DBMS_RC")
    before = sorted(os.listdir(f.home))
    s, _ = f.session(DBMS_RC="")
    out = s.statement(".notes off")
    check(out == b".notes off\r\n" + PROMPT, out)
    end_with_ctrl_d(s)
    check(sorted(os.listdir(f.home)) == before, f"{before} became {sorted(os.listdir(f.home))}")

    # A file that cannot be read or written: a note, and the session goes on.
    folder = os.path.join(f.home, "rc-folder")
    os.mkdir(folder)
    s, start = f.session(DBMS_RC=folder)
    note = f"dbms: {folder}: the settings in it are not read: "
    check(note.encode() in start, start)
    out = s.statement(".mode table")
    check(f"The setting holds for this session only: could not write {folder}.".encode() in out,
          out)
    out = s.statement("SHOW MoarFood ;")
    check(b"| Dessert " in out, out)
    end_with_ctrl_d(s)


@teaching_test()
def test_hostile_settings_files(f, editing):
    """A settings file that would make start-up wait, take all the memory
    there is or write escapes to the terminal: one note, and the session
    starts at once."""
    fifo = os.path.join(f.home, "rc-fifo")
    os.mkfifo(fifo)
    huge = os.path.join(f.home, "rc-huge")
    with open(huge, "wb") as r:
        r.truncate(2 << 20)
    junk = os.path.join(f.home, "rc-junk")
    with open(junk, "wb") as r:
        r.write(b".mode table\n\x00\xff junk \x1b[2J\x1b]0;PWNED\x07 \xc2\x9b\n" + b"x" * 300 + b"\n")
    not_read = ": the settings in it are not read: "
    not_a_setting = (", line {}: not a setting (.mode table|columns, .traces on|off, "
                     ".notes on|off, .algebra course|spec), left out: ")
    cases = [
        (fifo, [not_read + "it is not a regular file"]),
        ("/dev/zero", [not_read + "it is not a regular file"]),
        (huge, [not_read + "it is larger than 1 MiB"]),
        (junk, [not_a_setting.format(2).encode() +
                b"\\x00\xff junk \\x1b[2J\\x1b]0;PWNED\\x07 \\xc2\\x9b",
                not_a_setting.format(3) + "x" * 200 + "..."]),
    ]
    for path, notes in cases:
        s, start = f.session(DBMS_RC=path)
        for note in notes:
            note = b"dbms: " + path.encode() + (note if isinstance(note, bytes) else note.encode())
            check(note + b"\r\n" in start, f"{path}: no {note!r} in\n{start!r}")
        check(b"\x1b[2J" not in start and start.count(b"dbms:") == len(notes), start)
        out = s.statement(".mode")
        check((b".mode table" if path == junk else b".mode columns") in out, out)
        end_with_ctrl_d(s)
    check(os.path.getsize(huge) == 2 << 20, "the settings file that was not read was written")


@teaching_test(needs_editing=True)
def test_tab_completes_dot_commands(f, editing):
    s, _ = f.session()
    s.keys(b".mo" + TAB + b"t" + TAB)
    s.keys(b".tr" + TAB + b"of" + TAB)
    out = s.statement(".mode") + s.statement(".traces")
    check(b"\r\n.mode table\r\n" in out and b"\r\n.traces off\r\n" in out, out)
    out = s.keys(b".help sel" + TAB)
    check(b"name <- select ( attribute operator value ) operand ;" in out, out)
    # After .explain a statement completes, after .export an expression.
    out = s.keys(b".explain SHO" + TAB + b"MoarF" + TAB + b";")
    check(b"\r\nSHOW MoarFood ;\r\n" in out, out)
    s.keys(b".export project ( Dess" + TAB + b") MoarF" + TAB + b"d.csv")
    check(f.read("d.csv") == "Dessert\nIce Cream Sundae\nChocolate Bar\n", f.read("d.csv"))
    # Two candidates: what they share goes in, a second Tab lists them.
    s.send(b".e" + TAB)
    s.read_until(b"xp")
    s.send(TAB)
    listing = s.read_until(PROMPT)
    check(re.search(rb"\r\n\.explain +\.export\r\n", listing), listing)
    s.read_until(b".exp")
    s.keys(b"ort Food f.csv")
    check(f.read("f.csv").startswith("Breakfast,Lunch,Dinner\n"), f.read("f.csv"))
    end_with_ctrl_d(s)


# The input of the runs that must print what the program printed before:
# every mistake a note is about and every shell command, piped and typed.
SAME_INPUT = [
    "CREATE TABLE t ( id INTEGER , name VARCHAR(10) ) PRIMARY KEY ( id ) ;",
    'INSERT INTO t VALUES FROM ( 1 , "Ada" ) ;',
    "x <- select ( Lunch == Pizza ) Food ;",
    'x1 <- select ( Lunch = "Pizza" ) Food ;',
    'x <- select ( Lunch == "Pizza" ) Food ;',
    'x2 <- select ( Lunch == "pizza" ) Food ;',
    "x3 <- select ( Lunch == Lunch ) ( Food * Food ) ;",
    "x4 <- select ( year == 4 ) ( studnet + Food ) ;",
    "SHOW studnet ;", "SHOW Fod ;", "SHOW Food;", "SHOW Food", "help", "exit",
    'UPDATE t name = "B" ;', 'DELETE FROM t WHERE ( id = "1" ) ;', "OPEN again ;",
    ".help", ".help select", ".tables", ".mode table", "SHOW Food ;", ".traces off",
    "y <- Food * MoarFood ;", ".notes off", ".export Food food.csv", ".quit",
    'x <- select ( Itme == "a" ) Food ;', "SAVE db ;",
    # Fatal in a piped run, which ends at the first of them.
    ".explain x <- Food + Food ;", ".tables ;", "quit ;", "show Food ;",
    'INSERT INTO t VALUES FROM ( "2" , "Bo" ) ;', 'UPDATE t SET ( id = "9" ) ;', "SHOW t ;",
    "EXIT ;",
]


def same_input_runs(program):
    """(piped output, redirected output, files left) of the same input, with a
    settings file that a terminal session would read."""
    runs = []
    with Folders(program) as f:
        f.write("again.txt", "CREATE TABLE t ( id INTEGER ) ;\n")
        with open(os.path.join(f.home, ".dbmsrc"), "w") as rc:
            rc.write(".mode table\n.traces off\n")
        env = plain_environment(f.home) | {"XDG_STATE_HOME": f.state}
        del env["DBMS_HISTORY"]
        given = "".join(line + "\n" for line in SAME_INPUT).encode()
        piped = subprocess.run([program], input=given, capture_output=True, cwd=f.work, env=env,
                               timeout=60)
        check(piped.stderr == b"", piped.stderr)
        runs.append(piped.stdout + f"status {piped.returncode}\n".encode())
        os.remove(os.path.join(f.work, "db.txt"))
        # Standard input a terminal, standard output a pipe.
        s = Session(program, f.work, output_to_pipe=True, home=f.home,
                    env={"XDG_STATE_HOME": f.state, "DBMS_HISTORY": None})
        printed = s.read_until(PROMPT)
        for line in SAME_INPUT[:-1]:
            printed += s.statement(line)
        s.send(b"EXIT ;\r")
        status = s.wait()
        printed += s.seen
        while True:
            chunk = os.read(s.master, 1 << 16)
            if not chunk:
                break
            printed += chunk
        s.close()
        runs.append(printed + f"status {status}\n".encode())
        left = sorted(os.listdir(f.work)) + sorted(os.listdir(f.home))
    return runs[0], runs[1], left


def test_same_input_piped_or_redirected(program, editing):
    piped, redirected, left = same_input_runs(program)
    for name, got in (("piped.txt", piped), ("redirected.txt", redirected)):
        with open(os.path.join(EXPECTED, name), "rb") as e:
            wanted = e.read()
        check(got == wanted, f"{name} differs; the program printed:\n"
                             f"{got[-3000:].decode(errors='replace')}")
    check(left == ["again.txt", "db.txt", ".dbmsrc"], f"files left: {left}")


def main():
    program = os.path.abspath(sys.argv[1])
    if "--write-expected" in sys.argv[2:]:
        piped, redirected, _ = same_input_runs(program)
        os.makedirs(EXPECTED, exist_ok=True)
        for name, data in (("piped.txt", piped), ("redirected.txt", redirected)):
            with open(os.path.join(EXPECTED, name), "wb") as e:
                e.write(data)
        return 0
    editing = "--line-editing" in sys.argv[2:]
    tests = [
        test_notes_after_statements,
        test_the_loop_of_a_class,
        test_new_session,
        test_notes_are_bounded,
        test_notes_in_colour_or_off,
        test_start_and_prompt,
        test_dot_commands,
        test_settings_file,
        test_hostile_settings_files,
        test_tab_completes_dot_commands,
        test_same_input_piped_or_redirected,
    ]
    return run_tests(tests, program, editing)


if __name__ == "__main__":
    sys.exit(main())
