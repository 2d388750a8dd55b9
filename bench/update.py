#!/usr/bin/env python3
"""Times an update of the real program as a person waits for it: the check, the download and
rebuild (delta and full), and the restart until the new version has confirmed its start.

The installed program is the test build of BUILD, its next version the same build saying 0.4.1,
served by the local HTTPS server of the updater's tests. Run under an X server.

Usage: update.py BUILD
"""
import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TESTS = os.path.join(HERE, "..", "apps", "nuvra-ide", "host", "tests", "updates")
sys.path.insert(0, TESTS)
import end_to_end  # noqa: E402

build = sys.argv[1]
host = os.path.join(build, "apps", "nuvra-ide", "host")
end_to_end.use_programs(os.path.join(host, "nuvra-ide-testable"), os.path.join(host, "nuvra-ide-testable-next"),
                        os.path.join(host, "src", "bin", "nuvra-diff", "nuvra-diff"),
                        os.path.join(host, "tests", "updates", "update-helper-exits"),
                        os.path.join(TESTS, "update_server.py"))
ROUNDS = 3
peaks = []  # MiB, of each program run for its commands


def timed(machine, commands):
    started = time.monotonic()
    process = subprocess.Popen([machine.app, "--nuvra-test-commands", commands], env=machine.environment(),
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    output = process.stdout.read()
    _, status, usage = os.wait4(process.pid, 0)
    elapsed = time.monotonic() - started
    assert status == 0 and '"error"' not in output, output
    peaks.append(usage.ru_maxrss / 1024)
    return elapsed


def median(values):
    return statistics.median(values)


def main():
    program = os.path.getsize(end_to_end.TESTABLE)
    print(f"program file: {program / 1048576:.1f} MiB (test build)")
    results = {"start without a window": [], "check": [], "check + download + rebuild (delta)": [],
               "check + download + rebuild (full)": [], "restart to confirmation": []}
    for _ in range(ROUNDS):
        for delta in (True, False):
            machine = end_to_end.Machine()
            try:
                machine.publish(open(end_to_end.TESTABLE_NEXT, "rb").read(), delta=delta)
                if delta:
                    results["start without a window"].append(timed(machine, "finish_update"))
                    results["check"].append(timed(machine, "check_update"))
                    results["check + download + rebuild (delta)"].append(timed(machine, "check_update,download_update"))
                    # The old program exits as soon as the installer copy runs; from there to
                    # "started.ok" is what the person waits for.
                    machine.update()
                    exited = time.monotonic()
                    end_to_end.wait_for(lambda: machine.staging() and os.path.exists(
                        os.path.join(machine.staging(), "started.ok")), 60, "started.ok")
                    results["restart to confirmation"].append(time.monotonic() - exited)
                else:
                    results["check + download + rebuild (full)"].append(timed(machine, "check_update,download_update"))
            finally:
                machine.end()
    for name, values in results.items():
        print(f"{name:38s} {median(values) * 1000:8.0f} ms (median of {len(values)})")
    print(f"{'peak RSS of the program, at most':38s} {max(peaks):8.0f} MiB")


if __name__ == "__main__":
    main()
