#!/usr/bin/env python3
"""Fails while tests/e2e/cases holds a case (or part of one) in the
NAME.in/NAME.out layout, naming the command that turns it into a case file."""
import os
import sys

import case_file

cases = os.path.join(os.path.dirname(os.path.abspath(__file__)), "cases")
legacy = sorted({name.rsplit(".", 1)[0] for name in os.listdir(cases)
                 if any(name.endswith(suffix) for suffix in case_file.LEGACY_PARTS)})
for name in legacy:
    print(f"{name}: still NAME.in/NAME.out; run python3 tests/e2e/convert_legacy.py tests/e2e/cases/{name}")
sys.exit(1 if legacy else 0)
