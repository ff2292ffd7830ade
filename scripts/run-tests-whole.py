#!/usr/bin/env python3
"""Runs every GoogleTest executable of a build folder whole.

CTest starts one process per test, which hides state that one test leaves
to the next in the same process. This script asks CTest for its tests
(ctest --show-only=json-v1), takes the executables of the discovered
GoogleTest cases and runs each of them once without a test filter, with the
environment and working folder CTest would give its tests. Every run's
output goes to a log file; a summary lists each executable with its time and
result and the tests it skipped (GTEST_SKIP, such as the tests that need a
process of their own), failing ones last, and the total wall-clock time.

    scripts/run-tests-whole.py [build folder] [-j N] [--timeout S]
                               [--logs FOLDER] [--only SUBSTRING]

The build folder defaults to build-test. Exit status 0 when every executable
passes, 1 otherwise.
"""

import argparse
import concurrent.futures
import json
import os
import re
import subprocess
import sys
import time


def parse_arguments():
    parser = argparse.ArgumentParser(description="Run each test executable of a build folder whole.")
    parser.add_argument("build", nargs="?", default="build-test", help="the build folder (default build-test)")
    parser.add_argument("-j", "--jobs", type=int, default=3, help="executables run at once (default 3)")
    parser.add_argument("--timeout", type=int, default=900, help="seconds one executable may take (default 900)")
    parser.add_argument("--logs", help="folder of the logs (default <build>/whole-run-logs)")
    parser.add_argument("--only", help="run only the executables whose path contains this")
    return parser.parse_args()


def ctest_tests(build):
    listing = subprocess.run(["ctest", "--test-dir", build, "--show-only=json-v1"], check=True,
                             capture_output=True, text=True)
    return json.loads(listing.stdout).get("tests", [])


def property_of(test, name):
    for entry in test.get("properties", []):
        if entry.get("name") == name:
            return entry.get("value")
    return None


def executables(tests):
    """The GoogleTest executables, each with the first discovered test's
    environment and working folder, in CTest's order."""
    found = {}
    for test in tests:
        command = test.get("command") or []
        if not any(word.startswith("--gtest_filter=") for word in command[1:]):
            continue
        program = command[0]
        if program not in found:
            found[program] = {
                "program": program,
                "environment": property_of(test, "ENVIRONMENT") or [],
                "folder": property_of(test, "WORKING_DIRECTORY"),
                "tests": 0,
            }
        found[program]["tests"] += 1
    return list(found.values())


def run_whole(entry, timeout, logs):
    environment = dict(os.environ)
    for assignment in entry["environment"]:
        name, _, value = assignment.partition("=")
        environment[name] = value
    log_path = os.path.join(logs, os.path.basename(entry["program"]) + ".log")
    started = time.monotonic()
    with open(log_path, "wb") as log:
        try:
            process = subprocess.run([entry["program"]], cwd=entry["folder"], env=environment, stdout=log,
                                     stderr=subprocess.STDOUT, timeout=timeout, stdin=subprocess.DEVNULL)
            result = "passed" if process.returncode == 0 else "failed (status %d)" % process.returncode
        except subprocess.TimeoutExpired:
            result = "failed (timed out after %d s)" % timeout
    return entry, result, time.monotonic() - started, log_path


def skipped_count(log_path):
    """The count of the final "[  SKIPPED ] N tests" line of a log; 0 without one."""
    with open(log_path, "rb") as log:
        found = re.findall(rb"^\[  SKIPPED \] (\d+) tests?,", log.read(), re.MULTILINE)
    return int(found[-1]) if found else 0


def main():
    arguments = parse_arguments()
    build = os.path.abspath(arguments.build)
    logs = os.path.abspath(arguments.logs or os.path.join(build, "whole-run-logs"))
    os.makedirs(logs, exist_ok=True)
    entries = executables(ctest_tests(build))
    if arguments.only:
        entries = [entry for entry in entries if arguments.only in entry["program"]]
    if not entries:
        print("run-tests-whole: no GoogleTest executables in %s" % build, file=sys.stderr)
        return 1
    started = time.monotonic()
    failures = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, arguments.jobs)) as pool:
        runs = [pool.submit(run_whole, entry, arguments.timeout, logs) for entry in entries]
        for done in concurrent.futures.as_completed(runs):
            entry, result, seconds, log_path = done.result()
            name = os.path.basename(entry["program"])
            skipped = skipped_count(log_path)
            note = ", %d skipped" % skipped if skipped else ""
            print("%-45s %4d tests %8.1f s  %s%s" % (name, entry["tests"], seconds, result, note), flush=True)
            if result != "passed":
                failures.append((name, log_path))
    total = time.monotonic() - started
    print("\n%d executables, %d failed, %.1f s in all (-j %d)" % (len(entries), len(failures), total,
                                                                   arguments.jobs))
    for name, log_path in sorted(failures):
        print("FAILED %s: %s" % (name, log_path))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
