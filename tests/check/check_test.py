#!/usr/bin/env python3
"""dbms-check on a small fixture: comparisons, counterexamples, search and grading.

    check_test.py DBMS_CHECK DBMS

The comparisons are a table of query pairs on fixture.txt, each run with
--db fixture. For every pair that differs in tuples, the counterexample the
checker saves (--save) is replayed through dbms itself: the two queries must
still differ on it, and once any single INSERT line is left out they must
agree, so the counterexample is 1-minimal and really tells them apart. The
search finds a difference that the fixture hides. The grading runs the key
of class/ over three submissions (correct, wrong, runaway) and one that
cannot be read, and compares the JSON it writes with class/expected.json.
"""
import collections
import json
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
RELATION_RULE = "-" * 26
ATTRIBUTE_RULE = "-" * 13

# query and reference are statements storing q and r (the last line of each
# stores the result), so that dbms can show them; `expect` lists texts the
# report must hold.
Case = collections.namedtuple("Case", "name query reference options status expect")

CASES = [
    Case("equal", 'select ( town == "Leeds" ) Pupil', 'r <- select ( town == "Leeds" ) Pupil ;',
         [], 0, ["Same result on this database: 2 tuples of (id, name, form, town).",
                 "no proof"]),
    Case("equal other way", "q <- Club + Club ;", "r <- Club - ( Club - Club ) ;", [], 0,
         ["Same result"]),
    Case("ordering", 'q <- select ( form > "3" ) Pupil ;', 'r <- select ( form >= "3" ) Pupil ;',
         [], 1, ["Different tuples on this database: 3 tuples in the query's result, 5 tuples",
                 "of 1 tuple", "The reference's result has 1 tuple"]),
    Case("join", "q <- Pupil * Club ;", "r <- select ( id == pupil ) ( Pupil * Club ) ;", [], 1,
         ["of 2 tuples", "CREATE TABLE Pupil", "CREATE TABLE Club"]),
    Case("repeats", "q <- project ( town ) Pupil ;",
         "t <- project ( town ) Pupil ;\nnone <- select ( town == \"-\" ) t ;\nr <- none + t ;",
         [], 1, ["In both, but not as often:", "(2 times in the query's result, 1 in"]),
    Case("repeats as sets", "q <- project ( town ) Pupil ;",
         "t <- project ( town ) Pupil ;\nnone <- select ( town == \"-\" ) t ;\nr <- none + t ;",
         ["--set"], 0, ["Same result"]),
    Case("order", "q <- project ( name , town ) Pupil ;", "r <- project ( town , name ) Pupil ;",
         [], 1, ["The same attributes in another order: (name, town) in the query's result, "
                 "(town, name) in the reference's result.", "the tuples are the same"]),
    Case("order and tuples", "q <- project ( name , town ) Visitor ;",
         "r <- project ( town , name ) Pupil ;", [], 1,
         ["The same attributes in another order", "the tuples differ as well", "of 1 tuple"]),
    Case("attributes", "q <- project ( name ) Pupil ;", "r <- project ( town ) Pupil ;", [], 1,
         ["Different attributes: (name) in the query's result, (town) in the reference's"]),
    Case("sample relation", 'q <- select ( Lunch == "Pizza" ) Food ;',
         'r <- select ( Lunch != "Steak" ) Food ;', [], 1, ["DELETE FROM Food ;"]),
    Case("refused", 'q <- select ( form > "three" ) Pupil ;', "r <- Pupil + Pupil ;", [], 2,
         ["The query could not be evaluated:", "refused: "]),
    Case("fatal", 'q <- select ( town > "3" ) Pupil ;', "r <- Pupil + Pupil ;", [], 2,
         ["fatal: Attribute type is not an INTEGER."]),
    Case("missing relation", 'q <- select ( town == "Leeds" ) Pupils ;', "r <- Pupil + Pupil ;",
         [], 2, ["`Pupils` names no relation", "did you mean Pupil?"]),
    Case("not one of the six", 'q <- select ( town = "Leeds" ) Pupil ;', "r <- Pupil + Pupil ;",
         [], 2, ["`=` is none of == != >= <= > <"]),
    # A line off the answer's path reads Visitor: the counterexample holds it,
    # emptied, or the rename there would fail when the query is replayed on it.
    Case("lines off the answer's path", 't <- rename ( x , y ) Visitor ;\n'
         'q <- select ( town == "Leeds" ) Pupil ;', 'r <- select ( town != "York" ) Pupil ;', [],
         1, ["CREATE TABLE Visitor ( name VARCHAR(10) , town VARCHAR(12) ) ;"]),
    Case("writes no file", "SAVE copy ;\nq <- Pupil + Pupil ;", "r <- Pupil + Pupil ;", [], 2,
         ["not a query statement (name <- expression ;): SAVE copy ;"]),
    Case("reference", "q <- Pupil + Pupil ;", "r <- Pupil + Visitor ;", [], 2,
         ["The reference could not be evaluated:", "not union-compatible"]),
    # The last product holds 5 ** 16 tuples, more than any relation may: it is
    # refused before it starts, whatever the memory limit (none in a
    # sanitized build).
    Case("memory", "a <- Pupil * Pupil ;\nb <- a * a ;\nc <- b * b ;\nq <- c * c ;",
         "r <- Pupil + Pupil ;", [], 2, ["The query went over the memory limit."]),
    Case("time", "q <- Pupil * ( Pupil * ( Pupil * ( Pupil * ( Pupil * ( Pupil * ( Pupil * "
         "( Pupil * Pupil ) ) ) ) ) ) ) ;", "r <- Pupil + Pupil ;", ["--time-limit", "0.02"], 2,
         ["The query went over the time limit (0.02 s of processor time for a statement)."]),
    # The course algebra: sets, so a union either way round is the same; its
    # joins and division; its counterexamples begin with `.algebra course ;`.
    Case("course: union either way", "q <- project ( town ) Pupil + project ( town ) Visitor ;",
         "r <- project ( town ) Visitor + project ( town ) Pupil ;", ["--algebra", "course"], 0,
         ["Same result on this database: 3 tuples of (town)."]),
    Case("course: join and product", "q <- project ( name ) ( Pupil join ( id == pupil ) Club ) ;",
         "r <- project ( name ) select ( id == pupil ) ( Pupil * Club ) ;",
         ["--algebra", "course"], 0, ["Same result"]),
    Case("course: division", "q <- Club / project ( club ) Club ;",
         'r <- project ( pupil ) select ( club == "chess" ) Club & project ( pupil ) select '
         '( club == "drama" ) Club ;', ["--algebra", "course"], 1,
         ["Different tuples", ".algebra course ;", "CREATE TABLE Club"]),
    Case("course: refused", 'q <- select ( towm == "Leeds" ) Pupil ;', "r <- Pupil ;",
         ["--algebra", "course"], 2, ["refused: Failure to evaluate: no attribute is named towm"]),
]


