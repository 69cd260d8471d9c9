#!/usr/bin/env python3
"""tools/install-deps.sh: what each set installs, and how it installs it.

    install_deps_test.py SOURCE_ROOT

- Every tool a test or a build needs (the table NEEDS) is a package of a set
  that the command running that test installs: make run's sets, make
  test's (its targets' tools/install-deps.sh lines in the Makefile), or
  CI's (.ci/run); and the script's head describes every set.
- On a bare machine (INSTALL_DEPS_ROOT, an empty folder; apt-get, id, sudo
  and cmake replaced by stubs that log their calls), a table of cases: an
  ordinary user without sudo gets a note that ends with the exact command to
  run as root; with sudo or as root, apt-get installs just the set's
  packages without their Recommends, and the build folder is configured
  again; a failed installation is a note, not a failure of the build; with
  nothing missing, the build is configured again only when a package's file
  came after its configuration.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.abspath(sys.argv[1])
SCRIPT = os.path.join(ROOT, "tools", "install-deps.sh")

# What needs a package: (who, the file that shows the package, the command
# that must install it: "make run", "make test" or "CI").
NEEDS = [
    ("line editing at a terminal and its tests", "/usr/include/histedit.h", "make run"),
    ("dbms-csv", "/usr/include/csv.h", "make run"),
    ("the companions' options", "/usr/include/CLI/CLI.hpp", "make run"),
    ("dbms-check's keys", "/usr/include/toml++/toml.h", "make run"),
    ("dbms-check's results", "/usr/include/nlohmann/json.hpp", "make run"),
    ("the unit tests", "/usr/include/gtest/gtest.h", "make test"),
    ("install.man_pages, the manual pages' lint", "/usr/bin/mandoc", "make test"),
    ("install.package, the package's dependencies", "/usr/bin/dpkg-shlibdeps", "make test"),
    ("install.package, CPack telling the programs", "/usr/bin/file", "make test"),
    ("the web page's engine", "/usr/bin/emcc", "make test"),
    ("emscripten's optimiser", "/usr/share/nodejs/acorn/package.json", "make test"),
    ("web.page and the page's bundle", "/usr/bin/node", "make test"),
    ("the page's packages, npm ci", "/usr/bin/npm", "make test"),
    ("web.page's browser", "/usr/bin/chromium", "make test"),
    ("the page's libcsv, unpacked by apt-get source", "/usr/bin/dpkg-source", "make test"),
    ("make clang and the fuzzers", "/usr/bin/clang++", "CI"),
    ("make clang's standard library", "/usr/lib/*/libc++.so", "CI"),
    ("make clang's unit tests", "/usr/src/googletest/CMakeLists.txt", "CI"),
    ("install.package's check with lintian", "/usr/bin/lintian", "CI"),
    ("the page's main path in Firefox", "/usr/bin/firefox-esr", "CI"),
    ("the page's main path in WebKit", "/usr/bin/WebKitWebDriver", "CI"),
    ("WebKit's display", "/usr/bin/Xvfb", "CI"),
]

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)


def listed():
    """{set: [(package, file)]} as the script lists them."""
    done = subprocess.run([SCRIPT, "--list"], stdout=subprocess.PIPE, text=True, check=True)
    sets = {}
    for line in done.stdout.splitlines():
        name, package, pattern = line.split()
        sets.setdefault(name, []).append((package, pattern))
    return sets


def makefile_sets(target, rules):
    """The sets that `make TARGET` installs, through its prerequisites."""
    found, seen, todo = set(), set(), [target]
    while todo:
        name = todo.pop()
        if name in seen or name not in rules:
            continue
        seen.add(name)
        prerequisites, recipe = rules[name]
        todo += prerequisites
        for line in recipe:
            if "$(DEPS)" in line:
                found.update(w for w in line.split("$(DEPS)", 1)[1].split() if not w.startswith("$"))
    return found


def test_sets():
    sets = listed()
    with open(os.path.join(ROOT, "Makefile")) as f:
        text = f.read()
    rules, current = {}, None
    for line in text.splitlines():
        rule = re.match(r"^([\w$().-]+):(?!=)\s*(.*)$", line)
        if rule:
            current = rule.group(1).replace("$(BUILD)", "build")
            rules[current] = (rule.group(2).replace("$(BUILD)", "build").split(), [])
        elif line.startswith("\t") and current:
            rules[current][1].append(line)
        elif line.strip():
            current = None
    with open(os.path.join(ROOT, ".ci", "run")) as f:
        ci = set()
        for line in f:
            if line.startswith("tools/install-deps.sh "):
                ci.update(w for w in line.split()[1:] if w in sets)
    installs = {"make run": makefile_sets("run", rules), "make test": makefile_sets("test", rules)}
    installs["CI"] = installs["make test"] | ci
    check(installs["make run"] <= installs["make test"], f"make run installs {installs['make run']}, "
          f"more than make test's {installs['make test']}")
    where = {pattern: name for name, entries in sets.items() for _, pattern in entries}
    for who, pattern, command in NEEDS:
        name = where.get(pattern)
        check(name is not None, f"{who}: {pattern} is in no set")
        check(name is None or name in installs[command],
              f"{who}: its set {name} is not one that {command} installs ({sorted(installs[command])})")
    with open(SCRIPT) as f:
        head = "".join(line for line in f if line.startswith("#"))
    for name in sets:
        check(re.search(rf"^#   {name} ", head, re.M), f"the script's head does not describe the set {name}")


# --- The bare machine ---------------------------------------------------------

STUBS = {
    "id": '#!/bin/sh\n[ "$1" = -u ] && echo "$STUB_UID" || /usr/bin/id "$@"\n',
    "apt-get": '#!/bin/sh\necho "${STUB_SUDO:+sudo }apt-get $* (${DEBIAN_FRONTEND:-})" >>"$STUB_LOG"\n'
               '[ "$1" = update ] && exit 0\nexit "$STUB_APT_STATUS"\n',
    "sudo": '#!/bin/sh\nSTUB_SUDO=1 exec "$@"\n',
    "cmake": '#!/bin/sh\necho "cmake $*" >>"$STUB_LOG"\n',
}
TOOLS = ["bash", "env", "head", "stat", "sed", "tee", "grep", "dirname", "basename", "cat"]


def machine(work, name, sudo):
    """A PATH of the stubs and the few tools the script uses, nothing else."""
    folder = os.path.join(work, name)
    os.mkdir(folder)
    for tool, text in STUBS.items():
        if tool == "sudo" and not sudo:
            continue
        with open(os.path.join(folder, tool), "w") as f:
            f.write(text)
        os.chmod(os.path.join(folder, tool), 0o755)
    for tool in TOOLS:
        os.symlink(shutil.which(tool), os.path.join(folder, tool))
    return folder


def run_script(path, bare, log, args, uid, apt_status=0):
    env = {"PATH": path, "INSTALL_DEPS_ROOT": bare, "STUB_LOG": log, "STUB_UID": str(uid),
           "STUB_APT_STATUS": str(apt_status)}
    done = subprocess.run([SCRIPT] + args, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          text=True, timeout=60)
    calls = open(log).read().splitlines() if os.path.exists(log) else []
    if os.path.exists(log):
        os.remove(log)
    return done, calls


def test_bare_machine():
    sets = listed()
    work = tempfile.mkdtemp(prefix="dbms-install-deps-")
    build = os.path.join(work, "build")
    os.mkdir(build)
    open(os.path.join(build, "CMakeCache.txt"), "w").close()
    log = os.path.join(work, "calls.log")
    plain, with_sudo = machine(work, "plain", False), machine(work, "sudo", True)
    script_path = SCRIPT

    # The machine's Debian sources, and the deb-src entry written beside them.
    deb822 = ("sources.list.d/debian.sources", "Types: deb\nURIs: http://deb.debian.org/debian\n",
              "sources.list.d/dbms-deb-src.sources", "Types: deb-src\n")
    one_line = ("sources.list", "deb http://deb.debian.org/debian bookworm main\n",
                "sources.list.d/dbms-deb-src.list", "deb-src http://deb.debian.org/debian bookworm main\n")
    # name, set, PATH, uid, apt-get's status, the machine's sources (or None)
    cases = [
        ("user without sudo", "programs", plain, 1000, 0, None),
        ("user without sudo, web and its deb-src entry", "web", plain, 1000, 0, deb822),
        ("user with sudo", "package", with_sudo, 1000, 0, None),
        ("root", "tests", plain, 0, 0, None),
        ("root, web and its deb-src entry", "web", plain, 0, 0, deb822),
        ("root, web and its deb-src entry, one-line sources", "web", plain, 0, 0, one_line),
        ("root, apt-get fails", "lintian", plain, 0, 100, None),
    ]
    for name, wanted, path, uid, apt_status, sources in cases:
        bare = os.path.join(work, "root-" + re.sub(r"\W+", "-", name))
        apt = os.path.join(bare, "etc", "apt")
        os.makedirs(os.path.join(apt, "sources.list.d"))
        if sources:
            with open(os.path.join(apt, sources[0]), "w") as f:
                f.write(sources[1])
        packages = [package for package, _ in sets[wanted]]
        done, calls = run_script(path, bare, log, [wanted, build], uid, apt_status)
        label = f"{name} ({wanted})"
        check(done.returncode == 0, f"{label}: exit status {done.returncode}: {done.stderr}")
        missing = subprocess.run([SCRIPT, "--missing", wanted], env={"PATH": path,
                                 "INSTALL_DEPS_ROOT": bare}, stdout=subprocess.PIPE, text=True)
        check(missing.stdout.split() == packages and missing.returncode == 1,
              f"{label}: --missing says {missing.stdout.split()}, not {packages}")
        note = [line for line in done.stderr.splitlines() if line.startswith("note: ")]
        if uid != 0 and path == plain:
            # The note names the packages and ends with the command for root.
            check(calls == [], f"{label}: called {calls} without root")
            command = (f"{script_path} {wanted}" if sources else
                       "apt-get install --no-install-recommends " + " ".join(packages))
            check(len(note) == 1 and note[0].endswith("run as root: " + command)
                  and all(p in note[0] for p in packages),
                  f"{label}: the note is {note}, not one ending with {command!r}")
            continue
        through = "sudo " if path == with_sudo else ""
        install = (f"{through}apt-get install -y -q --no-install-recommends -o DPkg::Lock::Timeout=600 "
                   + " ".join(packages) + " (noninteractive)")
        check(install in calls, f"{label}: apt-get was called as {calls}, not {install!r}")
        reconfigured = f"cmake {build}" in calls
        if apt_status == 0:
            check(reconfigured, f"{label}: the build was not configured again: {calls}")
            check(not note, f"{label}: a note after a good installation: {note}")
        else:
            check(not reconfigured, f"{label}: configured again after a failed installation")
            check(len(note) == 1 and "the installation failed" in note[0] and
                  note[0].endswith("apt-get install --no-install-recommends " + " ".join(packages)),
                  f"{label}: the note is {note}")
        if sources:
            written = os.path.join(apt, sources[2])
            check(os.path.exists(written) and sources[3] in open(written).read(),
                  f"{label}: no deb-src entry {sources[3]!r} in {written}")

    # Nothing missing: configured again only when a package's file is newer
    # than the build's configuration (root installed it since).
    full = os.path.join(work, "root-full")
    for package, pattern in sets["programs"]:
        os.makedirs(os.path.dirname(full + pattern), exist_ok=True)
        open(full + pattern, "w").close()
    cache = os.path.join(build, "CMakeCache.txt")
    for name, cache_time, again in (("configured before the packages came", time.time() - 3600, True),
                                    ("configured after them", time.time() + 3600, False)):
        os.utime(cache, (cache_time, cache_time))
        done, calls = run_script(plain, full, log, ["programs", build], 1000)
        check(done.returncode == 0 and (f"cmake {build}" in calls) == again and
              not any(c.startswith("apt-get") for c in calls),
              f"nothing missing, {name}: calls {calls}, {done.stderr!r}")
    shutil.rmtree(work)


def main():
    test_sets()
    test_bare_machine()
    if failures:
        print(f"{len(failures)} checks failed")
        return 1
    print("all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
