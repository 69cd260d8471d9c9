#!/usr/bin/env python3
"""Turns end-to-end cases written as NAME.in, NAME.out, NAME.status, NAME.dir/
and NAME.after/ into one case file NAME.case each (see run_case.py).

    python3 tests/e2e/convert_legacy.py                       every legacy case found
    python3 tests/e2e/convert_legacy.py tests/e2e/cases/NAME  one case (NAME, NAME.in, ...)

A case file is written only when reading it back gives exactly the bytes of
the legacy case (input, output, status, every file before and after); the
legacy files are then removed (with `git rm` where git tracks them). A case
already converted is left alone, so running it again changes nothing.
"""
import os
import shutil
import subprocess
import sys

import case_file

CASES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "cases")


def base_of(path: str) -> str:
    for suffix in (".in", ".out", ".status", ".dir", ".after", case_file.SUFFIX):
        if path.endswith(suffix):
            return path[:-len(suffix)]
    return path.rstrip("/")


def remove(paths):
    tracked = subprocess.run(["git", "ls-files", "--error-unmatch", *paths], cwd=os.path.dirname(paths[0]),
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0
    if tracked:
        subprocess.run(["git", "rm", "-r", "-q", "--", *paths], cwd=os.path.dirname(paths[0]), check=True)
    for path in paths:
        if os.path.isdir(path):
            shutil.rmtree(path)
        elif os.path.exists(path):
            os.remove(path)


def convert(base: str) -> str:
    if not os.path.exists(base + ".in"):
        if os.path.exists(base + case_file.SUFFIX):
            return "already a case file"
        raise case_file.CaseError(f"no {base}.in")
    legacy = case_file.read_legacy(base)
    text = case_file.write(legacy)
    if case_file.read(text) != legacy:
        raise case_file.CaseError("the case file would not give the same bytes back")
    if os.path.exists(base + case_file.SUFFIX):
        with open(base + case_file.SUFFIX, encoding="utf-8") as f:
            if f.read() != text:
                raise case_file.CaseError(f"{base}{case_file.SUFFIX} exists with other content")
    with open(base + case_file.SUFFIX, "w", encoding="utf-8") as f:
        f.write(text)
    remove(case_file.legacy_paths(base))
    return "converted"


def main() -> int:
    bases = [base_of(os.path.abspath(a)) for a in sys.argv[1:]]
    if not bases:
        bases = sorted(os.path.join(CASES, n[:-3]) for n in os.listdir(CASES) if n.endswith(".in"))
    failed = 0
    for base in bases:
        try:
            print(f"{os.path.basename(base)}: {convert(base)}")
        except (case_file.CaseError, OSError, ValueError) as error:
            failed += 1
            print(f"{os.path.basename(base)}: not converted: {error}", file=sys.stderr)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