def run(args, cwd, stdin=b""):
    done = subprocess.run(args, cwd=cwd, input=stdin, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=120)
    return done.returncode, done.stdout.decode(), done.stderr.decode()


def shown_tables(output):
    """[(attribute names, [tuples])] of every relation SHOW printed, in order."""
    lines = output.split("\n")
    tables = []
    i = 0
    while i < len(lines):
        if lines[i] != RELATION_RULE or i + 2 >= len(lines) or lines[i + 2] != ATTRIBUTE_RULE:
            i += 1
            continue
        i += 2
        names, columns = [], []
        while lines[i] == ATTRIBUTE_RULE:
            names.append(lines[i + 1])
            j = i + 4  # name, type, an empty line
            cells = []
            while lines[j] != ATTRIBUTE_RULE:
                cells.append(lines[j])
                j += 1
            columns.append(cells)
            i = j + 1
        assert lines[i] == RELATION_RULE, output
        tables.append((names, list(zip(*columns))))
        i += 1
    return tables


def differ(dbms, work, script_lines, query, reference, as_sets):
    """Whether the two differ in tuples once dbms has OPENed the script."""
    with open(os.path.join(work, "replay.txt"), "w") as f:
        f.write("".join(line + "\n" for line in script_lines))
    given = f"OPEN replay ;\n{query}\n{reference}\nSHOW q ;\nSHOW r ;\n".encode()
    status, output, _ = run([dbms], work, given)
    assert status == 0, output
    (q_names, q_tuples), (r_names, r_tuples) = shown_tables(output)[-2:]
    assert sorted(q_names) == sorted(r_names), (q_names, r_names)
    order = [q_names.index(name) for name in r_names]
    q_tuples = [tuple(t[k] for k in order) for t in q_tuples]
    if as_sets:
        return set(q_tuples) != set(r_tuples)
    return collections.Counter(q_tuples) != collections.Counter(r_tuples)


