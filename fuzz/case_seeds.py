#!/usr/bin/env python3
"""Writes the standard input of every end-to-end case (tests/e2e/cases) into
FOLDER, one file per case named after it, as seeds for the fuzzer.

    fuzz/case_seeds.py FOLDER
"""
import os
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "tests", "e2e"))
import case_file  # noqa: E402


def main() -> int:
    folder = sys.argv[1]
    cases = os.path.join(here, "..", "tests", "e2e", "cases")
    for name in sorted(os.listdir(cases)):
        if not name.endswith(case_file.SUFFIX):
            continue
        case = case_file.read_file(os.path.join(cases, name))
        with open(os.path.join(folder, "case-" + name.rsplit(".", 1)[0]), "wb") as f:
            f.write(case.given)
    return 0


if __name__ == "__main__":
    sys.exit(main())
