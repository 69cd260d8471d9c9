#!/usr/bin/env python3
"""The manual pages render without a warning.

  man_pages_test.py MAN_BUILD_FOLDER VERSION PAGE...

Each PAGE (dbms.1, dbms.5, ...) is the page the build made of
docs/man/PAGE.in. It must lint clean with `mandoc -Tlint -Wwarning` and
render without a warning with `groff -ww -z -man` (each linter that is
installed; with neither, the test reports itself skipped), carry the version
in its title line, be compressed alongside as PAGE.gz, and refer only to
pages of this set.
"""
import gzip
import os
import re
import shutil
import subprocess
import sys


def main():
    folder, version, pages = sys.argv[1], sys.argv[2], sys.argv[3:]
    linters = []
    if shutil.which("mandoc"):
        linters.append(["mandoc", "-Tlint", "-Wwarning"])
    if shutil.which("groff"):
        linters.append(["groff", "-ww", "-z", "-man", "-Tutf8"])
    if not linters:
        print("note: skipped: neither mandoc nor groff is installed "
              "(tools/install-deps.sh tests installs mandoc)")
        return 77
    names = {re.sub(r"\.(\d)$", r"(\1)", page) for page in pages}
    failures = []
    for page in pages:
        path = os.path.join(folder, page)
        for linter in linters:
            done = subprocess.run(linter + [path], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                  timeout=60)
            if done.returncode != 0 or done.stdout:
                failures.append(f"{' '.join(linter)} {page}:\n{done.stdout.decode(errors='replace')}")
        with open(path) as f:
            text = f.read()
        if f'"dbms {version}"' not in text.splitlines()[0]:
            failures.append(f"{page}: the title line does not carry the version {version}")
        with gzip.open(path + ".gz", "rt") as f:
            if f.read() != text:
                failures.append(f"{page}.gz is not {page} compressed")
        for name, section in re.findall(r"^\.BR ([\w\\-]+) \((\d)\)", text, re.M):
            reference = f"{name.replace(chr(92), '')}({section})"
            if reference not in names:
                failures.append(f"{page} refers to {reference}, which is not one of the pages")
    for failure in failures:
        print(failure)
    print(f"{len(pages)} manual pages, {len(failures)} problems")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
