#!/usr/bin/env python3
"""The web page's tests as make test runs them (the CTest test web.page).

    web_page.py SOURCE_ROOT [--check]

Runs `node web/test/run.mjs` with the node on PATH when the test runs, not
the one there was when the build was configured: make test installs node
(tools/install-deps.sh web) after configuring. Without node the test
reports itself skipped (status 77) with the reason and the command that
installs it; run.mjs does the same for the page, its packages and the
browser. --check goes to run.mjs: say whether the tests can run, run none.
"""
import os
import shutil
import subprocess
import sys


def main():
    root, options = sys.argv[1], sys.argv[2:]
    node = shutil.which("node")
    if node is None:
        print("note: the web page's tests are skipped: node is not installed "
              "(tools/install-deps.sh web installs it)")
        return 77
    runner = os.path.join(root, "web", "test", "run.mjs")
    return subprocess.run([node, runner] + options).returncode


if __name__ == "__main__":
    sys.exit(main())
