#!/usr/bin/env python3
"""What make install and make package deliver, run from where they put it.

  install_test.py tree BUILD VERSION PROGRAM...
  install_test.py package BUILD VERSION PROGRAM...

BUILD is a configured and built build folder, PROGRAM... the programs it
installs (dbms and the companions that were built).

tree:    installs BUILD under the prefix /usr/local into a temporary DESTDIR,
         as `make install DESTDIR=...` does, and checks what is there: each
         program, its manual page and its completion, dbms(5), the example
         databases and the graded class, the guides, the changelog and the
         copyright. Before that, `make install` itself with a quote and a
         backquote in PREFIX and DESTDIR.
package: builds the Debian package of BUILD with CPack into a temporary
         folder, reads its control data (name, version, the dependencies
         found by dpkg-shlibdeps), checks it with lintian when lintian is
         installed (no error may be reported), and unpacks it with
         dpkg-deb -x. Without dpkg-dev or file it reports itself skipped
         (status 77).

Then, in both, the installed programs run from there with nothing of the
source tree: every one prints `NAME VERSION` for --version and its usage for
--help (dbms's naming the folders of this install), and a working folder
into which the installed examples were copied, as the README tells an
installed user, loads one with OPEN in dbms and in each companion, and
grades the installed class with dbms-check.
"""
import glob
import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile

SOURCE = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def run(args, cwd=None, data=b"", env=None):
    done = subprocess.run(args, cwd=cwd, input=data, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, env=env, timeout=240)
    return done.returncode, done.stdout.decode(errors="replace"), done.stderr.decode(errors="replace")


def files_below(root):
    return sorted(os.path.relpath(os.path.join(folder, name), root)
                  for folder, _, names in os.walk(root) for name in names)


def expected_files(programs):
    """The files an install holds, relative to the prefix."""
    files = {"share/man/man5/dbms.5.gz"}
    for program in programs:
        files |= {f"bin/{program}", f"share/man/man1/{program}.1.gz",
                  f"share/bash-completion/completions/{program}"}
    for example in glob.glob(os.path.join(SOURCE, "examples", "*.txt")):
        files.add(f"share/dbms/examples/{os.path.basename(example)}")
    # The graded class the installed README and dbms-check(1) point at.
    for example in glob.glob(os.path.join(SOURCE, "examples", "class", "*")):
        files.add(f"share/dbms/examples/class/{os.path.basename(example)}")
    for doc in ("README.md", "guide.md", "messages.md", "CHANGELOG.md", "copyright",
                "changelog.gz"):
        files.add(f"share/doc/dbms/{doc}")
    return files


def check_contents(prefix, programs, version):
    got = set(files_below(prefix))
    wanted = expected_files(programs)
    check(got == wanted, f"installed files differ: missing {sorted(wanted - got)}, "
                         f"unexpected {sorted(got - wanted)}")
    for example in glob.glob(os.path.join(SOURCE, "examples", "*.txt")):
        with open(example, "rb") as a, open(os.path.join(
                prefix, "share/dbms/examples", os.path.basename(example)), "rb") as b:
            check(a.read() == b.read(), f"installed {os.path.basename(example)} differs")
    with gzip.open(os.path.join(prefix, "share/man/man1/dbms.1.gz"), "rt") as page:
        check(f'"dbms {version}"' in page.readline(), "dbms(1) does not carry the version")
    # The changelog's newest entry is this version.
    with open(os.path.join(prefix, "share/doc/dbms/CHANGELOG.md")) as f:
        newest = re.search(r"^## (\S+)", f.read(), re.M)
    check(newest and newest.group(1) == version,
          f"CHANGELOG.md's newest entry is {newest and newest.group(1)}, the version {version}")
    for program in programs:
        mode = os.stat(os.path.join(prefix, "bin", program)).st_mode
        check(mode & 0o111 == 0o111, f"bin/{program} is not executable by all")


