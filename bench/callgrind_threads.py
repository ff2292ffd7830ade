#!/usr/bin/python3
"""Splits a callgrind dump taken with --separate-threads=yes by the board's
threads and divides it by the control cycles in it.

    callgrind_threads.py LABEL=PATTERN...

PATTERN matches the per-thread files of one dump
(callgrind.out.<pid>.<n>-<tid>), LABEL names its column. Each thread is
named by the entry function it runs; the control cycles are the control
loop's passes divided by two. Instructions spent in the simulated oven
(calls from board code into sim::) are counted apart, since the real
board's device drivers run in the kernel; so are the simulation's own
threads. Prints a Markdown table of instructions per control cycle; threads
that did not run are left out.
"""

import glob
import re
import sys

# Thread entry functions, in the order the table shows them.
ENTRIES = [
    ("control loop", "BaseAutomaticControl::virtualLoop(void*)"),
    ("runner", "OZR_BRX2::CProgram::run()"),
    ("monitor", "OZR_BRX2::CCoreMonitor::run()"),
    ("transport", "OZR_BRX2::CTcpCoreCom::run()"),
    ("process data", "OZR_BRX2::CCoreProcessdata::run()"),
    ("standby", "OZR_BRX2::CStandby::run()"),
    ("translation supervision", "Ozri2017BusinessLogicTranslation::virtualLoop(void*)"),
    ("vacuum module", "TransClassVacuum::virtualLoop(void*)"),
    ("lift module", "TransClassLift::virtualLoop(void*)"),
    ("chassis module", "TransClassLocal::virtualLoop(void*)"),
    ("main (communication loop)", "OZR_BRX2::CommunicationLoop::run()"),
]
ROWS = [name for name, _ in ENTRIES] + ["other", "simulation threads"]
PASS_CALLER = "BaseAutomaticControl::virtualLoop(void*)"
PASS_FUNCTION = "BaseAutomaticControl::runPass(SemiSyncPeriod&, bool)"
SIM_PREFIX = "sim::"
NAME = re.compile(r"^\((\d+)\)(?: (.*))?$")


class ThreadCost:
    def __init__(self):
        self.total = 0
        # callee -> inclusive cost of the calls into it, callee -> calls
        self.inclusive = {}
        self.calls = {}
        self.sim = 0


def resolve(field, names):
    match = NAME.match(field)
    if not match:
        return field
    if match.group(2) is not None:
        names[match.group(1)] = match.group(2)
    return names.get(match.group(1), "(" + match.group(1) + ")")


def parse(path, names):
    cost = ThreadCost()
    function = callee = None
    pending_calls = None
    with open(path, encoding="utf-8", errors="replace") as lines:
        for line in lines:
            line = line.rstrip("\n")
            if pending_calls is not None:
                fields = line.split()
                inclusive = int(fields[1]) if len(fields) > 1 else 0
                key = (function, callee)
                cost.inclusive[key] = cost.inclusive.get(key, 0) + inclusive
                cost.calls[key] = cost.calls.get(key, 0) + pending_calls
                if callee.startswith(SIM_PREFIX) and not function.startswith(SIM_PREFIX):
                    cost.sim += inclusive
                pending_calls = None
            elif line.startswith("fn="):
                function = resolve(line[3:], names)
            elif line.startswith("cfn="):
                callee = resolve(line[4:], names)
            elif line.startswith("calls="):
                pending_calls = int(line[6:].split()[0])
            elif line.startswith("summary:"):
                cost.total = int(line.split()[1])
    return cost


def into(cost, function):
    return sum(value for (caller, callee), value in cost.inclusive.items() if callee == function)


def is_simulation_thread(cost):
    """A thread that spends most of its time below a function of sim::."""
    below = [value for (caller, callee), value in cost.inclusive.items() if SIM_PREFIX in callee]
    return max(below, default=0) * 2 >= cost.total


def split(paths):
    """Instructions per cycle: {row: (board code, simulated oven)}, cycles."""
    names = {}
    threads = [parse(path, names) for path in paths]
    passes = sum(calls for cost in threads for (caller, callee), calls in cost.calls.items()
                 if caller == PASS_CALLER and callee == PASS_FUNCTION)
    cycles = passes / 2.0
    if cycles == 0:
        sys.exit("callgrind_threads: no control-loop passes in " + " ".join(paths))
    rows = {name: [0, 0] for name in ROWS}
    for cost in threads:
        found = sorted(((into(cost, function), name) for name, function in ENTRIES if into(cost, function) > 0),
                       reverse=True)
        if not found:
            row = "simulation threads" if is_simulation_thread(cost) else "other"
            rows[row][1 if row == "simulation threads" else 0] += cost.total
            continue
        # Threads that ended pass their id on: one file may hold several.
        for value, name in found:
            rows[name][0] += value
        rows[found[0][1]][0] -= cost.sim
        rows[found[0][1]][1] += cost.sim
        rows["other"][0] += cost.total - sum(value for value, _ in found)
    return {name: (board / cycles, sim / cycles) for name, (board, sim) in rows.items()}, cycles


def main(arguments):
    labels = []
    results = []
    for argument in arguments:
        label, pattern = argument.split("=", 1)
        paths = sorted(glob.glob(pattern))
        if not paths:
            sys.exit("callgrind_threads: no files match " + pattern)
        labels.append(label)
        results.append(split(paths))
    print("| Thread | " + " | ".join("%s: board code | %s: simulated oven" % (label, label) for label in labels) + " |")
    print("|---|" + "---|---|" * len(labels))
    for name in [name for name in ROWS if any(rows[name] != (0, 0) for rows, _ in results)]:
        print("| %s | " % name + " | ".join("{:,.0f} | {:,.0f}".format(*rows[name]) for rows, _ in results) + " |")
    totals = [(sum(rows[name][0] for name in ROWS), sum(rows[name][1] for name in ROWS)) for rows, _ in results]
    print("| all | " + " | ".join("{:,.0f} | {:,.0f}".format(*total) for total in totals) + " |")
    print("| control cycles in the dump | " + " | ".join("%.1f | " % cycles for _, cycles in results) + "|")


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    main(sys.argv[1:])
