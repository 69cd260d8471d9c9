"""The fixed texts of the program dbms, read from the headers that spell them.

A text is a plain string constant, or a template whose holes are written
"{}" (store/message_template.h): `pattern` turns one into a regular
expression that matches the message as printed, and `shown` into the form
the catalogue of messages writes, with "…" for each part that changes.
"""
import glob
import os
import re

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))

# The folders the program dbms is built from, and the headers of its texts;
# companion programs have their own.
PROGRAM_SOURCES = ("store", "engine", "language", "shell", "shell/terminal")
HEADERS = ("store/messages.h", "shell/dot_messages.h", "shell/terminal/messages.h",
           "language/course_texts.h")
HOLE = "{}"


def texts():
    """{constant name: text} for every string constant and template of the
    program's message headers."""
    found = {}
    for header in HEADERS:
        with open(os.path.join(ROOT, header)) as f:
            text = f.read()
        for name, literals in re.findall(r"(k\w+)\s*=\s*((?:\"(?:[^\"\\]|\\.)*\"\s*)+);", text):
            pieces = re.findall(r"\"((?:[^\"\\]|\\.)*)\"", literals)
            found[name] = "".join(pieces).encode().decode("unicode_escape")
    return found


def shown(text):
    """The text as the catalogue writes it: "…" for the holes (holes side by
    side are one part that changes)."""
    return re.sub(r"(?:\{\})+", "…", text)


def pattern(text):
    """A regular expression for the message as printed, each hole any text
    on the line."""
    return re.compile("[^\n]*".join(re.escape(piece) for piece in text.split(HOLE)))


def program_texts():
    """The texts that the sources of dbms itself print (msg::kName)."""
    used = set()
    for folder in PROGRAM_SOURCES:
        for path in glob.glob(os.path.join(ROOT, folder, "*.cpp")) + glob.glob(
            os.path.join(ROOT, folder, "*.h")
        ):
            with open(path) as f:
                used.update(re.findall(r"msg::(?:course::)?(k\w+)", f.read()))
    return {name: text for name, text in texts().items() if name in used}


# Texts printed on every good run: the prompt and the echo of a statement.
ROUTINE = {"kPrompt", "kPassingArguments", "kCommandEcho", "kPassingQuery"}


def error_texts():
    """Every text of dbms whose appearance in the output means something went wrong."""
    return {name: text for name, text in program_texts().items() if name not in ROUTINE}
