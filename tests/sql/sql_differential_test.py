#!/usr/bin/env python3
"""The SQL of the course algebra against SQLite itself:
sql_differential_test.py PROGRAM [--seed N] [--databases N] [--queries N].

Random course-algebra queries on random databases: dbms (piped, with
--algebra course) shows each query's result and prints its SQL (the
statement `.sql query ;`), and SQLite, through Python's sqlite3 module, runs
that SQL on the same tables. The two sets of tuples must be the same, and
SQLite must take every statement. A query dbms refuses must be one the
generator could not know was wrong (none is expected); it is counted, and
fails the test when it is most of them.

The databases keep every attribute name to one type across relations (a, b,
k integers; c, d, e texts), so that union, difference, intersection, joins and
division all have operands that fit. Integers are written as SQL reads them
(no leading zeros) and texts are short, so both engines hold the same values.
The seed is fixed in make test; make fuzz runs longer with a seed of its own.
"""
import argparse
import os
import random
import sqlite3
import subprocess
import sys
import tempfile

INTEGERS = ["a", "b", "k"]
TEXTS = ["c", "d", "e"]
TYPES = {name: "INTEGER" for name in INTEGERS} | {name: "VARCHAR(8)" for name in TEXTS}
TEXT_VALUES = ["x", "y", "xy", "O'K"]
RELATIONS = ["r", "s", "t", "u"]
PROMPT = "Enter DBMS Commands: "
COMPARISONS = ["==", "!=", "<", "<=", ">", ">="]


def value(name, rnd):
    if TYPES[name] == "INTEGER":
        return rnd.choice([-1, 0, 1, 1, 2, 2, 3])
    return rnd.choice(TEXT_VALUES[:2] * 3 + TEXT_VALUES[2:])


def literal(name, rnd):
    v = value(name, rnd)
    return str(v) if isinstance(v, int) else f'"{v}"'


class Generator:
    def __init__(self, rnd, schemas):
        self.rnd = rnd
        self.schemas = schemas  # relation -> attribute names

    def condition(self, schema, depth=0):
        rnd = self.rnd
        roll = rnd.random()
        if depth < 2 and roll < 0.15:
            return "not ( " + self.condition(schema, depth + 1) + " )"
        if depth < 2 and roll < 0.35:
            word = rnd.choice(["and", "or"])
            return ("( " + self.condition(schema, depth + 1) + " " + word + " "
                    + self.condition(schema, depth + 1) + " )")
        left = rnd.choice(schema)
        same = [n for n in schema if TYPES[n] == TYPES[left]]
        right = rnd.choice(same) if rnd.random() < 0.3 else literal(left, rnd)
        sides = [left, right]
        if rnd.random() < 0.2:
            sides.reverse()
        return f"{sides[0]} {rnd.choice(COMPARISONS)} {sides[1]}"

    def self_join(self):
        """A relation with itself, renamed apart, its names qualified."""
        rnd = self.rnd
        name = rnd.choice(RELATIONS)
        schema = self.schemas[name]
        left, right = rnd.choice(schema), rnd.choice(schema)
        kept = [f"{name}.{left}", f"s2.{right}"] if left != right else [f"{name}.{left}"]
        compare = rnd.choice(COMPARISONS)
        product = rnd.choice([f"( {name} * rename s2 {name} )", f"( {name} × ρ s2 {name} )"])
        text = (f"project ( {' , '.join(kept)} ) ( select ( {name}.{left} {compare} s2.{left} ) "
                f"{product} )")
        return text, [left, right] if left != right else [left]

    def expression(self, depth):
        """(text, attribute names) of a random expression, its attribute
        names all different."""
        rnd = self.rnd
        if depth <= 0 or rnd.random() < 0.2:
            name = rnd.choice(RELATIONS)
            return name, list(self.schemas[name])
        kind = rnd.choice(["select", "project", "rename", "setop", "setop", "join", "join",
                           "product", "theta", "divide", "self"])
        if kind == "self":
            return self.self_join()
        text, schema = self.expression(depth - 1)
        if kind == "select":
            word = rnd.choice(["select", "σ"])
            return f"{word} ( {self.condition(schema)} ) ( {text} )", schema
        if kind == "project":
            kept = rnd.sample(schema, rnd.randint(1, len(schema)))
            return f"project ( {' , '.join(kept)} ) ( {text} )", kept
        if kind == "rename":
            # A new name of the same type, not yet in the schema.
            old = rnd.choice(schema)
            pool = INTEGERS if TYPES[old] == "INTEGER" else TEXTS
            free = [n for n in pool if n not in schema]
            if not free:
                return text, schema
            new = rnd.choice(free)
            renamed = [new if n == old else n for n in schema]
            return f"rename ( {new} <- {old} ) ( {text} )", renamed
        other, other_schema = self.expression(depth - 1)
        if kind == "setop":
            if not set(schema) <= set(other_schema):
                other, other_schema = text, schema
            op = rnd.choice(["+", "-", "&", "∪", "−", "∩", "intersect"])
            return f"( {text} ) {op} project ( {' , '.join(schema)} ) ( {other} )", schema
        if kind == "join":
            joined = schema + [n for n in other_schema if n not in schema]
            return f"( {text} ) {rnd.choice(['join', '⋈'])} ( {other} )", joined
        if kind in ("product", "theta"):
            # Operands without a shared name: the other's renamed apart.
            overlap = [n for n in other_schema if n in schema]
            if overlap:
                return self.expression(depth - 1)
            if kind == "product":
                return f"( {text} ) * ( {other} )", schema + other_schema
            both = schema + other_schema
            return f"( {text} ) join ( {self.condition(both)} ) ( {other} )", both
        # Division by a projection of another expression onto some of ours.
        if len(schema) < 2:
            return text, schema
        shared = [n for n in schema if n in other_schema]
        if not shared or len(shared) == len(schema):
            divisor = rnd.sample(schema, rnd.randint(1, len(schema) - 1))
            return (f"( {text} ) / project ( {' , '.join(divisor)} ) ( select ( "
                    f"{self.condition(divisor)} ) ( {text} ) )",
                    [n for n in schema if n not in divisor])
        divisor = rnd.sample(shared, rnd.randint(1, len(shared)))
        return (f"( {text} ) / project ( {' , '.join(divisor)} ) ( {other} )",
                [n for n in schema if n not in divisor])


