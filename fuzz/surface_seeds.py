#!/usr/bin/env python3
"""Writes seeds for one of the harnesses of the newer surfaces into FOLDER,
built from the existing tests, in the harness's own input format.

    fuzz/surface_seeds.py (csv | explain | completion | state | grading) FOLDER

- csv: the fixtures of tests/csv and the CSV bytes of the import cases of
  tests/csv/csv_test.py, each after two option bytes (see fuzz_csv_import.cpp),
  under a few choices of options;
- explain: the statements of tests/explain/explain_test.py's cases, and the
  standard input of every end-to-end case;
- completion: the statements of the end-to-end cases over the sample
  catalogue, with the cursor at a few places;
- state: histories like those of the terminal tests (past the limit, with a
  garbled line, without a final line break), each with a state folder;
- grading: the submissions of tests/check/grading_test.py's cases and of the
  classes in tests/check/ and examples/, alone and after the keys of those
  tests (their databases named db, as the harness writes it).
"""
import ast
import os
import re
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
TESTS = os.path.join(HERE, "..", "tests")
sys.path.insert(0, os.path.join(TESTS, "e2e"))
import case_file  # noqa: E402


def literal_lists(path, names):
    """The values of the top-level assignments `names` of a Python file."""
    with open(path) as f:
        tree = ast.parse(f.read())
    found = {}
    for node in tree.body:
        if isinstance(node, ast.Assign) and len(node.targets) == 1:
            target = node.targets[0]
            if isinstance(target, ast.Name) and target.id in names:
                try:
                    found[target.id] = ast.literal_eval(node.value)
                except ValueError:
                    pass
    return found


def case_inputs():
    cases = os.path.join(TESTS, "e2e", "cases")
    for name in sorted(os.listdir(cases)):
        if name.endswith(case_file.SUFFIX):
            yield name, case_file.read_file(os.path.join(cases, name)).given


def csv_seeds():
    fixtures = os.path.join(TESTS, "csv", "fixtures")
    files = [open(os.path.join(fixtures, n), "rb").read()
             for n in sorted(os.listdir(fixtures)) if n.endswith(".csv")]
    found = literal_lists(os.path.join(TESTS, "csv", "csv_test.py"), {"IMPORTS", "REFUSALS"})
    files += [case[2] for case in found.get("IMPORTS", [])]
    files += [case[1] for case in found.get("REFUSALS", [])]
    # options: plain, --tidy-names, --replace-quote, both, --names, --rename, ";"
    for i, data in enumerate(files):
        for choice, names in ((0, 0), (4, 0), (8, 0), (12, 1), (16, 1), (32, 2), (1, 0)):
            yield f"csv-{i}-{choice}", bytes([choice, names]) + data


def explain_seeds():
    with open(os.path.join(TESTS, "explain", "explain_test.py")) as f:
        tree = ast.parse(f.read())
    statements = []
    for node in ast.walk(tree):
        if isinstance(node, ast.Call) and getattr(node.func, "id", "") == "Case":
            if len(node.args) > 1 and isinstance(node.args[1], ast.List):
                statements.append([ast.literal_eval(e) for e in node.args[1].elts
                                   if isinstance(e, ast.Constant)])
    for i, lines in enumerate(statements):
        yield f"explain-{i}", "".join(line + "\n" for line in lines).encode()
    for name, given in case_inputs():
        yield "case-" + name.rsplit(".", 1)[0], given


def completion_seeds():
    catalogue = b"Food|Breakfast|Lunch|Dinner\nMoarFood|Dessert|Midnight Snack\ncaf\xc3\xa91|a\ncaf\xc3\xa92|b\n\n"
    count = 0
    for name, given in case_inputs():
        for line in given.split(b"\n")[:6]:
            if not line.strip():
                continue
            for cursor in (len(line), len(line) // 2, 3):
                yield f"completion-{count}", bytes([cursor % 256]) + catalogue + line
                count += 1


def folder(entries):
    """A state folder: (kind, name, content) entries in the harness's format."""
    data = b"\xff\xfe"
    for kind, name, content in entries:
        data += bytes([kind, len(name)]) + name + struct.pack("<H", len(content)) + content
    return data


def state_seeds():
    folders = [
        folder([]),
        folder([(0x80, b"20240101-000000-1", b"CREATE TABLE t ( id INTEGER ) ;\n"),
                (0x81, b"20240101-000000-2", b""), (0x82, b"20240101-000000-3", b""),
                (0x83, b"20240101-000000-4", b"SHOW t ;\n"), (0x84, b"dir", b""),
                (0x05, b"1-1", b"")]),
    ]
    histories = [
        b"".join(b"SHOW t%d ;\n" % i for i in range(1100)),
        b"SHOW a ;\nSHOW b ;",
        b"bad\x00line\n\nSHOW x ;\n" + b"y" * 70000 + b"\nSHOW z ;\n",
        b"caf\xe9 ;\r\nSHOW \xff\xfe ;\n",
        b"\x0f SHOW one ;\nSHOW two ;",
    ]
    for i, history in enumerate(histories):
        for j, state in enumerate(folders):
            yield f"state-{i}-{j}", history + state


def grading_seeds():
    sys.path.insert(0, os.path.join(TESTS, "check"))
    import grading_test  # noqa: E402
    submissions = [case[1] for case in grading_test.CASES]
    for folder in (os.path.join(TESTS, "check", "class"),
                   os.path.join(HERE, "..", "examples", "class")):
        submissions += [open(os.path.join(folder, n), "rb").read()
                        for n in sorted(os.listdir(folder)) if n.endswith(".txt")]
    keys = [grading_test.KEY.encode(),
            open(os.path.join(TESTS, "check", "class", "key.toml"), "rb").read()]
    keys = [re.sub(rb"databases = \[[^]]*\]", b'databases = ["db"]', key) for key in keys]
    for i, submission in enumerate(submissions):
        yield f"grading-{i}", submission
        for j, key in enumerate(keys):
            yield f"grading-{i}-{j}", key + b"\n----\n" + submission


def main():
    kind, out = sys.argv[1], sys.argv[2]
    seeds = {"csv": csv_seeds, "explain": explain_seeds, "completion": completion_seeds,
             "state": state_seeds, "grading": grading_seeds}[kind]
    for name, data in seeds():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
