#!/usr/bin/env python3
"""Idle CPU of a window: starts PROGRAM under the current X server, waits until it has settled,
then reports the CPU time its whole process tree used over a quiet stretch, as a percentage of one
core. Usage: idle_cpu.py [--settle S] [--over S] -- PROGRAM [ARGS...]"""
import os, signal, subprocess, sys, time

def tree(root):
    children = {}
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            children.setdefault(int(fields[1]), []).append(int(pid))
        except OSError:
            pass
    out, todo = [], [root]
    while todo:
        pid = todo.pop()
        out.append(pid)
        todo.extend(children.get(pid, []))
    return out

def cpu_ticks(pids):
    total = 0
    for pid in pids:
        try:
            with open(f"/proc/{pid}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            total += int(fields[11]) + int(fields[12])  # utime, stime
        except OSError:
            pass
    return total

def main():
    args = sys.argv[1:]
    settle, over = 8.0, 10.0
    while args and args[0] != "--":
        key, value = args[0], float(args[1])
        settle, over = (value, over) if key == "--settle" else (settle, value)
        args = args[2:]
    program = args[1:]
    process = subprocess.Popen(program, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        time.sleep(settle)
        pids = tree(process.pid)
        before, t0 = cpu_ticks(pids), time.monotonic()
        time.sleep(over)
        used = (cpu_ticks(pids) - before) / os.sysconf("SC_CLK_TCK")
        print(f"{100 * used / (time.monotonic() - t0):.2f}")
    finally:
        os.killpg(process.pid, signal.SIGTERM)
        process.wait()

if __name__ == "__main__":
    main()