def random_database(rnd):
    schemas, rows = {}, {}
    for name in RELATIONS:
        attributes = rnd.sample(INTEGERS + TEXTS, rnd.randint(1, 3))
        schemas[name] = attributes
        tuples = set()
        for _ in range(rnd.choice([0, 2, 4, 6, 8, 10])):
            tuples.add(tuple(value(a, rnd) for a in attributes))
        rows[name] = sorted(tuples, key=repr)
    return schemas, rows


def script(schemas, rows):
    lines = []
    for name, attributes in schemas.items():
        columns = " , ".join(f"{a} {TYPES[a]}" for a in attributes)
        lines.append(f"CREATE TABLE {name} ( {columns} ) ;")
        for row in rows[name]:
            values = " , ".join(str(v) if isinstance(v, int) else f'"{v}"' for v in row)
            lines.append(f"INSERT INTO {name} VALUES FROM ( {values} ) ;")
    return lines


def shown_relations(output):
    """The relations SHOW displayed, in order: each a set of tuples of texts."""
    shown = []
    for part in output.split("Command: SHOW\n")[1:]:
        lines = part.split("\n")
        assert lines[0] == "-" * 26, lines[:3]
        end = lines.index("-" * 26, 2)
        body = lines[2:end]
        columns = []
        i = 0
        while i < len(body):
            assert body[i] == "-" * 13
            close = body.index("-" * 13, i + 1)
            columns.append(body[i + 4:close])
            i = close + 1
        after = lines[end + 1:]
        first = after[0].removeprefix(PROMPT) if after else ""
        sql = first if first.startswith("SELECT") else None
        tuples = set(zip(*columns)) if columns else set()
        shown.append((tuples, sql, "\n".join(after[:4])))
    return shown


def run_database(program, rnd, queries, depth):
    schemas, rows = random_database(rnd)
    generator = Generator(rnd, schemas)
    texts = [generator.expression(depth)[0] for _ in range(queries)]
    lines = script(schemas, rows)
    for text in texts:
        lines += [f"SHOW {text} ;", f".sql {text} ;"]
    with tempfile.TemporaryDirectory(prefix="dbms-sql-") as work:
        done = subprocess.run([program, "--algebra", "course"], input="\n".join(lines) + "\n",
                              capture_output=True, text=True, cwd=work, timeout=120)
    if done.returncode != 0 or done.stderr:
        return [f"dbms ended with status {done.returncode}: {done.stderr[:200]}"], 0
    db = sqlite3.connect(":memory:")
    for name, attributes in schemas.items():
        columns = ", ".join(f"{a} {TYPES[a]}" for a in attributes)
        db.execute(f"CREATE TABLE {name} ({columns})")
        marks = ", ".join("?" for _ in attributes)
        db.executemany(f"INSERT INTO {name} VALUES ({marks})", rows[name])
    failures, refused, filled = [], 0, 0
    for text, (ours, sql, after) in zip(texts, shown_relations(done.stdout)):
        if sql is None:
            refused += 1
            continue
        try:
            theirs = {tuple(str(v) for v in row) for row in db.execute(sql)}
        except sqlite3.Error as error:
            failures.append(f"SQLite refused the SQL of {text}\n  {sql}\n  {error}")
            continue
        filled += 1 if ours else 0
        if ours != theirs:
            failures.append(f"{text}\n  {sql}\n  dbms: {sorted(ours)}\n  SQLite: {sorted(theirs)}\n"
                            f"  database: {lines[:len(script(schemas, rows))]}")
    return failures, refused, filled


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("--seed", type=int, default=31)
    parser.add_argument("--databases", type=int, default=200)
    parser.add_argument("--queries", type=int, default=25)
    parser.add_argument("--depth", type=int, default=4)
    options = parser.parse_args()
    rnd = random.Random(options.seed)
    failures, refused, filled, total = [], 0, 0, 0
    for _ in range(options.databases):
        found, skipped, nonempty = run_database(os.path.abspath(options.program), rnd,
                                                options.queries, options.depth)
        failures += found
        refused += skipped
        filled += nonempty
        total += options.queries
    for failure in failures[:10]:
        print(failure)
    if refused * 2 > total:
        print(f"dbms refused {refused} of {total} generated queries")
        failures.append("refusals")
    if filled * 4 < total:
        # Results that are nearly all empty would tell the engines apart on little.
        print(f"only {filled} of {total} results hold a tuple")
        failures.append("empty results")
    if failures:
        print(f"{len(failures)} of {total} queries differ (seed {options.seed})")
        return 1
    print(f"{total} queries agree with SQLite (seed {options.seed}; {filled} results hold "
          f"tuples, {refused} refused)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
