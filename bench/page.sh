#!/usr/bin/env bash
# What a person waits for in the window, measured from outside: start to the editor painted
# (the window's pixels settle), and the whole process tree's memory 5 s after the window
# appears. Also the page bundle and the program's size. Usage: bench/page.sh BUILD_DIR [RUNS]
set -euo pipefail
build=${1:-build}
runs=${2:-5}
program=$(realpath "$build/apps/nuvra-ide/host/nuvra-ide")
example=$(realpath examples/salam.zh)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
measure=$(cd "$(dirname "$0")/.." && pwd)/../shared/tools/startup-measure.py
[[ -f $measure ]] || measure=$(cd "$(dirname "$0")/.." && pwd)/shared/tools/startup-measure.py
# In a worktree of the checkout, the tools sit beside the main checkout.
[[ -f $measure ]] || measure=$(realpath "$(git -C "$(dirname "$0")" rev-parse --git-common-dir)/../../shared/tools/startup-measure.py")

for i in $(seq 1 "$runs"); do
  xvfb-run -a -s "-screen 0 1400x1000x24" python3 "$measure" nuvra "$i" '^Nuvra IDE$' "$out" -- \
    "$program" "$example" >>"$out/lines.jsonl" 2>/dev/null
done
python3 - "$out/lines.jsonl" <<'PY'
import json, statistics, sys
rows = [json.loads(l) for l in open(sys.argv[1]) if l.strip().startswith("{")]
def median(key):
    values = [r[key] for r in rows if r.get(key) is not None]
    return statistics.median(values) if values else float("nan")
print(f"start to window mapped:    {median('t_main_window'):.2f} s (median of {len(rows)})")
print(f"start to editor painted:   {median('t_final_image'):.2f} s")
for key in sorted(k for k in rows[0] if "pss" in k.lower() or "rss" in k.lower()):
    print(f"{key + ':':26} {median(key) / 1024 if median(key) > 100000 else median(key):.1f}")
PY
echo "page bundle: $(du -sb "$build/apps/nuvra-ide/host/page" | cut -f1) bytes in $(find "$build/apps/nuvra-ide/host/page" -type f | wc -l) files"
echo "program: $(stat -c %s "$program") bytes ($(strip -o "$out/stripped" "$program" && stat -c %s "$out/stripped") stripped)"
