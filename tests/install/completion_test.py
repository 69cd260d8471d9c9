#!/usr/bin/env python3
"""The bash completion of the programs' options.

  completion_test.py COMPLETION_FILE BUILD PROGRAM...

Sources COMPLETION_FILE (packaging/completion/dbms.bash) in bash and calls
the completion function of each program, as bash would when Tab is pressed,
on a table of command lines in a folder of sample files: options, the values
they take (scripts named as OPEN names them, CSV files, any file), and
nothing where a statement or a query goes. Then, for each companion that was
built (BUILD/PROGRAM), the options offered must be exactly the long options
its --help lists, so that the completion follows the program's options.
"""
import os
import re
import subprocess
import sys
import tempfile

FILES = ["courses.csv", "other.csv", "notes.md", "mydb.txt", "sub/inner.txt"]
ALL = {"courses.csv", "other.csv", "notes.md", "mydb.txt", "sub"}
SCRIPTS = {"mydb", "sub"}
CSV = {"courses.csv", "other.csv", "sub"}

# (the words of the line, the last being the one completed; what is offered)
CASES = [
    (["dbms", "--"], {"--algebra", "--help", "--version"}),
    (["dbms", "x"], set()),
    (["dbms", "--algebra", ""], {"course", "spec"}),
    (["dbms", "--algebra", "course", "-"], set()),
    (["dbms-csv", ""], {"import", "export", "--help", "--version"}),
    (["dbms-csv", "ex"], {"export"}),
    (["dbms-csv", "-"], {"--help", "--version"}),
    (["dbms-csv", "import", ""], CSV),
    (["dbms-csv", "import", "c"], {"courses.csv"}),
    (["dbms-csv", "import", "--table", "t", ""], CSV),
    (["dbms-csv", "import", "courses.csv", ""], set()),
    (["dbms-csv", "import", "courses.csv", "--key", ""], set()),
    (["dbms-csv", "import", "courses.csv", "-o", ""], ALL),
    (["dbms-csv", "import", "courses.csv", "--delimiter", ""], {",", "tab", "space"}),
    (["dbms-csv", "export", ""], SCRIPTS),
    (["dbms-csv", "export", "sub/"], {"sub/inner"}),
    (["dbms-csv", "export", "-d", "t"], {"tab"}),
    (["dbms-csv", "export", "mydb", ""], set()),
    (["dbms-csv", "export", "mydb", "courses", "--output", "n"], {"notes.md"}),
    (["dbms-explain", "--db", ""], SCRIPTS),
    (["dbms-explain", "--db", "m"], {"mydb"}),
    (["dbms-explain", "SHOW"], set()),
    (["dbms-explain", "--algebra", "c"], {"course"}),
    (["dbms-check", ""], {"grade"}),
    (["dbms-check", "--db", "my"], {"mydb"}),
    (["dbms-check", "--search", ""], set()),
    (["dbms-check", "--db", "mydb", "x", ""], set()),
    (["dbms-check", "grade", ""], ALL),
    (["dbms-check", "grade", "mydb.txt", "--json", "n"], {"notes.md"}),
]

# The options offered after "-", and how each program's help lists them.
OPTION_LINES = {
    "dbms-csv": [(["dbms-csv", "-"], []), (["dbms-csv", "import", "--"], ["import"]),
                 (["dbms-csv", "export", "--"], ["export"])],
    "dbms-explain": [(["dbms-explain", "-"], [])],
    "dbms-check": [(["dbms-check", "-"], []), (["dbms-check", "grade", "--"], ["grade"])],
}
FUNCTION = {"dbms": "_dbms", "dbms-csv": "_dbms_csv", "dbms-explain": "_dbms_explain",
            "dbms-check": "_dbms_check"}


def quote(word):
    return "'" + word.replace("'", "'\\''") + "'"


def complete(completion, work, lines):
    """What each line completes to: a list of sets, in order."""
    script = [f"source {quote(completion)}"]
    for words in lines:
        script.append(f"COMP_WORDS=({' '.join(quote(w) for w in words)}); "
                      f"COMP_CWORD={len(words) - 1}; COMPREPLY=(); {FUNCTION[words[0]]}; "
                      "printf '%s\\n' \"${COMPREPLY[@]}\"; echo '@@end'")
    done = subprocess.run(["bash", "--norc", "--noprofile", "-c", "\n".join(script)], cwd=work,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
    if done.returncode != 0 or done.stderr:
        raise RuntimeError(f"bash: status {done.returncode}: {done.stderr.decode()}")
    chunks = done.stdout.decode().split("@@end\n")[:-1]
    return [{word for word in chunk.split("\n") if word} for chunk in chunks]


def listed_options(program, subcommand):
    """The long options that PROGRAM [SUBCOMMAND] --help lists."""
    done = subprocess.run([program] + subcommand + ["--help"], stdout=subprocess.PIPE, timeout=60)
    return set(re.findall(r"^\s+(?:-\w,)?(--[\w-]+)", done.stdout.decode(), re.M))


def main():
    completion, build, programs = os.path.abspath(sys.argv[1]), sys.argv[2], sys.argv[3:]
    failures = []
    with tempfile.TemporaryDirectory(prefix="dbms-completion-") as work:
        for name in FILES:
            os.makedirs(os.path.dirname(os.path.join(work, name)), exist_ok=True)
            open(os.path.join(work, name), "w").close()
        got = complete(completion, work, [words for words, _ in CASES])
        for (words, expected), offered in zip(CASES, got):
            if offered != expected:
                failures.append(f"{' '.join(words)}|: offers {sorted(offered)}, "
                                f"expected {sorted(expected)}")
        checked = [(program, words, sub) for program in programs
                   for words, sub in OPTION_LINES.get(program, [])]
        got = complete(completion, work, [words for _, words, _ in checked])
        for (program, words, sub), offered in zip(checked, got):
            listed = listed_options(os.path.join(build, program), sub)
            if offered != listed:
                failures.append(f"{' '.join(words)}|: offers {sorted(offered)}, but "
                                f"{' '.join([program] + sub)} --help lists {sorted(listed)}")
    for failure in failures:
        print(failure)
    print(f"{len(CASES) + len(checked)} completions, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
