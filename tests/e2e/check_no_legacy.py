#!/usr/bin/env python3
"""Fails while tests/e2e/cases holds a case in the NAME.in/NAME.out layout,
naming the command that turns it into a case file."""
import os
import sys

cases = os.path.join(os.path.dirname(os.path.abspath(__file__)), "cases")
legacy = sorted(name[:-3] for name in os.listdir(cases) if name.endswith(".in"))
for name in legacy:
    print(f"{name}: still NAME.in/NAME.out; run python3 tests/e2e/convert_legacy.py tests/e2e/cases/{name}")
sys.exit(1 if legacy else 0)
