#!/usr/bin/env python3
"""Runs every GoogleTest test of a build folder in a process of its own.

CTest runs each test executable whole (all its tests in one process), which
hides a test that passes only after another one has set something up. This
script asks CTest for its tests (ctest --show-only=json-v1), takes the
entries labelled "gtest" (the executables of kiln_add_test), lists each
executable's tests (--gtest_list_tests) and runs every test alone with
--gtest_filter=Suite.Test, with the environment, working folder and time-out
CTest would give the executable. A failing test's output goes to a log file;
the summary lists each executable with its test count, time and failures,
failing tests last, and the total wall-clock time.

    scripts/run-tests-one-by-one.py [build folder] [-j N] [--timeout S]
                                    [--logs FOLDER] [--only SUBSTRING]

The build folder defaults to build-test. Exit status 0 when every test
passes, 1 otherwise.
"""

import argparse
import concurrent.futures
import json
import os
import subprocess
import sys
import time


def parse_arguments():
    parser = argparse.ArgumentParser(description="Run each test of a build folder in a process of its own.")
    parser.add_argument("build", nargs="?", default="build-test", help="the build folder (default build-test)")
    parser.add_argument("-j", "--jobs", type=int, default=3, help="tests run at once (default 3)")
    parser.add_argument("--timeout", type=int, default=1800, help="seconds one test may take, a guard against a hang only (default 1800)")
    parser.add_argument("--logs", help="folder of the failures' logs (default <build>/one-by-one-logs)")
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


def environment_of(test):
    environment = dict(os.environ)
    for assignment in property_of(test, "ENVIRONMENT") or []:
        name, _, value = assignment.partition("=")
        environment[name] = value
    return environment


def executables(tests):
    """The GoogleTest executables, each with its CTest environment and
    working folder, in CTest's order."""
    found = []
    for test in tests:
        if "gtest" not in (property_of(test, "LABELS") or []):
            continue
        found.append({
            "name": test["name"],
            "program": test["command"][0],
            "environment": environment_of(test),
            "folder": property_of(test, "WORKING_DIRECTORY"),
        })
    return found


def listed_tests(entry):
    """The full names of the executable's tests, without the disabled ones,
    read from --gtest_list_tests as gtest_discover_tests reads it."""
    listing = subprocess.run([entry["program"], "--gtest_list_tests"], cwd=entry["folder"],
                             env=entry["environment"], capture_output=True, text=True, check=True,
                             stdin=subprocess.DEVNULL)
    names = []
    suite = ""
    for line in listing.stdout.splitlines():
        if not line.strip():
            continue
        if not line.startswith(" "):
            suite = line.split("#")[0].strip()
            continue
        test = line.split("#")[0].strip()
        if "DISABLED_" in suite or test.startswith("DISABLED_"):
            continue
        names.append(suite + test)
    return names


def run_one(entry, name, timeout, logs):
    started = time.monotonic()
    try:
        process = subprocess.run([entry["program"], "--gtest_filter=" + name], cwd=entry["folder"],
                                 env=entry["environment"], stdout=subprocess.PIPE,
                                 stderr=subprocess.STDOUT, timeout=timeout, stdin=subprocess.DEVNULL)
        output = process.stdout
        result = "passed" if process.returncode == 0 else "failed (status %d)" % process.returncode
    except subprocess.TimeoutExpired as expired:
        output = expired.stdout or b""
        result = "failed (timed out after %d s)" % timeout
    log_path = None
    if result != "passed":
        log_path = os.path.join(logs, name.replace("/", "_") + ".log")
        with open(log_path, "wb") as log:
            log.write(output)
    return entry, name, result, time.monotonic() - started, log_path


def main():
    arguments = parse_arguments()
    build = os.path.abspath(arguments.build)
    logs = os.path.abspath(arguments.logs or os.path.join(build, "one-by-one-logs"))
    os.makedirs(logs, exist_ok=True)
    tests = ctest_tests(build)
    if arguments.only:
        tests = [test for test in tests if arguments.only in test.get("command", [test["name"]])[0]]
    unbuilt = [test["name"] for test in tests if "command" not in test]
    if unbuilt:
        print("run-tests-one-by-one: not built in %s: %s" % (build, ", ".join(unbuilt)), file=sys.stderr)
        return 1
    entries = executables(tests)
    if not entries:
        print("run-tests-one-by-one: no GoogleTest executables in %s" % build, file=sys.stderr)
        return 1
    started = time.monotonic()
    jobs = max(1, arguments.jobs)
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        listings = list(pool.map(listed_tests, entries))
        runs = [pool.submit(run_one, entry, name, arguments.timeout, logs)
                for entry, names in zip(entries, listings) for name in names]
        summary = {entry["name"]: {"tests": 0, "seconds": 0.0, "failed": 0} for entry in entries}
        failures = []
        for done in concurrent.futures.as_completed(runs):
            entry, name, result, seconds, log_path = done.result()
            line = summary[entry["name"]]
            line["tests"] += 1
            line["seconds"] += seconds
            if result != "passed":
                line["failed"] += 1
                failures.append((name, result, log_path))
                print("FAILED %s: %s, %s" % (name, result, log_path), flush=True)
    for entry in entries:
        line = summary[entry["name"]]
        print("%-45s %4d tests %8.1f s  %s" % (entry["name"], line["tests"], line["seconds"],
                                               "%d failed" % line["failed"] if line["failed"] else "passed"))
    total = time.monotonic() - started
    print("\n%d tests of %d executables, %d failed, %.1f s in all (-j %d)" % (
        len(runs), len(entries), len(failures), total, jobs))
    for name, result, log_path in sorted(failures):
        print("FAILED %s: %s, %s" % (name, result, log_path))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
