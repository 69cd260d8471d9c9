#!/usr/bin/env python3
"""examples/autograder/ run as a course autograder runs it.

    autograder_test.py DBMS_CHECK

The folder is copied (its link to the database followed) to SOURCE of a
temporary layout ROOT/source, ROOT/submission, ROOT/results; setup.sh runs
there with dbms-check on the PATH, then run_autograder for a right
submission, a wrong one, none and two, each time with AUTOGRADER_ROOT set;
results.json must hold what the platforms read.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
EXAMPLES = os.path.join(HERE, "..", "..", "examples")

# submission files, the score, the tests, a text of the top-level output
CASES = [
    ({"answers.txt": "alice.txt"}, 5, 3, None),
    ({"mine.txt": "bob.txt"}, 1, 3, None),
    ({}, 0, 0, "No .txt file was handed in"),
    ({"a.txt": "alice.txt", "b.txt": "bob.txt"}, 0, 0, "Several .txt files were handed in"),
]


def main():
    checker = os.path.abspath(sys.argv[1])
    env = dict(os.environ, PATH=os.path.dirname(checker) + os.pathsep + os.environ["PATH"])
    failed = 0
    for files, score, count, output in CASES:
        with tempfile.TemporaryDirectory(prefix="dbms-autograder-") as root:
            source = os.path.join(root, "source")
            shutil.copytree(os.path.join(EXAMPLES, "autograder"), source, symlinks=False)
            os.mkdir(os.path.join(root, "submission"))
            for name, example in files.items():
                shutil.copy(os.path.join(EXAMPLES, "class", example),
                            os.path.join(root, "submission", name))
            env["AUTOGRADER_ROOT"] = root
            setup = subprocess.run([os.path.join(source, "setup.sh")], env=env, cwd=source,
                                   stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=60)
            run = subprocess.run([os.path.join(source, "run_autograder")], env=env, cwd=root,
                                 stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
            problems = []
            if setup.returncode != 0:
                problems.append(f"setup.sh: status {setup.returncode}")
            try:
                with open(os.path.join(root, "results", "results.json")) as f:
                    results = json.load(f)
            except (OSError, ValueError) as error:
                results = {}
                problems.append(f"no results.json that parses: {error}")
            if results.get("score") != score or len(results.get("tests", [])) != count:
                problems.append(f"score {results.get('score')}, {len(results.get('tests', []))} "
                                f"tests")
            if output and output not in results.get("output", ""):
                problems.append(f"no {output!r}")
            visible = {t["name"]: t.get("visibility") for t in results.get("tests", [])}
            if count and visible.get("advisors") != "after_due_date":
                problems.append(f"visibility: {visible}")
            if run.returncode != 0:
                problems.append(f"run_autograder: status {run.returncode}")
            if problems:
                failed += 1
                print(f"{sorted(files)}: " + "; ".join(problems) + "\n" +
                      setup.stdout.decode() + run.stdout.decode())
    print(f"{len(CASES) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
