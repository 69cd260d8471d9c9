#!/usr/bin/env python3
"""Keeps the catalogue of messages (docs/messages.md) true:
check_messages.py PROGRAM [--no-memory-run].

- Every text of the program's message headers (messages_h.py) that dbms
  itself prints (its sources name it as msg::kName; texts of the companion
  programs are theirs) appears in the catalogue, in backticks (a template
  with "…" for each of its holes), or, for a text of several lines, in a
  fenced block.
- Every message the catalogue lists (a heading "### `text`", with "…" for
  the part that changes) is one the program really prints: it occurs in the
  expected output of an end-to-end case, of a terminal, fault or command
  line test, or of a checked session of the README or a page in docs/. The
  out-of-memory message is brought about by a run under a small
  address-space limit (left out with --no-memory-run, for builds whose
  runtimes need more).

A new message of dbms therefore needs an entry in the catalogue:
a heading "### `text`" in the section it belongs to, with when it appears,
the usual mistake, how to write the statement instead and whether it ends a
piped run, best with a session that shows it; a text that is no error goes
in backticks into the catalogue's last section.
"""
import glob
import os
import re
import resource
import subprocess
import sys
import tempfile

from messages_h import ROOT, program_texts, shown

CATALOGUE = os.path.join(ROOT, "docs", "messages.md")
SESSION = re.compile(r"<!-- (?:terminal |course )?session -->\n```[a-z]*\n(.*?)\n```", re.S)
FENCED = re.compile(r"^```[a-z]*\n(.*?)\n```$", re.S | re.M)


def outputs_of_tests():
    corpus = []
    for path in glob.glob(os.path.join(ROOT, "tests", "e2e", "cases", "**", "*"), recursive=True):
        if os.path.isfile(path) and not path.endswith(".in"):
            with open(path, errors="replace") as f:
                corpus.append(f.read())
    for path in [path for folder in ("tty", "fault", "cli")
                 for path in glob.glob(os.path.join(ROOT, "tests", folder, "*.py"))]:
        with open(path) as f:
            corpus.append(f.read())
    for path in [os.path.join(ROOT, "README.md")] + glob.glob(os.path.join(ROOT, "docs", "*.md")):
        with open(path) as f:
            corpus += SESSION.findall(f.read())
    return corpus


def memory_run(program):
    """Output of a product far larger than the memory the run may take: a
    few tuples (so few insertion traces) of long cells."""
    cell = "x" * 200000
    lines = ["CREATE TABLE t ( a VARCHAR(20) ) ;"]
    lines += [f'INSERT INTO t VALUES FROM ( "{i}{cell}" ) ;' for i in range(40)]
    lines += ["u <- t * t ;"]

    def limit():
        resource.setrlimit(resource.RLIMIT_AS, (256 << 20, 256 << 20))
        # However the product is carried out, its output stays bounded.
        resource.setrlimit(resource.RLIMIT_FSIZE, (512 << 20, 512 << 20))

    with tempfile.TemporaryFile() as out:
        subprocess.run([program], input="\n".join(lines).encode() + b"\n", stdout=out,
                       preexec_fn=limit, timeout=120)
        out.seek(0)
        text = out.read().decode(errors="replace")
    return text[-4096:]


def main():
    program = os.path.abspath(sys.argv[1])
    with open(CATALOGUE) as f:
        page = f.read()
    spans = "\n".join(re.findall(r"`([^`\n]+)`", page) + FENCED.findall(page))
    failures = []
    for constant, text in program_texts().items():
        if shown(text) not in spans:
            failures.append(f"{constant} ({text!r}) is not in docs/messages.md")

    corpus = outputs_of_tests()
    if "--no-memory-run" not in sys.argv[2:]:
        corpus.append(memory_run(program))
    headings = re.findall(r"^### `(.+)`$", page, re.M)
    for heading in headings:
        pattern = re.compile("[^\n]*?".join(re.escape(piece) for piece in heading.split("…")))
        if not any(pattern.search(text) for text in corpus):
            if "--no-memory-run" in sys.argv[2:] and "not enough memory" in heading:
                continue
            failures.append(f"no test or checked example prints {heading!r}")
    for failure in failures:
        print(failure)
    print(f"{len(headings)} catalogued messages, {len(failures)} problems")
    return 1 if failures or not headings else 0


if __name__ == "__main__":
    sys.exit(main())