def keys_unique(lines):
    """Whether no two INSERT lines of a relation with a PRIMARY KEY give it the
    same key (the script as the checker writes it: one value a token)."""
    keys, seen = {}, set()
    for line in lines:
        tokens = line.split()
        if tokens[:2] == ["CREATE", "TABLE"] and "PRIMARY" in tokens:
            names = [t for t in tokens[tokens.index("PRIMARY") + 3:-2] if t != ","]
            attributes = tokens[4:tokens.index("PRIMARY") - 1]
            columns = [attributes[i] for i in range(0, len(attributes), 3)]
            keys[tokens[2]] = [columns.index(name) for name in names]
        elif tokens[:2] == ["INSERT", "INTO"] and tokens[2] in keys:
            values = line.split("( ", 1)[1].rsplit(" )", 1)[0].split(" , ")
            key = (tokens[2], tuple(values[i] for i in keys[tokens[2]]))
            if key in seen:
                return False
            seen.add(key)
    return True


def check_counterexample(dbms, work, case):
    """What is wrong with the saved counterexample, or ''."""
    with open(os.path.join(work, "ce.txt")) as f:
        lines = f.read().splitlines()
    if not keys_unique(lines):
        return "two tuples with the same PRIMARY KEY"
    as_sets = "--set" in case.options
    if not differ(dbms, work, lines, case.query, case.reference, as_sets):
        return "the queries agree on the counterexample"
    for i, line in enumerate(lines):
        if line.startswith("INSERT") and differ(dbms, work, lines[:i] + lines[i + 1:],
                                                case.query, case.reference, as_sets):
            return f"not 1-minimal: they still differ without {line}"
    return ""


def check_comparisons(checker, dbms, work):
    failed = 0
    for case in CASES:
        if os.path.exists(os.path.join(work, "ce.txt")):
            os.remove(os.path.join(work, "ce.txt"))
        args = [checker, "--db", "fixture", "--save", "ce"] + case.options
        status, output, errors = run(args + [case.query, case.reference], work)
        problems = [f"status {status}, not {case.status}"] if status != case.status else []
        problems += [f"no {text!r}" for text in case.expect if text not in output + errors]
        if os.path.exists(os.path.join(work, "copy.txt")):
            problems.append("a SAVE line wrote its file")
        if status == 1 and "They still differ" in output:
            problem = check_counterexample(dbms, work, case)
            if problem:
                problems.append(problem)
        if problems:
            failed += 1
            print(f"comparison {case.name}: {'; '.join(problems)}\n{output}{errors}")
    return len(CASES) - failed, failed


# The random databases: a difference the fixture hides, found and shrunk to
# a real counterexample; two queries that agree wherever each key is a key,
# which no database breaking a PRIMARY KEY may tell apart; and two that join
# the wrong pair of attributes, told apart only by a database whose
# attributes share values (exams.txt, written below: no value is in two
# attributes), which most seeds must find within N.
SELF_JOIN = ("p <- rename ( i2 , n2 , f2 , t2 ) Pupil ;\nj <- Pupil * p ;\n"
             "s <- select ( id == i2 ) j ;\nq <- project ( id , name , form , town ) s ;")
CLUB_JOIN = ("c <- rename ( p2 , c2 ) Club ;\nj <- Club * c ;\ns <- select ( pupil == p2 ) j ;\n"
             "t <- select ( club == c2 ) s ;\nq <- project ( pupil , club ) t ;")
SEARCHES = [
    # name, database, query, reference, N, the seeds, how many must tell them apart
    ("a hidden difference", "fixture", 'q <- select ( form > "4" ) Pupil ;',
     'r <- select ( form == "5" ) Pupil ;', 50, [1], 1),
    ("a key", "fixture", SELF_JOIN, "r <- project ( id , name , form , town ) Pupil ;", 300,
     [1, 2, 3], 0),
    ("a key of two attributes", "fixture", CLUB_JOIN, "r <- project ( pupil , club ) Club ;", 300,
     [1, 2, 3], 0),
    ("shared values", "exams",
     "f <- project ( eroom , ecode ) Exam ;\ne <- rename ( code , room ) f ;\n"
     "q <- Course - ( Course - e ) ;",
     "g <- rename ( code , room ) Exam ;\nr <- Course - ( Course - g ) ;", 100,
     list(range(1, 11)), 7),
]


