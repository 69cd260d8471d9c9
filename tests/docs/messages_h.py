"""The fixed texts of store/messages.h, read from the header itself."""
import os
import re

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))


def texts():
    """{constant name: text} for every string constant of store/messages.h."""
    with open(os.path.join(ROOT, "store", "messages.h")) as f:
        header = f.read()
    found = {}
    for name, literals in re.findall(r"(k\w+)\s*=\s*((?:\"(?:[^\"\\]|\\.)*\"\s*)+);", header):
        pieces = re.findall(r"\"((?:[^\"\\]|\\.)*)\"", literals)
        found[name] = "".join(pieces).encode().decode("unicode_escape")
    return found


# Texts printed on every good run: the prompt and the echo of a statement.
ROUTINE = {"kPrompt", "kPassingArguments", "kCommandEcho", "kPassingQuery", "kPeriod"}


def error_texts():
    """Every text whose appearance in the output means something went wrong."""
    return {name: text for name, text in texts().items() if name not in ROUTINE}