def check_programs(prefix, programs, version):
    """The installed programs, run from a folder outside the source tree."""
    bin_dir = os.path.join(prefix, "bin")
    # Nothing may come from the build or source tree: a PATH of the installed
    # programs and the system's folders only.
    env = {"PATH": bin_dir + ":/usr/bin:/bin", "HOME": tempfile.gettempdir(), "LC_ALL": "C"}
    for program in programs:
        status, out, err = run([os.path.join(bin_dir, program), "--version"], env=env)
        check((status, out) == (0, f"{program} {version}\n"),
              f"{program} --version: status {status}, {out!r} {err}")
        status, out, err = run([os.path.join(bin_dir, program), "--help"], env=env)
        check(status == 0 and "Usage" in out, f"{program} --help: status {status}, {out!r} {err}")
    # dbms --help names the folders where this install put the guides and the examples.
    status, out, err = run([os.path.join(bin_dir, "dbms"), "--help"], env=env)
    real = os.path.realpath(prefix)
    check(f" are in {real}/share/doc/dbms\nand the example databases in "
          f"{real}/share/dbms/examples\n" in out, f"dbms --help under {real}:\n{out}")

    with tempfile.TemporaryDirectory(prefix="dbms-installed-") as work:
        # As the README says: copy the examples into the working folder.
        status, _, err = run(["sh", "-c", f"cp -r '{prefix}/share/dbms/examples' ."], cwd=work)
        check(status == 0, f"copying the examples: {err}")
        session = b"OPEN examples/university ;\nSHOW department ;\nEXIT ;\n"
        status, out, err = run(["dbms"], cwd=work, data=session, env=env)
        check(status == 0 and "Computer Science" in out and "Failure" not in out,
              f"dbms session loading examples/university: status {status}\n{out[-2000:]}{err}")
        if "dbms-csv" in programs:
            status, out, err = run(["dbms-csv", "export", "examples/university", "department"],
                                   cwd=work, env=env)
            check(status == 0 and out.startswith("dept_name,building,budget\n")
                  and "Computer Science,Turing Hall,480000\n" in out,
                  f"dbms-csv export: status {status}\n{out}{err}")
        if "dbms-check" in programs:
            # The README's grading example, on the installed class.
            status, out, err = run(["dbms-check", "grade", "examples/class/key.toml",
                                    "examples/class/alice.txt", "examples/class/bob.txt"],
                                   cwd=work, env=env)
            check("examples/class/alice.txt: 5 of 5 points" in out
                  and "examples/class/bob.txt: 1 of 5 points" in out,
                  f"dbms-check grade of the installed class: status {status}\n{out}{err}")
        if "dbms-explain" in programs:
            status, out, err = run(["dbms-explain", "--db", "examples/university",
                                    "x <- select ( budget > \"400000\" ) department ;"],
                                   cwd=work, env=env)
            check(status == 0 and "2 tuples" in out, f"dbms-explain: status {status}\n{out}{err}")


def make_install_takes_any_prefix(build):
    """make install with a quote and a backquote in PREFIX and DESTDIR: the
    files land under exactly that path, and the backquoted command never runs."""
    with tempfile.TemporaryDirectory(prefix="dbms-destdir-") as work:
        ran = os.path.join(work, "ran")
        destdir = os.path.join(work, 'stage"d')
        prefix = f'/opt/my "dbms"/x`touch {ran}`y'
        # The make of this test, not one that ctest may have been started by.
        env = {k: v for k, v in os.environ.items() if k not in ("MAKEFLAGS", "MFLAGS", "MAKELEVEL")}
        status, out, err = run(["make", "-s", "-C", SOURCE, "install", f"BUILD={build}",
                                f"PREFIX={prefix}", f"DESTDIR={destdir}"], env=env)
        check(status == 0, f"make install PREFIX={prefix!r}: status {status}\n{out}{err}")
        check(not os.path.exists(ran), "make install ran the command in PREFIX's backquotes")
        installed = os.path.join(destdir + prefix, "bin", "dbms")
        check(os.path.isfile(installed),
              f"make install did not install below DESTDIR + PREFIX: {files_below(work)[:5]}")
        status, out, err = run([installed, "--help"])
        check(f" are in {os.path.realpath(destdir + prefix)}/share/doc/dbms\n" in out,
              f"dbms --help of the install below {destdir + prefix!r}:\n{out}")


