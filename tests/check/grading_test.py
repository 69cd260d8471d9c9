#!/usr/bin/env python3
"""dbms-check grade: a submission read as the shell would end it, and the
grader's sturdiness against hostile submissions, keys and outputs.

    grading_test.py DBMS_CHECK [--no-memory-limit]

The table CASES grades one submission each against the key below (on the
fixture of check_test.py) and checks the verdicts, the feedback of each
exercise and the notes on the submission as a whole; every feedback must be
the grader's own words (no ".help", nothing of a terminal) and the results
file must parse. The other checks run the grader on what broke it before:
bytes that are not UTF-8, values out of range in a key, outputs that name an
input, a standard output closed or full, a FIFO, many intermediate relations,
slow statements against the time budgets, a killed parent, and a key whose
database OPENs another script. --no-memory-limit (sanitized builds) leaves
out the check that needs an address-space limit.
"""
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))

KEY = """\
databases = ["fixture"]

[[exercise]]
name = "leeds"
points = 2
answers = ['select ( town == "Leeds" ) Pupil']

[[exercise]]
name = "towns"
set = true
visibility = "hidden"
answers = ['project ( town ) Pupil']

[[exercise]]
name = "names"
attribute_order = "any"
answers = ['project ( name , town ) Pupil']

[[exercise]]
name = "strict"
answers = ['project ( name , town ) Pupil']
"""

LEEDS = 'leeds <- select ( town == "Leeds" ) Pupil ;\n'

# name, the submission's bytes, {exercise: (verdict, [texts of its feedback])},
# [texts of the notes on the submission]
CASES = [
    ("a mistake closed and stored again",
     b'leeds <- select ( town == Leeds ) Pupil ;\nCLOSE leeds ;\n' + LEEDS.encode(),
     {"leeds": ("correct", [])}, []),
    ("a name stored twice: the first counts",
     b'leeds <- select ( town == Leeds ) Pupil ;\n' + LEEDS.encode(),
     {"leeds": ("different result",
                ["Your statement (line 1): leeds <- select ( town == Leeds ) Pupil ;",
                 "Line 2 stores leeds again, while the one of line 1 is still there",
                 "write CLOSE leeds ; before line 2."])}, []),
    ("a name used for two exercises",
     LEEDS.encode() + b'leeds <- project ( town ) Pupil ;\n',
     {"leeds": ("correct", ["Line 2's result has the attributes of the answer to towns: "
                            "the name leeds is used for two exercises"]),
      "towns": ("missing", ["No statement of the submission stores towns"])}, []),
    ("files, the key's relations and EXIT passed over",
     b'OPEN fixture ;\nINSERT INTO Pupil VALUES FROM ( 9 , "Zed" , 1 , "Leeds" ) ;\n'
     b'CREATE TABLE Club ( x INTEGER ) ;\n' + LEEDS.encode() +
     b'SAVE stolen ;\nEXIT ;\ntowns <- project ( town ) Pupil ;\n',
     {"leeds": ("correct", []),
      "towns": ("missing", ["Line 7 stores towns, but it comes after the EXIT of line 6"])},
     ["line 1: OPEN fixture ; was passed over: a submission opens no script",
      "lines 2-3 were passed over: they change relations of the exercise's database "
      "(Pupil, Club)",
      "line 5: SAVE stolen ; was passed over: a submission writes no file",
      "line 6: EXIT ends the submission there, as it ends a run of the shell; "
      "the 1 line after it did not run."]),
    ("a relation of constants",
     b'CREATE TABLE leeds ( id INTEGER , name VARCHAR(10) , form INTEGER , town VARCHAR(12) ) '
     b'PRIMARY KEY ( id ) ;\nINSERT INTO leeds VALUES FROM ( 1 , "Ann" , 3 , "Leeds" ) ;\n'
     b'INSERT INTO leeds VALUES FROM ( 3 , "Cy" , 4 , "Leeds" ) ;\n',
     {"leeds": ("correct", [])}, []),
    ("a relation the answer reads, changed by INSERT",
     b'CREATE TABLE more ( id INTEGER , name VARCHAR(10) , form INTEGER , town VARCHAR(12) ) '
     b';\nt <- select ( town == "Leeds" ) Pupil ;\n'
     b'INSERT INTO more VALUES FROM ( 9 , "Zed" , 1 , "York" ) ;\nleeds <- t + more ;\n',
     {"leeds": ("different result", ["Your statement (line 4): leeds <- t + more ;",
                                     "9  | Zed  | 1    | York"])}, []),
    ("lines that are no statements",
     b'SELECT town FROM Pupil ;\nleeds <- select ( town == "Leeds" ) Pupil\n'
     b'towns = project ( town ) Pupil ;\n',
     {"leeds": ("missing", ["Line 2 looks like the answer, but it is no statement: it does not "
                            "end with a blank and `;`"]),
      "towns": ("missing", ["Line 3 looks like the answer, but it is no statement of this "
                            "language"])},
     ["line 1: SELECT town FROM Pupil ; is no statement of this language",
      "line 3: towns = project ( town ) Pupil ; is no statement of this language"]),
    ("a symbol of the blackboard in a query",
     'leeds <- σ town = "Leeds" ( Pupil ) ;\n'.encode(),
     {"leeds": ("not evaluable", ["Your statement (line 1)", "It could not be evaluated"])},
     []),
    ("stored, then closed",
     LEEDS.encode() + b'CLOSE leeds ;\n',
     {"leeds": ("missing", ["Line 1 stores leeds, but line 2 closes it, and no statement after "
                            "that stores it again."])}, []),
    ("a byte-order mark and Windows line ends",
     b'\xef\xbb\xbf' + LEEDS.encode().replace(b"\n", b"\r\n") +
     b'towns <- project ( town ) Pupil ;\r\n',
     {"leeds": ("correct", []), "towns": ("correct", [])}, []),
    ("attributes in another order",
     b'names <- project ( town , name ) Pupil ;\nstrict <- project ( town , name ) Pupil ;\n',
     {"names": ("correct", ["Its attributes are in another order, which this exercise accepts: "
                            "(town, name) where the expected result has (name, town)."]),
      "strict": ("different result", ["The same attributes in another order"])}, []),
    ("a byte that is not UTF-8",
     b'leeds <- select ( town != "Caf\xe9" ) Pupil ;\ntowns <- project ( town ) Pupil ;\n',
     {"leeds": ("different result", ['select ( town != "Caf\\xE9" ) Pupil']),
      "towns": ("correct", [])}, []),
]


