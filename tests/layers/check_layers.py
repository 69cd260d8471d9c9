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
(language/session_commands.cpp) replays a script by handing each line back to
the dispatcher (shell/dispatcher.h).
"""
import os
import re
import sys

LAYERS = ["store", "engine", "language", "shell"]
UPWARD = {("language/session_commands.cpp", "shell/dispatcher.h")}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)


def files_of(root, layer):
    """The headers and sources of a layer's folder and its subfolders, as
    paths from the root."""
    found = []
    for folder, subfolders, names in os.walk(os.path.join(root, layer)):
        subfolders.sort()
        for name in sorted(names):
            if name.endswith((".h", ".cpp")):
                found.append(os.path.relpath(os.path.join(folder, name), root))
    return found


def main():
    root = sys.argv[1]
    problems = []
    seen = set()
    for layer in LAYERS:
        for path in files_of(root, layer):
            with open(os.path.join(root, path), encoding="utf-8") as f:
                text = f.read()
            for included in INCLUDE.findall(text):
                top = included.split("/", 1)[0]
                if top not in LAYERS or "/" not in included:
                    problems.append(f"{path} includes \"{included}\", which names no layer")
                elif LAYERS.index(top) > LAYERS.index(layer):
                    if (path, included) in UPWARD:
                        seen.add((path, included))
                    else:
                        problems.append(f"{path} ({layer}) includes {included} ({top})")
    for path, included in sorted(UPWARD - seen):
        problems.append(f"the known upward include {path} -> {included} is gone: "
                        "update this check and the README's map of the code")
    for problem in problems:
        print(problem)
    if problems:
        return 1
    print("layers: every include points down, but the one from OPEN to the dispatcher")
    return 0


if __name__ == "__main__":
    sys.exit(main())
