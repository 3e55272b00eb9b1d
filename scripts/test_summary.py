"""Prints the summary at the end of scripts/test.sh: per suite its name, result and the
numbers of tests passed, failed and skipped as its log reports them, and the last lines
of its log (more of a suite that failed).

Usage: python scripts/test_summary.py RECORDS, where RECORDS has one line per suite:
name, exit status and log file, separated by tabs.
"""

import re
import sys
from pathlib import Path

LAST_LINES = {True: 3, False: 20}  # of a suite that passed, that failed

# What the tools print at the end of a run: pytest's closing line, ctest's total and
# GoogleTest's, one match per run (a log may hold several runs).
PYTEST = re.compile(r"^=*\s*(?:\d+ \w+(?:, )?)+ in [\d.]+s", re.M)
PYTEST_COUNT = re.compile(r"(\d+) (passed|failed|skipped|errors?|xfailed|xpassed|deselected)")
CTEST = re.compile(r"\d+% tests passed(?:, (\d+) tests? failed)? out of (\d+)")
CTEST_SKIPPED = re.compile(r"^\s*\d+ - .* \(Skipped\)$", re.M)
GTEST = re.compile(r"^\[  (PASSED|FAILED|SKIPPED) *\] (\d+) tests?", re.M)
# test.sh's own lines for checks that are not tests of a framework: a fuzz target, a
# generated table, mypy.stubtest.
CHECK = re.compile(r"^-- \S+: (passed|FAILED)$|^\S+: (up to date)$|^(Success): no issues found", re.M)


def counts(text):
    """(passed, failed, skipped), or None when the log reports no test count."""
    found = False
    passed = failed = skipped = 0
    for line in PYTEST.findall(text):
        found = True
        for n, what in PYTEST_COUNT.findall(line):
            n = int(n)
            if what in ("passed", "xfailed", "xpassed"):
                passed += n
            elif what in ("failed", "error", "errors"):
                failed += n
            elif what == "skipped":
                skipped += n
    for failed_n, total in CTEST.findall(text):
        found = True
        skip = len(CTEST_SKIPPED.findall(text))
        failed += int(failed_n or 0)
        passed += int(total) - int(failed_n or 0) - skip
        skipped += skip
    if "[==========]" in text:
        for what, n in GTEST.findall(text):
            found = True
            n = int(n)
            if what == "PASSED":
                passed += n
            elif what == "FAILED":
                failed += n
            else:
                skipped += n
    for groups in CHECK.findall(text):
        found = True
        if "FAILED" in groups:
            failed += 1
        else:
            passed += 1
    return (passed, failed, skipped) if found else None


def main(records):
    rows = []
    for line in Path(records).read_text().splitlines():
        name, status, log = line.split("\t")
        rows.append((name, int(status), Path(log)))
    print("\n== summary")
    for name, status, log in rows:
        text = log.read_text(errors="replace") if log.exists() else ""
        c = counts(text)
        numbers = "no test count" if c is None else f"{c[0]} passed, {c[1]} failed, {c[2]} skipped"
        print(f"{'ok    ' if status == 0 else 'FAILED'}  {name}: {numbers}")
    for name, status, log in rows:
        text = log.read_text(errors="replace") if log.exists() else ""
        result = "passed" if status == 0 else f"FAILED, exit status {status}"
        print(f"\n-- {name} ({result}; whole log: {log}), its last lines:")
        print("\n".join(text.rstrip("\n").splitlines()[-LAST_LINES[status == 0]:]))
    failed = sum(status != 0 for _, status, _ in rows)
    print(f"\n{len(rows) - failed} of {len(rows)} suites passed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
