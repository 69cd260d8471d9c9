r"""Shows a run of the program as a terminal would, and reads such a transcript back.

A transcript is the program's standard output with each statement it read
written after the prompt that asked for it, followed by the line break that
typing it gives:

    Enter DBMS Commands: SHOW pets ;
    <what SHOW printed>
    Enter DBMS Commands: <the prompt that met the end of input>

`render` makes a transcript from the statements and the output of a run, and
`split` turns one back into the statements and the exact output. Everything
before the first prompt is the start-up display. Every occurrence of the
prompt text in the output counts as a prompt, and every prompt but one found
at the very end of the transcript has read a statement.

Both work on text through a pair of functions that turn bytes into text and
back: plain UTF-8 (`plain`, `plain_bytes`), or the escaped form (`escape`,
`unescape`) for bytes a text file cannot show:

    \\  a backslash          \r  carriage return    \t  tab
    \0  NUL byte             \xHH  any byte, in hexadecimal
    \{N*TEXT}  TEXT written N times (TEXT holds no backslash and no brace)

The escaped form also writes the prompt text inside output or statements, and
a line that would start with "## ", with their first character as \xHH, so
that neither can be taken for a prompt or a directive of a case file.

Used by the end-to-end runner (tests/e2e) and the check of the Markdown pages
(tests/readme), so a case and a page show a session in the same way.
"""
import re

PROMPT = "Enter DBMS Commands: "
PROMPT_BYTES = PROMPT.encode()

# Lines longer than this are written with repetitions folded in the escaped form.
LONG_LINE = 400


def plain(data: bytes) -> str:
    return data.decode("utf-8")


def plain_bytes(text: str) -> bytes:
    return text.encode("utf-8")


def is_plain(data: bytes) -> bool:
    """True when the bytes read well as plain text: UTF-8, visible characters,
    spaces and line breaks, no line too long for a reader."""
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError:
        return False
    if any(not (ch.isprintable() or ch == "\n") for ch in text):
        return False
    return all(len(line) <= LONG_LINE for line in text.split("\n"))


_NAMED = {"\\": "\\\\", "\r": "\\r", "\t": "\\t", "\0": "\\0"}


def escape(data: bytes) -> str:
    out = []
    for ch in data.decode("utf-8", errors="surrogateescape"):
        if ch in _NAMED:
            out.append(_NAMED[ch])
        elif "\udc80" <= ch <= "\udcff":
            out.append(f"\\x{ord(ch) - 0xDC00:02x}")
        elif ch == "\n" or ch.isprintable():
            out.append(ch)
        else:
            out.append("".join(f"\\x{b:02x}" for b in ch.encode()))
    text = "".join(out).replace(PROMPT, f"\\x{ord(PROMPT[0]):02x}" + PROMPT[1:])
    lines = ("\\x23" + line[1:] if line.startswith("## ") else line for line in text.split("\n"))
    return "\n".join(_fold(line) for line in lines)


def _run_at(line: str, i: int):
    """The (width, times) of the longest run of a repeated piece at i, if long enough to fold."""
    best = None
    for width in range(1, 33):
        piece = line[i:i + width]
        if len(piece) < width or "\\" in piece or "{" in piece or "}" in piece:
            continue
        times = 1
        while line.startswith(piece, i + times * width):
            times += 1
        if times >= 4 and width * times >= 32 and (best is None or width * times > best[0] * best[1]):
            best = (width, times)
    return best


def _fold(line: str) -> str:
    r"""Writes runs of a repeated piece of a long line as \{N*PIECE}; a run
    starts after a space rather than at it when that covers as much."""
    if len(line) <= LONG_LINE:
        return line
    out, i = [], 0
    while i < len(line):
        run = _run_at(line, i)
        if run and line[i] == " ":
            later = _run_at(line, i + 1)
            if later and later[0] * later[1] >= run[0] * run[1] - 1:
                run = None
        if run:
            width, times = run
            out.append(f"\\{{{times}*{line[i:i + width]}}}")
            i += width * times
        elif line[i] == "\\":
            step = _ESCAPE.match(line, i).end() - i  # an escape is kept whole
            out.append(line[i:i + step])
            i += step
        else:
            out.append(line[i])
            i += 1
    return "".join(out)


_ESCAPE = re.compile(r"\\(?:x([0-9a-fA-F]{2})|([\\rt0])|\{([0-9]+)\*([^\\{}]*)\})")
_NAMED_BYTES = {"\\": b"\\", "r": b"\r", "t": b"\t", "0": b"\0"}


def unescape(text: str) -> bytes:
    out = bytearray()
    pos = 0
    while True:
        at = text.find("\\", pos)
        if at < 0:
            out += text[pos:].encode("utf-8")
            return bytes(out)
        out += text[pos:at].encode("utf-8")
        match = _ESCAPE.match(text, at)
        if not match:
            raise ValueError(f"unknown escape {text[at:at + 4]!r}")
        hexa, named, times, piece = match.groups()
        if hexa:
            out.append(int(hexa, 16))
        elif named:
            out += _NAMED_BYTES[named]
        else:
            out += unescape(piece) * int(times)
        pos = match.end()


def render(statements, output: bytes, show=plain, end_prompt=True) -> str:
    """The transcript of a run: `statements` (bytes, without line breaks) in
    the order read, `output` the bytes printed. With end_prompt False a final
    prompt that read nothing is left out (a page ends with the last output)."""
    pieces = output.split(PROMPT_BYTES)
    shown = [show(pieces[0])]
    for k, piece in enumerate(pieces[1:]):
        if k >= len(statements) and not piece and not end_prompt and k == len(pieces) - 2:
            break
        shown.append(PROMPT)
        if k < len(statements):
            shown += [show(statements[k]), "\n"]
        shown.append(show(piece))
    return "".join(shown)


def read_count(statements, output: bytes) -> int:
    """How many of the statements the run read: one per prompt."""
    return min(len(statements), output.count(PROMPT_BYTES))


def split(text: str, decode=plain_bytes):
    """The statements and the exact output a transcript shows."""
    parts = text.split(PROMPT)
    output = [decode(parts[0])]
    statements = []
    for i, part in enumerate(parts[1:]):
        output.append(PROMPT_BYTES)
        if not part and i == len(parts) - 2:
            break  # the prompt that met the end of input
        line, _, rest = part.partition("\n")
        statements.append(decode(line))
        output.append(decode(rest))
    return statements, b"".join(output)
