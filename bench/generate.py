#!/usr/bin/env python3
"""Writes the benchmark workload for a size N.

    generate.py N DIR

writes DIR/db.txt, a command script exactly as SAVE writes it (one command
line per text line, each ended by a line feed), and DIR/db.sql, the same rows
as SQL for the sqlite3 shell, inserted inside one transaction.

Relations:
  a ( id INTEGER , name VARCHAR(20) , city VARCHAR(20) )  ids 0 .. N-1
  b  same columns: the second half of a's ids (identical tuples) and N/2 new ids
  x ( k INTEGER , v VARCHAR(20) ), y ( m INTEGER , w VARCHAR(20) )  sqrt(N) tuples each

Cells look like 123, "name123", "city45"; city is "city" + id % 100, so
city == "city7" holds for one tuple in a hundred.

DIR/course.txt and DIR/course.sql hold the relations of the course algebra's
benchmarks, neither with a key in SQL (so that sqlite3 builds an automatic
index for a join, as for any join on attributes without one):
  p ( id INTEGER , pname VARCHAR(20) ), q ( id INTEGER , qcity VARCHAR(20) )
      ids 0 .. N-1 each, in two different orders: p join q pairs every id once
  i1, i2 ( id INTEGER , name VARCHAR(20) )  ids 0 .. N-1 and N/2 .. 3N/2-1
  e ( sid INTEGER , cid INTEGER )  N/10 students, each with 10 of 20 courses
  c ( cid INTEGER )  courses 0 .. 4, which about a third of the students all take
"""

import math
import os
import sys


def rows_ab(n):
    a = range(0, n)
    b = list(range(n // 2, n)) + list(range(n, n + n // 2))
    return a, b


def write_script(path, n):
    a_ids, b_ids = rows_ab(n)
    small = math.isqrt(n)
    with open(path, "w", newline="\n") as f:
        w = f.write
        for table, ids in (("a", a_ids), ("b", b_ids)):
            w(f"CREATE TABLE {table} ( id INTEGER , name VARCHAR(20) , city VARCHAR(20) ) "
              f"PRIMARY KEY ( id ) ;\n")
            w("".join(f'INSERT INTO {table} VALUES FROM ( {i} , "name{i}" , "city{i % 100}" ) ;\n'
                      for i in ids))
        for table, key, val in (("x", "k", "v"), ("y", "m", "w")):
            w(f"CREATE TABLE {table} ( {key} INTEGER , {val} VARCHAR(20) ) PRIMARY KEY ( {key} ) ;\n")
            w("".join(f'INSERT INTO {table} VALUES FROM ( {i} , "{val}{i}" ) ;\n'
                      for i in range(small)))


def write_sql(path, n):
    a_ids, b_ids = rows_ab(n)
    small = math.isqrt(n)
    with open(path, "w", newline="\n") as f:
        w = f.write
        w("BEGIN TRANSACTION;\n")
        for table, ids in (("a", a_ids), ("b", b_ids)):
            w(f"CREATE TABLE {table} (id INTEGER, name VARCHAR(20), city VARCHAR(20), "
              f"PRIMARY KEY (id));\n")
            w("".join(f"INSERT INTO {table} VALUES ({i},'name{i}','city{i % 100}');\n"
                      for i in ids))
        for table, key, val in (("x", "k", "v"), ("y", "m", "w")):
            w(f"CREATE TABLE {table} ({key} INTEGER, {val} VARCHAR(20), PRIMARY KEY ({key}));\n")
            w("".join(f"INSERT INTO {table} VALUES ({i},'{val}{i}');\n" for i in range(small)))
        w("COMMIT;\n")


def course_rows(n):
    """{relation: (attributes with types, rows)} of the course workload."""
    p = [(i * 1000003 % n, f"p{i * 1000003 % n}") for i in range(n)]
    q = [(i * 999983 % n, f"city{i * 999983 % n % 100}") for i in range(n)]
    i1 = [(i, f"name{i}") for i in range(n)]
    i2 = [(i, f"name{i}") for i in range(n // 2, n // 2 + n)]
    e = [(s, (s * 7 + k) % 20) for s in range(n // 10) for k in range(10)]
    c = [(k,) for k in range(5)]
    text = "VARCHAR(20)"
    return {
        "p": ([("id", "INTEGER"), ("pname", text)], p),
        "q": ([("id", "INTEGER"), ("qcity", text)], q),
        "i1": ([("id", "INTEGER"), ("name", text)], i1),
        "i2": ([("id", "INTEGER"), ("name", text)], i2),
        "e": ([("sid", "INTEGER"), ("cid", "INTEGER")], e),
        "c": ([("cid", "INTEGER")], c),
    }


def write_course(script_path, sql_path, n):
    relations = course_rows(n)
    with open(script_path, "w", newline="\n") as f, open(sql_path, "w", newline="\n") as g:
        g.write("BEGIN TRANSACTION;\n")
        for name, (attributes, rows) in relations.items():
            f.write(f"CREATE TABLE {name} ( " + " , ".join(f"{a} {t}" for a, t in attributes)
                    + " ) ;\n")
            g.write(f"CREATE TABLE {name} (" + ", ".join(f"{a} {t}" for a, t in attributes)
                    + ");\n")
            for row in rows:
                ours = " , ".join(str(v) if isinstance(v, int) else f'"{v}"' for v in row)
                theirs = ",".join(str(v) if isinstance(v, int) else f"'{v}'" for v in row)
                f.write(f"INSERT INTO {name} VALUES FROM ( {ours} ) ;\n")
                g.write(f"INSERT INTO {name} VALUES ({theirs});\n")
        g.write("COMMIT;\n")


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: generate.py N DIR")
    n = int(sys.argv[1])
    out = sys.argv[2]
    os.makedirs(out, exist_ok=True)
    write_script(os.path.join(out, "db.txt"), n)
    write_sql(os.path.join(out, "db.sql"), n)
    write_course(os.path.join(out, "course.txt"), os.path.join(out, "course.sql"), n)


if __name__ == "__main__":
    main()
