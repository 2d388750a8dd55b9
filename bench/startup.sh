#!/usr/bin/env bash
# The window's start-up side by side, in one run, measured from outside as a person sees it: the
# release program on examples/salam.zh, the floor (a bare web view built from bench/bare_webview.c)
# and, when they are installed, KTurtle and Thonny. For each: start to window mapped, start to
# content settled, the process tree's PSS 5 s after the window appears and its distinct resident
# pages at the same moment (each page once, whatever else runs: bench/tree_pages.py), median and
# spread of RUNS interleaved rounds, and its CPU while idle (10 s, after 8 s of settling), with the
# differences to the floor. Usage: bench/startup.sh BUILD_DIR [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-bench}
runs=${2:-5}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
measure=$PWD/../shared/tools/startup-measure.py
[[ -f $measure ]] || measure=$PWD/shared/tools/startup-measure.py
# In a worktree of the checkout, the tools sit beside the main checkout.
[[ -f $measure ]] || measure=$(realpath "$(git rev-parse --git-common-dir)/../../shared/tools/startup-measure.py")

# shellcheck disable=SC2046
gcc -O2 -o "$out/bare-webview" bench/bare_webview.c $(pkg-config --cflags --libs webkit2gtk-4.1)
declare -A programs=([nuvra]="$(realpath "$build/apps/nuvra-ide/host/nuvra-ide") $PWD/examples/salam.zh"
                     [bare]="$out/bare-webview")
declare -A titles=([nuvra]='^Nuvra IDE$' [bare]='^Bare web view$' [kturtle]='KTurtle' [thonny]='Thonny')
command -v kturtle >/dev/null && programs[kturtle]="$(command -v kturtle)"
command -v thonny >/dev/null && programs[thonny]="$(command -v thonny)"
labels=(nuvra bare); [[ -v programs[kturtle] ]] && labels+=(kturtle); [[ -v programs[thonny] ]] && labels+=(thonny)

xvfb() { xvfb-run -a -s "-screen 0 1400x1000x24" "$@"; }
for i in $(seq 1 "$runs"); do
  for label in "${labels[@]}"; do
    # shellcheck disable=SC2086
    HOME="$out/home-$label" xvfb python3 "$measure" "$label" "$i" "${titles[$label]}" "$out" -- ${programs[$label]} \
      >>"$out/lines.jsonl" 2>/dev/null || true
    # shellcheck disable=SC2086
    echo "$label $(HOME="$out/home-$label" xvfb python3 bench/tree_pages.py -- ${programs[$label]})" >>"$out/pages.txt"
  done
done
for label in "${labels[@]}"; do
  # shellcheck disable=SC2086
  echo "$label $(HOME="$out/home-$label" xvfb python3 bench/idle_cpu.py -- ${programs[$label]})" >>"$out/idle.txt"
done

python3 - "$out/lines.jsonl" "$out/idle.txt" "$out/pages.txt" "${labels[@]}" <<'PY'
import json, statistics, sys
rows = [json.loads(l) for l in open(sys.argv[1]) if l.strip().startswith("{")]
idle = dict(line.split() for line in open(sys.argv[2]))
for line in open(sys.argv[3]):
    label, mib = line.split()
    rows.append({"label": label, "distinct_pages": float(mib) * 1048576})
labels = sys.argv[4:]
def values(label, key):
    return [r[key] for r in rows if r["label"] == label and r.get(key) is not None]
def cell(label, key, scale=1.0, unit="s"):
    v = values(label, key)
    if not v:
        return "–"
    m = statistics.median(v) / scale
    return f"{m:.2f} {unit} ({min(v) / scale:.2f}–{max(v) / scale:.2f})"
floor = {k: statistics.median(values("bare", k)) for k in ("t_main_window", "t_settled", "settled_tree_pss", "distinct_pages")
         if values("bare", k)}
print(f"{'program':9} {'window mapped':22} {'content settled':22} {'tree PSS at +5 s':26} {'distinct pages at +5 s':26} idle CPU")
for label in labels:
    print(f"{label:9} {cell(label, 't_main_window'):22} {cell(label, 't_settled'):22} "
          f"{cell(label, 'settled_tree_pss', 1048576, 'MiB'):26} {cell(label, 'distinct_pages', 1048576, 'MiB'):26} "
          f"{idle.get(label, '–')} % of a core")
for label in labels:
    if label == "bare":
        continue
    parts = []
    for key, name in (("t_settled", "settled"), ("settled_tree_pss", "PSS")):
        v = values(label, key)
        if v and floor.get(key):
            parts.append(f"{name} ×{statistics.median(v) / floor[key]:.2f}")
    for key, name in (("t_settled", "settled"), ("settled_tree_pss", "PSS"), ("distinct_pages", "distinct pages")):
        if values(label, key) and floor.get(key):
            extra = statistics.median(values(label, key)) - floor[key]
            parts.append(f"{name} {extra:+.2f} s" if key == "t_settled" else f"{name} {extra / 1048576:+.0f} MiB")
    print(f"{label} against the bare web view: " + ", ".join(parts))
PY
