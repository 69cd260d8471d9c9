"""The fixed texts of store/messages.h, read from the header itself."""
import glob
import os
import re

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))

# The folders the program dbms is built from; companion programs have their own.
PROGRAM_SOURCES = ("store", "engine", "language", "shell")


def texts():
    """{constant name: text} for every string constant of store/messages.h."""
    with open(os.path.join(ROOT, "store", "messages.h")) as f:
        header = f.read()
    found = {}
    for name, literals in re.findall(r"(k\w+)\s*=\s*((?:\"(?:[^\"\\]|\\.)*\"\s*)+);", header):
        pieces = re.findall(r"\"((?:[^\"\\]|\\.)*)\"", literals)
        found[name] = "".join(pieces).encode().decode("unicode_escape")
    return found


def program_texts():
    """The texts that the sources of dbms itself print (msg::kName)."""
    used = set()
    for folder in PROGRAM_SOURCES:
        for path in glob.glob(os.path.join(ROOT, folder, "*.cpp")) + glob.glob(
            os.path.join(ROOT, folder, "*.h")
        ):
            with open(path) as f:
                used.update(re.findall(r"msg::(k\w+)", f.read()))
    return {name: text for name, text in texts().items() if name in used}


# Texts printed on every good run: the prompt and the echo of a statement.
ROUTINE = {"kPrompt", "kPassingArguments", "kCommandEcho", "kPassingQuery", "kPeriod"}


def error_texts():
    """Every text of dbms whose appearance in the output means something went wrong."""
    return {name: text for name, text in program_texts().items() if name not in ROUTINE}
