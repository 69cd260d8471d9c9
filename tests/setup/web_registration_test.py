#!/usr/bin/env python3
"""The web page's test is registered, and runs wherever node and a browser are.

    web_registration_test.py BUILD SOURCE_ROOT

- BUILD's tests (ctest --show-only=json-v1) hold web.page, run by
  tests/setup/web_page.py, which looks for node when it runs, with status 77
  counted as skipped: a build configured before node was installed still
  runs the page's tests once it is;
- the launcher on a table of machines, each a PATH of links (node, which, a
  chromium) and a page folder or none: what is missing is the reason it
  gives for skipping, and with all of it there it can run;
- on this machine, when node, chromium and BUILD's page are all there, the
  page's tests can run (and are not skipped).
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

BUILD, ROOT = (os.path.abspath(a) for a in sys.argv[1:3])
LAUNCHER = os.path.join(ROOT, "tests", "setup", "web_page.py")
PACKAGES = os.path.isfile(os.path.join(ROOT, "web", "node_modules", "playwright-core", "package.json"))

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)


def launch(path, page):
    env = dict(os.environ, PATH=path, DBMS_WEB_PAGE=page)
    env.pop("DBMS_CHROMIUM", None)
    done = subprocess.run([sys.executable, LAUNCHER, ROOT, "--check"], env=env,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=60)
    return done.returncode, done.stdout.decode(errors="replace")


def registered():
    done = subprocess.run(["ctest", "--test-dir", BUILD, "--show-only=json-v1"],
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
    check(done.returncode == 0, f"ctest --show-only: {done.stderr!r}")
    tests = {t["name"]: t for t in json.loads(done.stdout or b"{}").get("tests", [])}
    web = tests.get("web.page")
    check(web is not None, "web.page is not registered in " + BUILD)
    if web is None:
        return
    check(LAUNCHER in web.get("command", []), f"web.page runs {web.get('command')}, not the launcher")
    properties = {p["name"]: p["value"] for p in web.get("properties", [])}
    check(str(properties.get("SKIP_RETURN_CODE")) == "77",
          f"web.page does not count status 77 as skipped: {properties}")


def machines():
    node = shutil.which("node")
    if node is None:
        print("note: no node here; only the cases without it are tried")
    work = tempfile.mkdtemp(prefix="dbms-web-registration-")
    page = os.path.join(work, "page")
    os.mkdir(page)
    with open(os.path.join(page, "index.html"), "w") as f:
        f.write("<!doctype html>\n")

    def machine(name, *tools):
        folder = os.path.join(work, name)
        os.mkdir(folder)
        for tool in tools:
            if tool == "chromium":
                with open(os.path.join(folder, tool), "w") as f:
                    f.write("#!/bin/sh\nexit 0\n")
                os.chmod(os.path.join(folder, tool), 0o755)
            else:
                os.symlink(shutil.which(tool), os.path.join(folder, tool))
        return folder

    # name, tools on PATH, page folder, the status and a word of the reason
    cases = [
        ("bare", ["which", "chromium"], page, 77, "node is not installed"),
        ("no-browser", ["which", "node"], page, 77, "no chromium"),
        ("no-page", ["which", "node", "chromium"], os.path.join(work, "none"), 77, "no page in"),
        ("all", ["which", "node", "chromium"], page, 0 if PACKAGES else 77,
         "can run here" if PACKAGES else "npm packages are not installed"),
    ]
    for name, tools, folder, status, reason in cases:
        if "node" in tools and node is None:
            continue
        got, said = launch(machine(name, *tools), folder)
        check(got == status and reason in said,
              f"{name}: status {got}, not {status}, saying {said!r} (wanted {reason!r})")
        if status == 77:
            check("install" in said or "make web" in said,
                  f"{name}: the reason names nothing that installs what is missing: {said!r}")
    shutil.rmtree(work)


def here():
    page = os.path.join(BUILD, "web")
    found = {"node": shutil.which("node"),
             "chromium": shutil.which("chromium") or shutil.which("chromium-browser"),
             "the page": os.path.isfile(os.path.join(page, "index.html")) or None}
    if None in found.values():
        print("note: not tried on this machine, which lacks "
              + ", ".join(k for k, v in found.items() if v is None))
        return
    got, said = launch(os.environ.get("PATH", ""), page)
    check(got == 0, f"node, chromium and the page are here, yet: status {got}, {said!r}")


def main():
    registered()
    machines()
    here()
    if failures:
        print(f"{len(failures)} checks failed")
        return 1
    print("all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