def tree(build, version, programs):
    make_install_takes_any_prefix(build)
    with tempfile.TemporaryDirectory(prefix="dbms-destdir-") as destdir:
        env = dict(os.environ, DESTDIR=destdir)
        status, out, err = run(["cmake", "--install", build, "--prefix", "/usr/local"], env=env)
        check(status == 0, f"cmake --install: {out}{err}")
        check(files_below(destdir) and all(
            path.startswith("usr/local/") for path in files_below(destdir)),
              "an install below DESTDIR put files outside the prefix")
        prefix = os.path.join(destdir, "usr/local")
        check_contents(prefix, programs, version)
        check_programs(prefix, programs, version)


# What building the package needs: dpkg-deb and dpkg-shlibdeps (dpkg-dev),
# and file, with which CPack tells the programs among the files.
PACKAGE_TOOLS = {"dpkg-deb": "dpkg-dev", "dpkg-shlibdeps": "dpkg-dev", "file": "file"}


class Skipped(Exception):
    pass


def package(build, version, programs):
    absent = sorted({name for tool, name in PACKAGE_TOOLS.items() if not shutil.which(tool)})
    if absent:
        raise Skipped(f"{' and '.join(absent)} not installed (tools/install-deps.sh package "
                      "installs them); the package was not built")
    with tempfile.TemporaryDirectory(prefix="dbms-package-") as work:
        status, out, err = run(["cpack", "-G", "DEB", "--config",
                                os.path.join(build, "CPackConfig.cmake"), "-B", work])
        check(status == 0, f"cpack: {out}{err}")
        debs = glob.glob(os.path.join(work, "*.deb"))
        check(len(debs) == 1, f"cpack made {debs}")
        deb = debs[0]
        check(os.path.basename(deb).startswith(f"dbms_{version}_"),
              f"the package is named {os.path.basename(deb)}")
        fields = {}
        for name in ("Package", "Version", "Depends"):
            status, out, _ = run(["dpkg-deb", "--field", deb, name])
            fields[name] = out.strip()
        check(fields["Package"] == "dbms" and fields["Version"] == version,
              f"control fields {fields}")
        # dpkg-shlibdeps found the C library and a C++ runtime at least.
        depends = fields["Depends"]
        check("libc6" in depends and ("libstdc++6" in depends or "libc++1" in depends),
              f"Depends lacks the C or C++ runtime: {depends}")

        if shutil.which("lintian"):
            status, out, err = run(["lintian", "--tag-display-limit", "0", deb])
            errors = [line for line in out.splitlines() if line.startswith("E:")]
            check(not errors, "lintian reports errors:\n" + "\n".join(errors))
            warnings = [line for line in out.splitlines() if line.startswith("W:")]
            if warnings:
                print("lintian warnings:\n" + "\n".join(warnings))
        else:
            print("note: lintian is not installed (tools/install-deps.sh lintian); the package "
                  "was not checked with it")

        root = os.path.join(work, "root")
        status, out, err = run(["dpkg-deb", "-x", deb, root])
        check(status == 0, f"dpkg-deb -x: {err}")
        check(all(path.startswith("usr/") for path in files_below(root)),
              "the package holds files outside /usr")
        prefix = os.path.join(root, "usr")
        check_contents(prefix, programs, version)
        check_programs(prefix, programs, version)


def main():
    mode, build, version, programs = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
    try:
        {"tree": tree, "package": package}[mode](os.path.abspath(build), version, programs)
    except Failure as failure:
        print(f"{mode}: {failure}")
        print("0 passed, 1 failed")
        return 1
    except Skipped as reason:
        print(f"note: {mode} skipped: {reason}")
        return 77
    print(f"{mode}: {len(programs)} programs installed and run")
    return 0


if __name__ == "__main__":
    sys.exit(main())
