#!/usr/bin/env python3
"""Checks that the README's map of the code names every folder of the tree.

    check_code_map.py SOURCE_ROOT

The map is the table under the README's "| Folder | What is there |" header.
Every folder at the top of the tree needs a row of its own (a row for
`companions/csv/` counts for `companions/`), and so does every folder of
`shell/`, of `companions/` and of `tests/`, unless the row of its parent names it, as
`NAME/` or a folder below it (`e2e/cases/`). Hidden folders and build
folders (those holding a CMakeCache.txt) are left out.
"""
import os
import re
import sys

HEADER = "| Folder | What is there |"


def folders(path):
    if not os.path.isdir(path):
        return []
    return sorted(name for name in os.listdir(path)
                  if not name.startswith(".") and os.path.isdir(os.path.join(path, name))
                  and not os.path.exists(os.path.join(path, name, "CMakeCache.txt"))
                  and name != "__pycache__")


def rows(readme):
    """{first cell without its backticks: the rest of the row} of the map."""
    lines = readme.splitlines()
    if HEADER not in lines:
        return None
    found = {}
    for line in lines[lines.index(HEADER) + 2:]:
        if not line.startswith("|"):
            break
        cells = line.split("|", 2)
        found[cells[1].strip().strip("`")] = cells[2]
    return found


def main():
    root = sys.argv[1]
    with open(os.path.join(root, "README.md"), encoding="utf-8") as f:
        table = rows(f.read())
    if table is None:
        print(f"README.md has no map of the code (a table headed {HEADER!r})")
        return 1
    problems = []
    for top in folders(root):
        if not any(folder == f"{top}/" or folder.startswith(f"{top}/") for folder in table):
            problems.append(f"no row for {top}/")
    for parent in ("shell", "companions", "tests"):
        named = set(re.findall(r"`([^`/]+)/(?:[^`]*/)?`", table.get(f"{parent}/", "")))
        for sub in folders(os.path.join(root, parent)):
            if sub not in named and f"{parent}/{sub}/" not in table:
                problems.append(f"no row for {parent}/{sub}/, and the row of {parent}/ does not name it")
    for problem in problems:
        print("README.md, map of the code: " + problem)
    if problems:
        return 1
    print("the map of the code names every folder")
    return 0


if __name__ == "__main__":
    sys.exit(main())