def run(args, cwd, timeout=120):
    """Status, standard output and standard error; a status of None when the
    run did not end within `timeout` seconds."""
    try:
        done = subprocess.run(args, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              timeout=timeout)
    except subprocess.TimeoutExpired:
        return None, "", f"did not end within {timeout} s"
    return done.returncode, done.stdout.decode(errors="replace"), done.stderr.decode(
        errors="replace")


def setup(folder, key=KEY):
    shutil.copy(os.path.join(HERE, "fixture.txt"), folder)
    with open(os.path.join(folder, "key.toml"), "w") as f:
        f.write(key)


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def check_cases(checker, folder):
    """The table: each submission graded alone, to JSON."""
    setup(folder)
    failed = 0
    for name, submission, expected, notes in CASES:
        write(os.path.join(folder, "s.txt"), submission)
        if os.path.exists(os.path.join(folder, "out.json")):
            os.remove(os.path.join(folder, "out.json"))
        status, output, errors = run([checker, "grade", "key.toml", "s.txt", "--json", "out.json",
                                      "--feedback"], folder)
        problems = [] if status == 0 else [f"status {status}: {errors}"]
        try:
            with open(os.path.join(folder, "out.json"), encoding="utf-8") as f:
                results = json.load(f)
        except (OSError, ValueError) as error:
            print(f"{name}: no results file that parses: {error}\n{output}{errors}")
            failed += 1
            continue
        tests = {test["name"]: test for test in results["tests"]}
        for exercise, (verdict, texts) in expected.items():
            test = tests[exercise]
            if (test["status"] == "passed") != (verdict == "correct"):
                problems.append(f"{exercise}: {test['status']}")
            if f"  {exercise}" not in output or verdict not in output.split(f"  {exercise}")[1]:
                problems.append(f"{exercise}: not {verdict!r} in the table")
            problems += [f"{exercise}: no {text!r}" for text in texts
                         if text not in test["output"]]
        problems += [f"notes: no {text!r}" for text in notes
                     if text not in results.get("output", "")]
        if not notes and "output" in results:
            problems.append(f"notes where none were due: {results['output']!r}")
        everything = output + json.dumps(results)
        problems += [f"terminal words: {word!r}" for word in (".help", "terminal", "Tab ")
                     if word in everything]
        if tests["towns"].get("visibility") != "hidden" or "visibility" in tests["leeds"]:
            problems.append("visibility not as the key sets it")
        if os.path.exists(os.path.join(folder, "stolen.txt")):
            problems.append("a SAVE wrote its file")
        if problems:
            failed += 1
            print(f"{name}: " + "; ".join(problems) + "\n" + output + errors)
    return len(CASES) - failed, failed


