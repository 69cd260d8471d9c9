#!/usr/bin/env python3
"""Replays every example database: check_examples.py PROGRAM.

Each examples/NAME.txt is opened from a copy of the project's examples/
folder, as `OPEN examples/NAME ;` typed in the project folder. The replay
must print no error or refusal of the program's messages and end with status 0,
and SAVE right after it must write the script back byte for byte (a script
holds exactly the lines SAVE writes).
"""
import glob
import os
import shutil
import subprocess
import sys
import tempfile

from messages_h import ROOT, error_texts, pattern


def check(program, script):
    name = os.path.splitext(os.path.basename(script))[0]
    problems = []
    with tempfile.TemporaryDirectory(prefix="dbms-examples-") as work:
        shutil.copytree(os.path.join(ROOT, "examples"), os.path.join(work, "examples"))
        given = f"OPEN examples/{name} ;\nSAVE replayed ;\n".encode()
        run = subprocess.run([program], input=given, cwd=work, stdout=subprocess.PIPE, timeout=60)
        text = run.stdout.decode(errors="replace")
        if run.returncode != 0:
            problems.append(f"exit status {run.returncode}")
        for constant, message in error_texts().items():
            if message.strip() and pattern(message).search(text):
                problems.append(f"prints {message!r} ({constant})")
        saved = os.path.join(work, "replayed.txt")
        with open(script, "rb") as f:
            original = f.read()
        if not os.path.exists(saved):
            problems.append("SAVE after the replay wrote nothing")
        else:
            with open(saved, "rb") as f:
                if f.read() != original:
                    problems.append("SAVE after the replay does not write the script back unchanged")
    return problems


def main():
    program = os.path.abspath(sys.argv[1])
    scripts = sorted(glob.glob(os.path.join(ROOT, "examples", "*.txt")))
    failures = 0
    for script in scripts:
        problems = check(program, script)
        if problems:
            failures += 1
            print(f"{os.path.basename(script)}: " + "; ".join(problems))
    print(f"{len(scripts) - failures} example databases replay cleanly, {failures} do not")
    return 1 if failures or not scripts else 0


if __name__ == "__main__":
    sys.exit(main())
