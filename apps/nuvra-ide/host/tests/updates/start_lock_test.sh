#!/usr/bin/env bash
# Another user's exclusive lock on the program file never holds up a start. Usage:
# start_lock_test.sh TESTABLE_PROGRAM
set -euo pipefail
work=$(mktemp -d)
locker=
trap '[[ -n $locker ]] && kill "$locker" 2>/dev/null; rm -rf "$work"' EXIT
chmod 755 "$work"
cp "$1" "$work/nuvra-ide"
chmod 755 "$work/nuvra-ide"

# A classmate's process (uid 65534 when the test runs as root) holds the lock for two minutes.
python3 - "$work/nuvra-ide" >"$work/locked" <<'PY' &
import fcntl, os, sys, time
if os.getuid() == 0:
    os.setgid(65534)
    os.setuid(65534)
fd = os.open(sys.argv[1], os.O_RDONLY)
fcntl.flock(fd, fcntl.LOCK_EX)
print(os.getuid(), flush=True)
time.sleep(120)
PY
locker=$!
for _ in $(seq 100); do [[ -s $work/locked ]] && break; sleep 0.1; done
[[ -s $work/locked ]] || { echo "the lock was not taken"; exit 1; }

status=0
XDG_DATA_HOME=$work/data timeout 30 "$work/nuvra-ide" --nuvra-test-commands recent_files >"$work/out" 2>&1 || status=$?
if [[ $status != 0 ]] || ! grep -q '"command": *"recent_files"' "$work/out"; then
  echo "FAILED  a start with the program locked by uid $(cat "$work/locked") (status $status)"
  cat "$work/out"
  exit 1
fi
echo "ok      a start with the program locked by uid $(cat "$work/locked")"
