#!/usr/bin/env bash
# nuvra-diff against Debian's bsdiff, and our reader against bspatch, on the same pairs in one run:
# time, peak memory and patch size. Usage: bench/bsdiff.sh BUILD_DIR PROGRAMS_BUILD_DIR
# (the programs compared come from a build with debug information, about 6 MB each).
set -euo pipefail
build=${1:-build-bench}
programs=${2:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Pair 1: two real builds of the `nuvra` runner that differ by one small function.
cp "$programs/apps/nuvra-cli/nuvra" "$work/builds.old"
cp "$programs/lib/nuvra-bsdiff/tests/nuvra-variant" "$work/builds.new"

# Pair 2: about 30 MB of a large shared library, and a copy with scattered edits and insertions.
big=$(ls /usr/lib/x86_64-linux-gnu/libLLVM*.so.* 2>/dev/null | head -n 1)
head -c 31457280 "$big" > "$work/large.old"
python3 - "$work/large.old" "$work/large.new" <<'PY'
import random, sys
random.seed(4)
data = bytearray(open(sys.argv[1], "rb").read())
for _ in range(2000):
    data[random.randrange(len(data))] ^= 0x41
for _ in range(20):
    at = random.randrange(len(data))
    data[at:at] = random.randbytes(4096)
open(sys.argv[2], "wb").write(data)
PY

measure() {  # prints "seconds peak-KiB" of a command
  /usr/bin/time -f "%e %M" -o "$work/time" "$@" >/dev/null
  cat "$work/time"
}

printf '%-8s %10s | %-22s | %-22s | %-18s | %s\n' pair "old size" "nuvra-diff s / MiB" "bsdiff s / MiB" "patch ours/theirs" "apply ours/bspatch s"
for pair in builds large; do
  old=$work/$pair.old new=$work/$pair.new
  read -r ours_s ours_kb < <(measure "$build/apps/nuvra-ide/host/src/bin/nuvra-diff/nuvra-diff" "$old" "$new" "$work/ours.patch")
  read -r theirs_s theirs_kb < <(measure bsdiff "$old" "$new" "$work/theirs.patch")
  read -r apply_s _ < <(measure "$build/bench/apply-patch" "$old" "$work/rebuilt" "$work/theirs.patch")
  cmp -s "$work/rebuilt" "$new"
  read -r bspatch_s _ < <(measure bspatch "$old" "$work/rebuilt2" "$work/theirs.patch")
  ours_size=$(stat -c %s "$work/ours.patch") theirs_size=$(stat -c %s "$work/theirs.patch")
  python3 - "$pair" "$(stat -c %s "$old")" "$ours_s" "$ours_kb" "$theirs_s" "$theirs_kb" \
    "$ours_size" "$theirs_size" "$apply_s" "$bspatch_s" <<'PY'
import sys
p, size, os_, ok, ts, tk, osz, tsz, ap, bp = sys.argv[1:]
os_, ts, ok, tk, osz, tsz, ap, bp = map(float, (os_, ts, ok, tk, osz, tsz, ap, bp))
print(f"{p:8} {int(size)/2**20:8.1f}MB | {os_:5.2f} s {ok/1024:6.0f} MiB      | {ts:5.2f} s {tk/1024:6.0f} MiB      |"
      f" {int(osz):>8} / {int(tsz):<8}| {ap:.2f} / {bp:.2f}")
print(f"{'':8} {'':10} | speed-up {ts/os_:.2f}x, memory {ok/tk:.2f}x of bsdiff, patch {100*(osz/tsz-1):+.2f} %")
PY
done
