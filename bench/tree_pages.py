#!/usr/bin/env python3
"""The memory of a window's whole process tree as its distinct resident pages: each physical page
counted once however many of the tree's processes map it, and never shared with a process outside
it (as PSS is), so the figure does not move with whatever else runs. Starts PROGRAM under the
current X server, waits AT seconds (5 s after the window appears is about 5.5 s after start) and
prints the MiB. Needs root, to read the page frames. Usage: tree_pages.py [--at S] -- PROGRAM [ARGS...]"""
import os, signal, struct, subprocess, sys, time

from idle_cpu import tree  # the window's process and all below it


def resident_areas(pid):
    """The address ranges of the process that have any page in memory."""
    areas, start = [], None
    with open(f"/proc/{pid}/smaps") as f:
        for line in f:
            first = line.split(None, 1)[0]
            if "-" in first and not first.endswith(":"):
                low, high = first.split("-")
                start = (int(low, 16), int(high, 16))
            elif first == "Rss:" and int(line.split()[1]) > 0:
                areas.append(start)
    return areas

def frames(pid):
    page = os.sysconf("SC_PAGE_SIZE")
    found = set()
    with open(f"/proc/{pid}/pagemap", "rb") as pagemap:
        for low, high in resident_areas(pid):
            pagemap.seek(low // page * 8)
            data = pagemap.read((high - low) // page * 8)
            for (entry,) in struct.iter_unpack("<Q", data):
                if entry >> 63:  # present
                    found.add(entry & ((1 << 55) - 1))
    return found

def distinct_mib(root):
    pages = set()
    for pid in tree(root):
        try:
            pages |= frames(pid)
        except OSError:
            pass  # gone meanwhile
    return len(pages) * os.sysconf("SC_PAGE_SIZE") / 1048576

if __name__ == "__main__":
    args, at = sys.argv[1:], 5.5
    if args[0] == "--at":
        at, args = float(args[1]), args[2:]
    process = subprocess.Popen(args[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        time.sleep(at)
        print(f"{distinct_mib(process.pid):.1f}")
    finally:
        os.killpg(process.pid, signal.SIGTERM)
        process.wait()
