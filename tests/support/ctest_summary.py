#!/usr/bin/env python3
"""The summary line of one ctest run, from the JUnit file ctest wrote
(ctest --output-junit): how many tests passed, failed and were skipped, the
name of each failed test and, for each skip, the test and its reason. A test
is skipped when ctest did not count it as run (its SKIP_RETURN_CODE) or when
GoogleTest skipped it; under Wine a program is one test, and the cases it
skipped inside are named as skips of that program.

Usage: ctest_summary.py LABEL JUNIT_FILE
"""
import re
import sys
import xml.etree.ElementTree as ElementTree

# A script's own word on why it skips: its last line that says so.
SCRIPT_SKIP = re.compile(r"^\s*(?:SKIP|skipped)\b:?\s*(.*)$", re.IGNORECASE | re.MULTILINE)
# GoogleTest: "file:line: Skipped", then the message, for each skipped case;
# "[  SKIPPED ] Suite.Case" once it is over.
GTEST_SKIP = re.compile(r"^[^\n]*: Skipped\n(.*?)\n(?:\n|\[)", re.DOTALL | re.MULTILINE)
GTEST_SKIPPED_CASE = re.compile(r"^\[  SKIPPED \] ([^\s]+) \(", re.MULTILINE)


def one_line(text):
    return " ".join(text.split())


def script_reason(output):
    reasons = SCRIPT_SKIP.findall(output)
    return one_line(reasons[-1]) if reasons else "no reason given"


def gtest_skips(output):
    """(case, reason) for each case GoogleTest skipped in this output."""
    reasons = [one_line(r) or "no reason given" for r in GTEST_SKIP.findall(output)]
    cases = GTEST_SKIPPED_CASE.findall(output)
    return [(case, reasons[i] if i < len(reasons) else "no reason given") for i, case in enumerate(cases)]


def main():
    label, junit = sys.argv[1], sys.argv[2]
    try:
        cases = list(ElementTree.parse(junit).getroot().iter("testcase"))
    except (OSError, ElementTree.ParseError) as error:
        print(f"{label}: no results ({error})")
        return
    passed, failed, skipped, inside = 0, [], [], []
    for case in cases:
        name = case.get("name")
        output = case.findtext("system-out") or ""
        status = case.get("status")
        skips = gtest_skips(output) if status == "run" else []
        if status == "notrun":
            skipped.append(f"{name} ({script_reason(output)})")
        elif skips and "Running 1 test from" in output:
            skipped.append(f"{name} ({skips[0][1]})")  # one case, its own test
        elif status == "run":
            passed += 1
            inside.extend(f"{name}: {c} ({r})" for c, r in skips)
        else:
            failed.append(name)
    line = f"{label}: {passed} passed, {len(failed)} failed, {len(skipped)} skipped"
    if inside:
        line += f"; {len(inside)} cases skipped inside programs that passed"
    print(line)
    for name in failed:
        print(f"  failed: {name}")
    for what in skipped:
        print(f"  skipped: {what}")
    for what in inside:
        print(f"  skipped inside {what}")


if __name__ == "__main__":
    main()
