#!/usr/bin/env python3
"""Checks the case file format and the runner: every case written reads back
to the same bytes, malformed files are refused, and the runner reports each
way a run can differ from its case.

    case_file_test.py PROGRAM
"""
import os
import sys
import unittest

import case_file
import run_case

PROGRAM = None
P = case_file.transcript.PROMPT_BYTES


def run_output(*pieces) -> bytes:
    """Standard output of a run: the start-up display, then each piece after a prompt."""
    return case_file.startup() + b"".join(P + piece for piece in pieces)


class RoundTrip(unittest.TestCase):
    CASES = {
        "plain session":
            case_file.Case(b"SHOW a ;\n", run_output(b"\nshown\n", b"")),
        "end of input read at once":
            case_file.Case(b"", run_output(b"")),
        "output without a final line break":
            case_file.Case(b"X ;\nY ;\n", run_output(b"fatal, no break"), status=1),
        "output ending with a line break, rest not read":
            case_file.Case(b"X ;\nY ;\nZ ;\n", run_output(b"fatal\n"), status=1),
        "input without a final line break, read":
            case_file.Case(b"A ;\nB ;", run_output(b"a\n", b"b\n", b"")),
        "input without a final line break, not read":
            case_file.Case(b"EXIT ;\nB ;", run_output(b"bye\n")),
        "empty lines typed":
            case_file.Case(b"\n\n", run_output(b"", b"\n", b"")),
        "carriage returns, NUL, tab, DEL, bad UTF-8":
            case_file.Case(b"A\r\n\0\t\x7f\xff\xc3 ;\n", run_output(b"\r\0\t\x7f\xff\n", b"")),
        "backslashes and text that looks like an escape":
            case_file.Case(b"A \\x41 \\{2*b} \\\\ ;\r\n", run_output(b"\\x41\\n\n", b"")),
        "prompt text inside a statement":
            case_file.Case(b"A Enter DBMS Commands: x\n", run_output(b"said\n", b"")),
        "lines that look like directives":
            case_file.Case(b"## status 3\n", run_output(b"\n## after x\n## no final line break\n", b"")),
        "long line of repeats and long line without":
            case_file.Case(b"x <- " + b"( D + " * 5000 + b"D" + b" )" * 5000 + b" ;\n"
                           + bytes(range(32, 127)) * 20 + b"\n",
                           run_output(b"deep\n" + b"-" * 3000 + b"\n", b"", b"")),
        "arguments, and a line between the start-up display and the first prompt":
            case_file.Case(b"A ;\n", case_file.startup() + b"mode line\n" + P + b"a\n" + P,
                           arguments=["--algebra", "course"]),
        "display other than the start-up one":
            case_file.Case(b"A ;\n", b"other display\n" + P + b"a\n" + P),
        "files before and after, nested, empty, without a final line break":
            case_file.Case(b"OPEN s ;\n", run_output(b"\nopened\n", b""),
                           files={"s.txt": b"SHOW a ;\n", "sub/keep": b"", "x": b"no break"},
                           after={"db.txt": b"A ;\r\nB\0 ;\n", "e.txt": b"", "n.txt": b"\n", "t": b"tail"}),
    }

    def test_every_case_reads_back_to_the_same_bytes(self):
        for label, case in self.CASES.items():
            with self.subTest(label):
                text = case_file.write(case)
                self.assertEqual(case_file.read(text), case, text)
                for ch in text:
                    self.assertTrue(ch == "\n" or ch.isprintable(), f"{ch!r} in\n{text}")

    def test_start_up_display_is_written_once_not_per_case(self):
        text = case_file.write(self.CASES["plain session"])
        self.assertTrue(text.startswith(case_file.transcript.PROMPT), text)

    def test_each_statement_is_shown_after_its_prompt(self):
        text = case_file.write(case_file.Case(b"A ;\nB ;\n", run_output(b"\na\n", b"b\n", b"")))
        self.assertEqual(text, "Enter DBMS Commands: A ;\n\na\nEnter DBMS Commands: B ;\nb\nEnter DBMS Commands: \n")


class Refused(unittest.TestCase):
    def test_malformed_files_are_refused(self):
        table = {
            "unknown directive": "## stat 1\nEnter DBMS Commands: \n",
            "status after a section": "## file a\nx\n## status 1\n## session\nEnter DBMS Commands: \n",
            "no session": "## status 1\n",
            "two sessions": "Enter DBMS Commands: \n## session\nEnter DBMS Commands: \n",
            "unknown escape": "## escapes\nEnter DBMS Commands: \\q\n",
            "text after no final line break": "## file a\nx\n## no final line break\ny\n## session\nx\n",
            "no line break at the end": "Enter DBMS Commands: ",
        }
        for label, text in table.items():
            with self.subTest(label):
                with self.assertRaises((case_file.CaseError, ValueError)):
                    case_file.read(text)


class Runner(unittest.TestCase):
    GOOD = case_file.Case(
        b"CREATE TABLE t ( a INTEGER ) ;\nSAVE db ;\nEXIT ;\nSHOW t ;\n",
        run_output(b"\nPassing the following arguments to dbEngine: \nCommand: CREATE\n",
                   b"\nPassing the following arguments to dbEngine: \nCommand: SAVE\n",
                   b"\nPassing the following arguments to dbEngine: \nCommand: EXIT\n"),
        after={"db.txt": b"CREATE TABLE t ( a INTEGER ) ;\n"})

    def test_the_good_case_passes(self):
        self.assertEqual(run_case.run(PROGRAM, self.GOOD, []), [])

    def test_each_difference_fails(self):
        import dataclasses
        good = self.GOOD
        table = {
            "output": (dataclasses.replace(good, output=good.output.replace(b"SAVE", b"SAVED")), "standard output"),
            "status": (dataclasses.replace(good, status=1), "exit status"),
            "file content": (dataclasses.replace(good, after={"db.txt": b"CREATE ;\n"}), "db.txt differs"),
            "file missing": (dataclasses.replace(good, after={"other.txt": b""}), "other.txt was not written"),
            "line read that should not be": (dataclasses.replace(good, given=good.given.replace(b"EXIT ;\n", b"")),
                                             "standard output"),
            "start-up display": (dataclasses.replace(good, output=good.output.replace(b"Pancakes", b"Crepes", 1)),
                                 "standard output"),
        }
        for label, (case, message) in table.items():
            with self.subTest(label):
                failures = run_case.run(PROGRAM, case, [])
                self.assertTrue(any(message in f for f in failures), failures)

    def test_fixture_files_are_in_the_working_folder(self):
        case = case_file.Case(
            b"OPEN sub/s ;\n",
            run_output(b"\nPassing the following arguments to dbEngine: \nCommand: OPEN\n"
                       b"\nPassing the following arguments to dbEngine: \nCommand: CREATE\n", b""),
            files={"sub/s.txt": b"CREATE TABLE u ( a INTEGER ) ;\n"})
        self.assertEqual(run_case.run(PROGRAM, case, []), [])


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main()
