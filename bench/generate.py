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


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: generate.py N DIR")
    n = int(sys.argv[1])
    out = sys.argv[2]
    os.makedirs(out, exist_ok=True)
    write_script(os.path.join(out, "db.txt"), n)
    write_sql(os.path.join(out, "db.sql"), n)


if __name__ == "__main__":
    main()
