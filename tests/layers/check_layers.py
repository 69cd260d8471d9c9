#!/usr/bin/env python3
"""Checks that the code's layers depend only downwards.

  check_layers.py SOURCE_ROOT

The layers, lowest first: store, engine, language, shell. A header or source
file of one layer (its folder, subfolders included) may include files of its
own layer and of lower ones, never of a higher one, and names every project
header by its folder. The companions (companions/) stand on top of the four
and no layer may include them: what the shell and a companion both need lives
in a layer, as the explanations and their notes do in shell/explain/ (the
shell prints the notes after a statement at a terminal; dbms-explain prints
the whole explanation). One include points up, on purpose: OPEN
(language/session_commands.cpp) replays a script by handing each line back
to the line runner (shell/line_runner.h).

What only a person at a terminal needs lives in shell/terminal/, a library
that only dbms links: no file outside shell/ includes it, so neither the
layers below nor the companions nor the web page's session can come to
depend on the line editor, the history or the recovery file.
"""
import os
import re
import sys

LAYERS = ["store", "engine", "language", "shell"]
UPWARD = {("language/session_commands.cpp", "shell/line_runner.h")}
TERMINAL = "shell/terminal/"
# The folders whose code is checked: the layers, then what stands on them.
CHECKED = LAYERS + ["companions", "web/session"]
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)


def files_of(root, folder):
    """The headers and sources of a folder and its subfolders, as paths from
    the root."""
    found = []
    for place, subfolders, names in os.walk(os.path.join(root, folder)):
        subfolders.sort()
        for name in sorted(names):
            if name.endswith((".h", ".cpp")):
                found.append(os.path.relpath(os.path.join(place, name), root))
    return found


def layer_problems(path, layer, included, seen):
    top = included.split("/", 1)[0]
    if top not in LAYERS or "/" not in included:
        return [f"{path} includes \"{included}\", which names no layer"]
    if LAYERS.index(top) > LAYERS.index(layer):
        if (path, included) in UPWARD:
            seen.add((path, included))
            return []
        return [f"{path} ({layer}) includes {included} ({top})"]
    return []


def main():
    root = sys.argv[1]
    problems = []
    seen = set()
    for folder in CHECKED:
        for path in files_of(root, folder):
            with open(os.path.join(root, path), encoding="utf-8") as f:
                text = f.read()
            for included in INCLUDE.findall(text):
                if included.startswith(TERMINAL) and not path.startswith("shell/"):
                    problems.append(f"{path} includes {included}: only shell/ may use "
                                    "the terminal's parts")
                if folder in LAYERS:
                    problems += layer_problems(path, folder, included, seen)
    for path, included in sorted(UPWARD - seen):
        problems.append(f"the known upward include {path} -> {included} is gone: "
                        "update this check and the README's map of the code")
    for problem in problems:
        print(problem)
    if problems:
        return 1
    print("layers: every include points down, but the one from OPEN to the line runner; "
          "only shell/ includes shell/terminal/")
    return 0


if __name__ == "__main__":
    sys.exit(main())
