#!/usr/bin/env python3
"""Turns end-to-end cases written as NAME.in, NAME.out, NAME.status, NAME.dir/
and NAME.after/ into one case file NAME.case each (see run_case.py).

    python3 tests/e2e/convert_legacy.py                       every legacy case found
    python3 tests/e2e/convert_legacy.py tests/e2e/cases/NAME  one case (NAME, NAME.in, ...)

A case file is written only when reading it back gives exactly the bytes of
the legacy case (input, output, status, every file before and after); the
legacy files are then removed (with `git rm` where git tracks them) and the
case file is staged. A case already converted is left alone, so running it
again changes nothing. Legacy files found beside a case file of the same name
(as a merge leaves a case changed on a branch that still used them) replace
the parts of the case file they hold; the script names the parts it kept.
"""
import os
import shutil
import subprocess
import sys

import case_file

CASES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "cases")


def base_of(path: str) -> str:
    for suffix in [*case_file.LEGACY_PARTS, case_file.SUFFIX]:
        if path.endswith(suffix):
            return path[:-len(suffix)]
    return path.rstrip("/")


def in_git(folder: str) -> bool:
    return subprocess.run(["git", "rev-parse"], cwd=folder, stderr=subprocess.DEVNULL).returncode == 0


def remove(paths):
    folder = os.path.dirname(paths[0])
    if in_git(folder):
        subprocess.run(["git", "rm", "-r", "-q", "--cached", "--ignore-unmatch", "--", *paths], cwd=folder,
                       check=True, stdout=subprocess.DEVNULL)
    for path in paths:
        if os.path.isdir(path):
            shutil.rmtree(path)
        elif os.path.exists(path):
            os.remove(path)


def convert(base: str) -> str:
    parts = case_file.legacy_paths(base)
    existing = base + case_file.SUFFIX
    if not parts:
        if os.path.exists(existing):
            return "already a case file"
        raise case_file.CaseError(f"no {base}.in")
    note = "converted"
    if os.path.exists(existing):
        # Legacy files beside a case file are newer edits of it (a merge that
        # met a case changed on a branch still in the old layout): they win,
        # and the parts they lack come from the case file.
        legacy = case_file.read_legacy(base, case_file.read_file(existing))
        kept = [what for suffix, what in case_file.LEGACY_PARTS.items() if base + suffix not in parts]
        note = "converted over the existing case file" + (f", keeping its {', '.join(kept)}" if kept else "")
    elif not os.path.exists(base + ".in"):
        raise case_file.CaseError(f"no {base}.in")
    else:
        legacy = case_file.read_legacy(base)
    text = case_file.write(legacy)
    if case_file.read(text) != legacy:
        raise case_file.CaseError("the case file would not give the same bytes back (is the prompt text "
                                  "printed as part of an output?)")
    with open(existing, "w", encoding="utf-8") as f:
        f.write(text)
    remove(parts)
    if in_git(os.path.dirname(existing)):
        subprocess.run(["git", "add", "--", existing], cwd=os.path.dirname(existing), check=True)
    return note


def main() -> int:
    bases = [base_of(os.path.abspath(a)) for a in sys.argv[1:]]
    if not bases:
        bases = sorted({base_of(os.path.join(CASES, n)) for n in os.listdir(CASES)
                        if any(n.endswith(s) for s in case_file.LEGACY_PARTS)})
    if not bases:
        print("no legacy cases found")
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
