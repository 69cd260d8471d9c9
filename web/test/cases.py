#!/usr/bin/env python3
"""The end-to-end cases the page's console can run, as JSON on standard output:

    cases.py CASES_FOLDER

A case qualifies when it needs no file but those its own SAVE writes, no
arguments of the program (the page takes none; its switch of algebra has a
test of its own), no line that the page, as a terminal, takes as a shell
command of its own (one that begins with "."), and its statements and output
are plain text a person can type and read (no carriage return, tab or NUL). For each: its name, the statements the program read (one
per prompt), the transcript a terminal shows for them (tests/transcript.py),
whether its last statement ends the session (EXIT), and the files it must
leave.
"""
import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests"))

import case_file  # noqa: E402
import transcript  # noqa: E402


def qualifies(case) -> bool:
    if case.files or case.arguments:
        return False
    if any(line.lstrip().startswith(b".") for line in case.statements()):
        return False
    texts = [case.given, case.output, *case.after.values()]
    return all(transcript.is_plain(text) for text in texts)


def main() -> int:
    folder = sys.argv[1]
    cases = []
    for name in sorted(os.listdir(folder)):
        if not name.endswith(case_file.SUFFIX):
            continue
        case = case_file.read_file(os.path.join(folder, name))
        if not qualifies(case):
            continue
        statements = case.statements()[:transcript.read_count(case.statements(), case.output)]
        last = statements[-1].split() if statements else []
        cases.append({
            "name": name[:-len(case_file.SUFFIX)],
            "lines": [s.decode() for s in statements],
            "transcript": transcript.render(statements, case.output),
            "endsSession": bool(last) and last[0] == b"EXIT",
            "after": {path: data.decode() for path, data in sorted(case.after.items())},
        })
    json.dump(cases, sys.stdout, indent=1)
    return 0


if __name__ == "__main__":
    sys.exit(main())
