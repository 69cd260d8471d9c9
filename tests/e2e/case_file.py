"""Reads and writes end-to-end case files (the format is described in run_case.py).

A Case holds what a run is given and what it must give back, as bytes:
the standard input, the files of the working folder before the run, the whole
standard output expected (start-up display included), the exit status, and the
files that must be in the working folder afterwards.
"""
import dataclasses
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import transcript  # noqa: E402

STARTUP_PATH = os.path.join(os.path.dirname(os.path.abspath(__file__)), "startup.txt")
SUFFIX = ".case"


def startup() -> bytes:
    """The start-up display every run prints before its first prompt."""
    with open(STARTUP_PATH, "rb") as f:
        return f.read()


@dataclasses.dataclass
class Case:
    given: bytes = b""
    output: bytes = b""
    status: int = 0
    arguments: list = dataclasses.field(default_factory=list)
    files: dict = dataclasses.field(default_factory=dict)
    after: dict = dataclasses.field(default_factory=dict)

    def statements(self):
        lines = self.given.split(b"\n")
        if lines[-1] == b"":
            lines.pop()
        return lines


class CaseError(Exception):
    pass


def _no_final_newline(data: bytes) -> bool:
    return bool(data) and not data.endswith(b"\n")


def write(case: Case) -> str:
    """The text of a case file for `case`, in the plain form when all of it
    reads as text and in the escaped form otherwise."""
    start = startup()
    statements = case.statements()
    contents = [case.given, case.output] + list(case.files.values()) + list(case.after.values())
    names = list(case.files) + list(case.after)
    escaped = not all(transcript.is_plain(c) for c in contents + [n.encode() for n in names])
    if not escaped:
        text = b"\n".join(contents).decode()
        escaped = transcript.PROMPT_BYTES in case.given or any(
            line.startswith("## ") for line in text.split("\n"))
    show = transcript.escape if escaped else transcript.plain

    lines = []
    if case.status:
        lines.append(f"## status {case.status}")
    if case.arguments:
        lines.append("## arguments " + " ".join(case.arguments))
    if escaped:
        lines.append("## escapes")
    if _no_final_newline(case.given):
        lines.append("## input ends without a line break")

    def section(head, data):
        lines.append(head)
        body = show(data)
        if body:
            lines.extend(body[:-1].split("\n") if body.endswith("\n") else body.split("\n"))
        if _no_final_newline(data):
            lines.append("## no final line break")

    for name in sorted(case.files):
        section(f"## file {show(name.encode())}", case.files[name])
    if case.files:
        lines.append("## session")
    after_start = start if case.arguments else start + transcript.PROMPT_BYTES
    output = case.output[len(start):] if case.output.startswith(after_start) else case.output
    lines.extend(transcript.render(statements, output, show).split("\n"))
    unread = statements[transcript.read_count(statements, case.output):]
    if unread:
        lines.append("## not read")
        lines.extend(show(line) for line in unread)
    for name in sorted(case.after):
        section(f"## after {show(name.encode())}", case.after[name])
    return "\n".join(lines) + "\n"


def read(text: str) -> Case:
    """The case a case file describes; raises CaseError on a malformed file."""
    case = Case()
    lines = text.split("\n")
    if lines[-1] != "":
        raise CaseError("the file does not end with a line break")
    lines.pop()
    escaped = False
    no_final = False
    sections = []  # (kind, name, lines, ends without a line break)
    current = None
    for number, line in enumerate(lines, 1):
        if not line.startswith("## "):
            if current is None:
                current = ["session", "", [], False]
                sections.append(current)
            if current[3]:
                raise CaseError(f"line {number}: text after '## no final line break'")
            current[2].append(line)
            continue
        word = line[3:]
        if current is None and word.startswith("status "):
            case.status = int(word[7:])
        elif current is None and word.startswith("arguments "):
            case.arguments = word[10:].split()
        elif current is None and word == "escapes":
            escaped = True
        elif current is None and word == "input ends without a line break":
            no_final = True
        elif word.startswith(("file ", "after ")):
            kind, name = word.split(" ", 1)
            current = [kind, name, [], False]
            sections.append(current)
        elif word in ("session", "not read"):
            current = [word, "", [], False]
            sections.append(current)
        elif word == "no final line break" and current and current[0] in ("file", "after"):
            current[3] = True
        else:
            raise CaseError(f"line {number}: unknown or misplaced directive {line!r}")
    decode = transcript.unescape if escaped else transcript.plain_bytes
    unread = []
    session = None
    for kind, name, body, no_break in sections:
        if kind in ("file", "after"):
            data = decode("".join(b + "\n" for b in body))
            if no_break:
                data = data[:-1]
            target = case.files if kind == "file" else case.after
            target[decode(name).decode("utf-8", errors="surrogateescape")] = data
        elif kind == "session":
            if session is not None:
                raise CaseError("more than one session")
            session = "\n".join(body)
        else:
            unread += [decode(b) for b in body]
    if session is None:
        raise CaseError("no session")
    statements, output = transcript.split(session, decode)
    if output.startswith(transcript.PROMPT_BYTES) or case.arguments:
        output = startup() + output
    case.output = output
    case.given = b"".join(s + b"\n" for s in statements + unread)
    if no_final:
        if not case.given:
            raise CaseError("'## input ends without a line break' with no input")
        case.given = case.given[:-1]
    return case


def read_file(path: str) -> Case:
    with open(path, encoding="utf-8") as f:
        return read(f.read())