def write_exams(work):
    lines = ["CREATE TABLE Course ( code VARCHAR(8) , room VARCHAR(8) ) ;"]
    lines += [f'INSERT INTO Course VALUES FROM ( "c{i}" , "r{i}" ) ;' for i in range(12)]
    lines.append("CREATE TABLE Exam ( ecode VARCHAR(8) , eroom VARCHAR(8) ) ;")
    lines += [f'INSERT INTO Exam VALUES FROM ( "e{i}" , "x{i}" ) ;' for i in range(12)]
    with open(os.path.join(work, "exams.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")


def check_search(checker, dbms, work):
    write_exams(work)
    failed = 0
    for name, database, query, reference, tries, seeds, apart in SEARCHES:
        case = Case(name, query, reference, [], 1, [])
        problems = []
        status, output, _ = run([checker, "--db", database, query, reference], work)
        if status != 0 or "Same result" not in output:
            problems.append(f"without --search: {output}")
        told = 0
        for seed in seeds:
            if os.path.exists(os.path.join(work, "ce.txt")):
                os.remove(os.path.join(work, "ce.txt"))
            args = [checker, "--db", database, "--search", str(tries), "--seed", str(seed)]
            status, output, _ = run(args + ["--save", "ce", query, reference], work)
            if status == 1 and "random small database number" in output:
                told += 1
                problem = check_counterexample(dbms, work, case)
                if problem:
                    problems.append(f"seed {seed}: {problem}")
            elif status != 0:
                problems.append(f"seed {seed}: status {status}:\n{output}")
            # The same seed, the same databases.
            if seed == seeds[0] and run(args + [query, reference], work)[1] != output:
                problems.append("a second run with the same seed differs")
        if (told < apart) if apart else told > 0:
            problems.append(f"{told} of {len(seeds)} seeds told them apart")
        if problems:
            failed += 1
            print(f"search {name}: " + "\n".join(problems))
    return len(SEARCHES) - failed, failed


def check_save_refused(checker, dbms, work):
    """--save never replaces the --db script it reads (by any name of it)."""
    os.symlink("fixture.txt", os.path.join(work, "alias.txt"))
    with open(os.path.join(work, "fixture.txt"), "rb") as f:
        before = f.read()
    failed = 0
    for name in ("fixture", "alias"):
        status, output, errors = run([checker, "--db", "fixture", "--save", name,
                                      'q <- select ( town == "Leeds" ) Pupil ;', "r <- Pupil + Pupil ;"], work)
        with open(os.path.join(work, "fixture.txt"), "rb") as f:
            after = f.read()
        if status != 2 or "would write the --db script" not in errors or after != before:
            failed += 1
            print(f"--save {name}: status {status}\n{output}{errors}")
    os.remove(os.path.join(work, "alias.txt"))
    return 2 - failed, failed


def check_grading(checker, work):
    """The key over three submissions and a missing one, to a JSON file."""
    shutil.copytree(os.path.join(HERE, "class"), os.path.join(work, "class"))
    shutil.copy(os.path.join(HERE, "fixture.txt"), work)
    folder = os.path.join(work, "class")
    args = [checker, "grade", "key.toml", "correct.txt", "wrong.txt", "runaway.txt",
            "absent.txt", "--json", "results.json"]
    status, output, errors = run(args, folder)
    problems = []
    if status != 1:
        problems.append(f"status {status}, not 1 (a submission could not be read)")
    if "absent.txt" not in errors:
        problems.append(f"the missing submission is not reported: {errors}")
    with open(os.path.join(HERE, "class", "expected.json")) as f:
        expected = json.load(f)
    with open(os.path.join(folder, "results.json")) as f:
        got = json.load(f)
    if got != expected:
        problems.append("results.json differs from expected.json:\n" + json.dumps(got, indent=2))
    # One submission: the platform's own format at the top level.
    status, output, _ = run([checker, "grade", "key.toml", "correct.txt", "--json", "one.json"],
                            folder)
    with open(os.path.join(folder, "one.json")) as f:
        one = json.load(f)
    single = {k: v for k, v in expected["submissions"][0].items() if k != "submission"}
    if status != 0 or one != single:
        problems.append(f"one submission: status {status}: {json.dumps(one, indent=2)}")
    if problems:
        print("grading: " + "\n".join(problems) + "\n" + output)
    return (0, 1) if problems else (1, 0)


COURSE_KEY = """databases = ["fixture"]
algebra = "course"

[[exercise]]
name = "members"
must_not_use = ["division", "/"]
answers = ['project ( name ) ( Pupil join ( id == pupil ) Club )']

[[exercise]]
name = "everyclub"
answers = ['Club / project ( club ) Club']

[[exercise]]
name = "towns"
algebra = "spec"
answers = ['project ( town ) Pupil']
"""
# Right throughout (a join written as a selection of the product); and a
# join the other way round (right as sets), a division written as an
# intersection, towns of other pupils.
COURSE_SUBMISSIONS = {
    "sets.txt": "members <- project ( name ) select ( id == pupil ) ( Pupil * Club ) ;\n"
                "everyclub <- Club / project ( club ) Club ;\n"
                "towns <- project ( town ) Pupil ;\n",
    "wrong.txt": 'members <- project ( name ) ( Club join ( pupil == id ) Pupil ) ;\n'
                 'everyclub <- project ( pupil ) select ( club == "chess" ) Club & project '
                 '( pupil ) select ( club == "drama" ) Club ;\n'
                 "towns <- project ( town ) Visitor ;\n",
}
COURSE_SCORES = {"sets.txt": [1, 1, 1], "wrong.txt": [1, 0, 0]}


def check_course_grading(checker, work):
    """A key of the course algebra, key-wide and for one exercise the language's own."""
    with open(os.path.join(work, "course.toml"), "w") as f:
        f.write(COURSE_KEY)
    for name, text in COURSE_SUBMISSIONS.items():
        with open(os.path.join(work, name), "w") as f:
            f.write(text)
    status, output, errors = run([checker, "grade", "course.toml", *COURSE_SUBMISSIONS,
                                  "--json", "course.json"], work)
    with open(os.path.join(work, "course.json")) as f:
        got = json.load(f)
    scores = {s["submission"]: [t["score"] for t in s["tests"]] for s in got["submissions"]}
    # The counterexample of the wrong division is a script of the course algebra.
    if status != 0 or scores != COURSE_SCORES or ".algebra course ;" not in json.dumps(got):
        print(f"course grading: status {status}, scores {scores}\n{output}{errors}")
        return 0, 1
    return 1, 0


def check_key_errors(checker, work):
    """A key that cannot be used is refused with its line, and nothing is graded."""
    cases = [
        ('[[exercise]]\nname = "q"\nanswers = ["Pupil + Pupil"]\ndatabases = ["fixture"]\n'
         'must_use = ["semijoin"]\n', "line 5: must_use: `semijoin` is not an operator"),
        ('algebra = "courses"\n[[exercise]]\nname = "q"\nanswers = ["Pupil"]\n',
         'line 1: algebra must be one of "course", "spec"'),
        ('databases = ["fixture"]\n[[exercise]]\nname = "q"\nanswer = ["Pupil"]\n',
         "line 4: `answer` is not a key of an exercise"),
        ('databases = ["fixture"]\n[[exercise]]\nname = "q"\nanswers = ["Pupils + Pupil"]\n',
         "q: accepted answer 1 cannot be evaluated on fixture"),
        ('databases = ["nowhere"]\n[[exercise]]\nname = "q"\nanswers = ["Pupil + Pupil"]\n',
         "cannot read nowhere.txt"),
    ]
    failed = 0
    for text, expected in cases:
        with open(os.path.join(work, "bad.toml"), "w") as f:
            f.write(text)
        with open(os.path.join(work, "nothing.txt"), "w") as f:
            f.write("")
        status, output, errors = run([checker, "grade", "bad.toml", "nothing.txt"], work)
        if status != 2 or expected not in errors or output:
            failed += 1
            print(f"key error {expected!r}: status {status}\n{output}{errors}")
    return len(cases) - failed, failed


def main():
    checker, dbms = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    passed = failed = 0
    with tempfile.TemporaryDirectory(prefix="dbms-check-") as work:
        shutil.copy(os.path.join(HERE, "fixture.txt"), work)
        for check in (check_comparisons, check_search, check_save_refused):
            p, f = check(checker, dbms, work)
            passed, failed = passed + p, failed + f
        for check in (check_grading, check_course_grading, check_key_errors):
            with tempfile.TemporaryDirectory(prefix="dbms-check-grade-") as folder:
                shutil.copy(os.path.join(HERE, "fixture.txt"), folder)
                p, f = check(checker, folder)
                passed, failed = passed + p, failed + f
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
