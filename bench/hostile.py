#!/usr/bin/env python3
"""Runs every hostile program under the IDE's budgets and reports how it ended: the code, the
instructions, the run time and the peak memory of the whole `nuvra` process."""
import json
import pathlib
import resource
import signal
import subprocess
import sys
import time

nuvra = sys.argv[1] if len(sys.argv) > 1 else "build/apps/nuvra-cli/nuvra"
folder = pathlib.Path(__file__).parent / "hostile"

print(f"{'program':28} {'code':5} {'instructions':>12} {'run ms':>7} {'peak RSS':>10}")
for program in sorted(folder.glob("*.zh")):
    before = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
    process = subprocess.Popen([nuvra, "run", "--json", str(program)], stdin=subprocess.PIPE,
                               stdout=subprocess.PIPE)
    if program.name == "unanswered-question.zh":
        time.sleep(1.0)  # nobody answers; the person presses Ctrl+C
        process.send_signal(signal.SIGINT)
        process.wait()
    out, _ = process.communicate()
    # ru_maxrss of the children is the largest any child reached so far.
    peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
    result = json.loads(out)
    code = result["diagnostics"][0]["code"] if result["diagnostics"] else "ok"
    rss = f"{peak / 1024:.1f} MiB" if peak > before else "<= above"
    print(f"{program.name:28} {code:5} {result['instructions']:>12} "
          f"{result['execution_time_ms']:>7} {rss:>10}")
