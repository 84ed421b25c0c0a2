#!/usr/bin/env python3
"""Names every skipped test of a CTest run with its reason, from the JUnit file that
`ctest --output-junit FILE` writes.

A test that CTest skipped is named with the reason its output gives: the message of
GoogleTest's GTEST_SKIP, or a script test's "skipped: ..." line (else its last line). Tests
that GoogleTest skipped inside a CTest test that ran (a whole test binary run as one CTest
test) are named as CTEST-TEST: GTEST-TEST. Prints nothing when nothing was skipped.

usage: skipped_tests.py JUNIT-FILE
"""
import re
import sys
import xml.etree.ElementTree as ElementTree

# GoogleTest's report of a skipped test: "FILE:LINE: Skipped", the message, then the result line.
GTEST_SKIP = re.compile(
    r"^[^\n]*: Skipped\n(?P<reason>(?:(?!\[  SKIPPED \] )[^\n]*\n)*?)"
    r"\[  SKIPPED \] (?P<name>\S+) \(\d+ ms\)$",
    re.MULTILINE,
)


def one_line(text):
    """The non-empty lines of text, joined into one."""
    return "; ".join(line.strip() for line in text.splitlines() if line.strip())


def gtest_skips(output):
    """(name, reason) of every test that GoogleTest reports as skipped in output."""
    return [(m["name"], one_line(m["reason"]) or "no reason given")
            for m in GTEST_SKIP.finditer(output)]


def script_reason(output):
    """The reason a script gives for its skip: its "skipped:" line, else its last line."""
    lines = [line.strip() for line in output.splitlines() if line.strip()]
    for line in lines:
        if line.lower().startswith("skipped:"):
            return line[len("skipped:"):].strip()
    return lines[-1] if lines else ""


def skipped_tests(junit_path):
    """(name, reason) of every skipped test of the run, in the run's order."""
    skipped = []
    for case in ElementTree.parse(junit_path).getroot().iter("testcase"):
        name = case.get("name", "?")
        output = case.findtext("system-out") or ""
        inner = gtest_skips(output)
        mark = case.find("skipped")
        if mark is None:
            skipped += [(f"{name}: {test}", reason) for test, reason in inner]
        elif len(inner) == 1 and inner[0][0] == name:
            skipped.append(inner[0])
        elif inner:
            skipped += [(f"{name}: {test}", reason) for test, reason in inner]
        else:
            reason = script_reason(output) or mark.get("message") or case.get("status", "")
            skipped.append((name, reason))
    return skipped


def main(argv):
    if len(argv) != 2:
        print("usage: skipped_tests.py JUNIT-FILE", file=sys.stderr)
        return 2
    try:
        skipped = skipped_tests(argv[1])
    except (OSError, ElementTree.ParseError) as error:
        print(f"cannot read the test results {argv[1]}: {error}", file=sys.stderr)
        return 1
    if skipped:
        print(f"Skipped tests ({len(skipped)}), with their reasons:")
        for name, reason in skipped:
            print(f"  {name}: {reason}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
