#!/usr/bin/env bash
# Times the real window under Xvfb: from process start to the page loaded and answering, a
# command round trip through the bridge, and a large run result reaching the page.
# Usage: bench/window.sh BUILD_DIR
set -euo pipefail
build=${1:-build}
testable=$build/apps/nuvra-ide/host/nuvra-ide-testable
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME=$work/data
cat > "$work/ready.js" <<'JS'
return await window.nuvra.invoke("recent_files");
JS
# Start-up: the script runs once the page has loaded; the program prints its answer then.
xvfb-run -a -s "-screen 0 1400x1000x24" bash -c '
  for i in 1 2 3 4 5; do
    start=$(date +%s%N)
    "$0" --nuvra-test-script "$1" | { read -r _; echo "window up, page loaded and answering: $(( ($(date +%s%N) - start) / 1000000 )) ms"; }
  done' "$testable" "$work/ready.js"
# Round trips and the large result, measured inside the page.
xvfb-run -a -s "-screen 0 1400x1000x24" "$testable" --nuvra-test-script \
  apps/nuvra-ide/host/tests/window/bridge_check.js | python3 -c '
import json, sys
r = json.loads(sys.stdin.read().strip().splitlines()[-1])
print("command round trip: %.3f ms (mean of 200)" % r["roundTripMs"])
print("run result of %d bytes (full output, 10,000 segments) to the page: %.1f ms" % (r["bigResultBytes"], r["bigResultMs"]))'