def check_outputs(checker, folder):
    """--json refused when it would replace an input; a standard output
    closed or full ends only the tables; a file name that is not UTF-8."""
    setup(folder)
    os.mkdir(os.path.join(folder, "subs"))
    for s in range(30):
        write(os.path.join(folder, "subs", f"s{s:02}.txt"), LEEDS.encode())
    problems = []
    key_text = open(os.path.join(folder, "key.toml"), "rb").read()
    first = os.path.join("subs", "s00.txt")
    for target, what in (("key.toml", "the key"), (first, "a submission"),
                         ("fixture.txt", "the database")):
        before = open(os.path.join(folder, target), "rb").read()
        status, output, errors = run([checker, "grade", "key.toml", "subs/s01.txt", first,
                                      "--json", target], folder)
        if status != 2 or "--json " + target not in errors or output:
            problems.append(f"--json {what}: status {status}\n{output}{errors}")
        if open(os.path.join(folder, target), "rb").read() != before:
            problems.append(f"--json {what}: the file was replaced")
    # As `--json subs/*.txt` expands: the first submission taken for the file.
    status, output, errors = run([checker, "grade", "key.toml", "--json", first,
                                  "subs/s01.txt"], folder)
    if status != 2 or open(os.path.join(folder, first), "rb").read() != LEEDS.encode():
        problems.append(f"--json subs/*.txt: status {status}: {errors}")
    if open(os.path.join(folder, "key.toml"), "rb").read() != key_text:
        problems.append("the key changed")

    subs = sorted(os.path.join("subs", name) for name in os.listdir(os.path.join(folder, "subs")))
    reader = subprocess.Popen([checker, "grade", "key.toml", *subs, "--json", "piped.json"],
                              cwd=folder, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    reader.stdout.readline()
    reader.stdout.close()  # as `| head -1` does
    status = reader.wait(timeout=120)
    errors = reader.stderr.read().decode()
    try:
        with open(os.path.join(folder, "piped.json")) as f:
            graded = len(json.load(f)["submissions"])
    except (OSError, ValueError):
        graded = 0
    if status != 0 or graded != len(subs) or errors:
        problems.append(f"closed standard output: status {status}, {graded} graded: {errors}")

    if os.path.exists("/dev/full"):
        with open("/dev/full", "w") as full:
            done = subprocess.run([checker, "grade", "key.toml", subs[0], "--json", "full.json"],
                                  cwd=folder, stdout=full, stderr=subprocess.PIPE, timeout=120)
        errors = done.stderr.decode()
        if (done.returncode != 1 or not os.path.exists(os.path.join(folder, "full.json")) or
                not errors.startswith("dbms-check: cannot write standard output: ")):
            problems.append(f"full standard output: status {done.returncode}: {errors}")

    latin = os.path.join(folder.encode(), b"al\xe9ce.txt")
    write(latin, LEEDS.encode())
    done = subprocess.run([checker.encode(), b"grade", b"key.toml", latin, b"--json", b"n.json"],
                          cwd=folder, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
    try:
        with open(os.path.join(folder, "n.json"), encoding="utf-8") as f:
            named = json.load(f)["tests"][0]["status"] == "passed"
    except (OSError, ValueError):
        named = False
    if done.returncode != 0 or not named:
        problems.append(f"a file name that is not UTF-8: status {done.returncode}")
    leftovers = [name for name in os.listdir(folder) if name.startswith(".dbms-")]
    if leftovers:
        problems.append(f"temporary files left: {leftovers}")
    if problems:
        print("outputs: " + "\n".join(problems))
    return (0, 1) if problems else (1, 0)


KEY_ERRORS = [
    ("points = inf", "line 5: points must be a number, 0 or more"),
    ("points = nan", "line 5: points must be a number, 0 or more"),
    ("points = 1e300", "line 5: points must be at most 1000000"),
    ("search = 1e30", "line 5: search must be at most 1000000"),
    ("search = 2.5", "line 5: search must be a whole number of databases"),
    ("time_limit = inf", "line 5: time_limit must be a number, 0 or more"),
    ('visibility = "secret"', 'line 5: visibility must be one of "visible", "hidden"'),
    ('attribute_order = "sorted"', 'line 5: attribute_order must be one of "same", "any"'),
    ('"odd\\u001bkey" = 1', "line 5: a key with control characters is not a key of an exercise"),
    # A letter beyond ASCII where the TOML reader looks for a blank.
    ("points = 2 σ", "line 5: Error while parsing key-value pair: expected a comment or whitespace"),
]


def check_key_values(checker, folder):
    """Key values out of range, names that no terminal should see, and keys
    that are no regular file: refused with the reason, never an abort."""
    setup(folder)
    write(os.path.join(folder, "s.txt"), LEEDS.encode())
    cases = [(f'databases = ["fixture"]\n[[exercise]]\nname = "q"\nanswers = ["Pupil"]\n{line}\n',
              "key.toml", expected) for line, expected in KEY_ERRORS]
    cases += [
        ('databases = ["fixture"]\n[[exercise]]\nanswers = ["Pupil"]\nname = "a\\u0000b"\n',
         "key.toml", "line 4: an exercise's name is the relation its answer stores"),
        ('databases = ["fixture"]\n[[exercise]]\nname = "Pupil"\nanswers = ["Pupil"]\n',
         "key.toml", "Pupil: the exercise's name is a relation of fixture"),
        (None, "folder", "folder: Is a directory"),
        (None, "fifo", "fifo: not a regular file"),
    ]
    os.mkdir(os.path.join(folder, "folder"))
    os.mkfifo(os.path.join(folder, "fifo"))
    failed = 0
    for text, path, expected in cases:
        if text is not None:
            with open(os.path.join(folder, path), "w") as f:
                f.write(text)
        status, output, errors = run([checker, "grade", path, "s.txt"], folder, timeout=20)
        if status != 2 or expected not in errors or output or "\x1b" in errors:
            failed += 1
            print(f"key {expected!r}: status {status}\n{output}{errors!r}")
    # A FIFO among the submissions is refused; the others are graded.
    setup(folder)
    status, output, errors = run([checker, "grade", "key.toml", "fifo", "s.txt"], folder,
                                 timeout=20)
    if status != 1 or "cannot read fifo: not a regular file" not in errors or "s.txt: " not in output:
        failed += 1
        print(f"a FIFO as a submission: status {status}\n{output}{errors}")
    return len(cases) + 1 - failed, failed


def check_key_letters(checker, folder):
    """A key whose answer continues after a line-ending backslash with a
    letter beyond ASCII (σ): the TOML reader skips the blanks before the
    letter, and must read it as the answer's first letter."""
    setup(folder, 'databases = ["fixture"]\nalgebra = "course"\n\n'
                  '[[exercise]]\nname = "leeds"\n'
                  'answers = ["""\\\n    σ ( town == \\"Leeds\\" ) Pupil"""]\n')
    write(os.path.join(folder, "s.txt"), LEEDS.encode())
    status, output, errors = run([checker, "grade", "key.toml", "s.txt"], folder)
    if status != 0 or "leeds  1 of 1  correct" not in output:
        print(f"letters after a line-ending backslash: status {status}\n{output}{errors}")
        return 0, 1
    return 1, 0


def slow_lines(count):
    """A product of 390,625 tuples, then `count` differences, each reading the last."""
    lines = ["p <- Pupil * ( Pupil * ( Pupil * ( Pupil * ( Pupil * ( Pupil * ( Pupil * Pupil ) "
             ") ) ) ) ) ;", "q1 <- p - p ;"]
    lines += [f"q{i} <- p - q{i - 1} ;" for i in range(2, count + 1)]
    return "\n".join(lines) + "\n"


def check_limits(checker, folder, memory_limit):
    """Memory in proportion to the submission; the budgets of time."""
    setup(folder)
    problems = []
    if memory_limit:
        many = "".join(f"r{i} <- Pupil ;\n" for i in range(4000)) + LEEDS
        write(os.path.join(folder, "many.txt"), many.encode())
        status, output, _ = run([checker, "grade", "key.toml", "many.txt", "--memory-limit", "400",
                                 "--json", "many.json"], folder)
        with open(os.path.join(folder, "many.json")) as f:
            leeds = json.load(f)["tests"][0]
        if leeds["status"] != "passed":
            problems.append(f"4,000 intermediates: {leeds['output']}")

    write(os.path.join(folder, "slow.txt"), (slow_lines(12) + LEEDS).encode())
    key = KEY + '\n[[exercise]]\nname = "q12"\nanswers = [\'select ( id == "0" ) Pupil\']\n'
    setup(folder, key)
    # Each statement may take long (a sanitized build is slow): only the
    # budget of the answer is to stop it.
    status, output, _ = run([checker, "grade", "key.toml", "slow.txt", "--answer-limit", "0.2",
                             "--time-limit", "60", "--json", "answer.json"], folder)
    with open(os.path.join(folder, "answer.json")) as f:
        tests = {t["name"]: t for t in json.load(f)["tests"]}
    if ("0.2 s of processor time an answer may take" not in tests["q12"]["output"] or
            tests["leeds"]["status"] != "passed"):
        problems.append("the budget of an answer:\n" + json.dumps(tests, indent=1))
    started = time.monotonic()
    status, output, _ = run([checker, "grade", "key.toml", "slow.txt", "--submission-limit", "0.3",
                             "--json", "whole.json"], folder)
    with open(os.path.join(folder, "whole.json")) as f:
        tests = json.load(f)["tests"]
    if not all("a submission may take" in t["output"] for t in tests):
        problems.append("the budget of a submission:\n" + json.dumps(tests, indent=1))
    if time.monotonic() - started > 60:
        problems.append("the budget of a submission did not shorten the grading")
    if problems:
        print("limits: " + "\n".join(problems))
    return (0, 1) if problems else (1, 0)


def descendants(pid):
    """The processes below `pid`, from /proc."""
    found = []
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/stat") as f:
                parent = int(f.read().rsplit(")", 1)[1].split()[1])
        except (OSError, ValueError, IndexError):
            continue
        if parent == pid:
            found.append(int(name))
    return found


def check_orphan(checker, folder):
    """A grading child ends with its parent, even when the parent is killed."""
    setup(folder)
    write(os.path.join(folder, "long.txt"),
          b"leeds <- Pupil * ( Pupil * ( Pupil * ( Pupil * ( Pupil * ( Pupil * ( Pupil * "
          b"( Pupil * ( Pupil * Pupil ) ) ) ) ) ) ) ) ;\n")
    parent = subprocess.Popen([checker, "grade", "key.toml", "long.txt", "--time-limit", "60",
                               "--memory-limit", "0", "--submission-limit", "0"], cwd=folder,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    children = []
    deadline = time.monotonic() + 20
    while not children and time.monotonic() < deadline:
        time.sleep(0.05)
        children = descendants(parent.pid)
    parent.kill()
    parent.wait()
    deadline = time.monotonic() + 5
    alive = children
    while alive and time.monotonic() < deadline:
        time.sleep(0.05)
        alive = [c for c in children if os.path.exists(f"/proc/{c}") and
                 open(f"/proc/{c}/stat").read().rsplit(")", 1)[1].split()[0] != "Z"]
    for child in alive:
        os.kill(child, signal.SIGKILL)
    if not children or alive:
        print(f"orphan: children {children}, still running after the parent: {alive}")
        return 0, 1
    return 1, 0


def check_key_folder(checker, folder):
    """A key's database that OPENs another script reads it from the key's
    folder, not from the working one, which holds a decoy of that name."""
    key_folder = os.path.join(folder, "key")
    elsewhere = os.path.join(folder, "elsewhere")
    os.mkdir(key_folder)
    os.mkdir(elsewhere)
    shutil.copy(os.path.join(HERE, "fixture.txt"), os.path.join(key_folder, "base.txt"))
    write(os.path.join(key_folder, "db.txt"), b"OPEN base ;\n")
    with open(os.path.join(key_folder, "key.toml"), "w") as f:
        f.write("databases = [\"db\"]\n[[exercise]]\nname = \"leeds\"\n"
                "answers = ['select ( town == \"Leeds\" ) Pupil']\n")
    fixture = open(os.path.join(HERE, "fixture.txt"), "rb").read().splitlines(keepends=True)
    write(os.path.join(elsewhere, "base.txt"),
          b"".join(line for line in fixture if b'"Leeds" )' not in line or b"Pupil" not in line))
    write(os.path.join(elsewhere, "empty.txt"), b'leeds <- select ( town == "Nowhere" ) Pupil ;\n')
    status, output, errors = run([checker, "grade", "../key/key.toml", "empty.txt"], elsewhere)
    if status != 0 or "different result" not in output:
        print(f"key folder: status {status}\n{output}{errors}")
        return 0, 1
    return 1, 0


def main():
    checker = os.path.abspath(sys.argv[1])
    memory_limit = "--no-memory-limit" not in sys.argv[2:]
    passed = failed = 0
    checks = [check_cases, check_outputs, check_key_values, check_key_letters, check_orphan,
              check_key_folder,
              lambda c, f: check_limits(c, f, memory_limit)]
    for check in checks:
        with tempfile.TemporaryDirectory(prefix="dbms-grading-") as folder:
            p, f = check(checker, folder)
            passed, failed = passed + p, failed + f
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
