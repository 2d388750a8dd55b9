#!/usr/bin/env bash
# Installs Nuvra IDE as a teacher would, into a temporary prefix and a temporary home, checks what
# the desktop sees, double-clicks a program file (the entry's Exec line under Xvfb), then
# uninstalls and finds the prefix as it was; once more into a prefix with a space in its name.
# (xdg-mime itself splits XDG_DATA_DIRS at spaces, so the desktop's view is checked on the first.)
# Usage: install_test.sh ARTEFACT_DIR
set -euo pipefail
repo=$(cd "$(dirname "$0")/../../../.." && pwd)
artefacts=$1
version=$(sed -n 's/^project(nuvra VERSION \([0-9.]*\).*/\1/p' "$repo/CMakeLists.txt")
mkdir -p "$artefacts"
work=$(mktemp -d)
trap 'pkill -f "$work" 2>/dev/null || true; rm -rf "$work"' EXIT
prefix="$work/prefix"
export HOME=$work/home XDG_DATA_HOME=$work/home/.local/share XDG_CONFIG_HOME=$work/home/.config
export XDG_DATA_DIRS="$prefix/share:/usr/share"
mkdir -p "$prefix" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME"
fail() { echo "FAILED  $*"; exit 1; }
ok() { echo "ok      $*"; }

# A prefix that cannot be a folder is refused before anything is built or copied.
status=0
"$repo/scripts/install" --prefix "/etc/hostname/nuvra" >"$work/refused.txt" 2>&1 || status=$?
[[ $status == 1 ]] && grep -q "cannot write to /etc/hostname/nuvra" "$work/refused.txt" || fail "an unwritable prefix: status $status"
ok "an unwritable prefix is refused with a message"

before=$(cd "$prefix" && find . | sort)
"$repo/scripts/install" --prefix "$prefix" >"$work/install.txt" 2>&1 || { cat "$work/install.txt"; fail "install"; }
"$repo/scripts/install" --prefix "$prefix" >"$work/install.txt" 2>&1 || { cat "$work/install.txt"; fail "installing again"; }
ok "installed twice over"

share=$prefix/share
desktop-file-validate "$share/applications/org.nuvra.ide.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$share/metainfo/org.nuvra.ide.metainfo.xml" >/dev/null || fail "appstreamcli validate"
for size in 16 24 32 48 64 128 256; do [[ -f $share/icons/hicolor/${size}x${size}/apps/org.nuvra.ide.png ]] || fail "icon $size"; done
[[ -f $share/icons/hicolor/scalable/apps/org.nuvra.ide.svg ]] || fail "scalable icon"
ok "the entry, the description and the icons"

[[ $("$prefix/bin/nuvra-ide" --version) == "nuvra-ide $version" ]] || fail "nuvra-ide --version"
[[ $("$prefix/bin/nuvra" --version) == "nuvra $version" ]] || fail "nuvra --version"
[[ -x $prefix/bin/nuvra-diff ]] || fail "nuvra-diff"
if grep -aqE 'NUVRA_TEST_|--nuvra-test-|--automation' "$prefix/bin/nuvra-ide"; then fail "test hooks in the installed program"; fi
ok "versions; no test hooks in the installed program"

printf 'reňk "gök"\ngaýtala 4\n    öňe 100\n    saga 90\ngutardy\n' >"$work/çyzgy.zh"
[[ $(xdg-mime query filetype "$work/çyzgy.zh") == text/x-nuvra ]] || fail "file type: $(xdg-mime query filetype "$work/çyzgy.zh")"
[[ $(xdg-mime query default text/x-nuvra) == org.nuvra.ide.desktop ]] || fail "default: $(xdg-mime query default text/x-nuvra)"
ok ".zh files are Nuvra programs and open in Nuvra IDE"
printf '{"format": 1}' >"$work/sapak.nuvra-lesson"
[[ $(xdg-mime query filetype "$work/sapak.nuvra-lesson") == application/x-nuvra-lesson ]] || fail "lesson type: $(xdg-mime query filetype "$work/sapak.nuvra-lesson")"
[[ $(xdg-mime query default application/x-nuvra-lesson) == org.nuvra.ide.desktop ]] || fail "lesson default: $(xdg-mime query default application/x-nuvra-lesson)"
ok ".nuvra-lesson files are lessons and open in Nuvra IDE"

# A double-click: the entry's Exec line with the file for %F.
exec_line=$(sed -n 's/^Exec=//p' "$share/applications/org.nuvra.ide.desktop")
program=$(sed -E 's/^"([^"]*)".*/\1/' <<<"$exec_line")
[[ $exec_line == "\"$program\" %F" && -x $program ]] || fail "Exec line '$exec_line'"
recent=$XDG_DATA_HOME/org.nuvra.ide/recent.json
"$repo/scripts/with-display" bash -c '
  "$1" "$2" & pid=$!
  for _ in $(seq 1 100); do [[ -s $3 ]] && break; sleep 0.2; done
  sleep 8
  xprop -root _NET_ACTIVE_WINDOW >/dev/null 2>&1
  id=$(xwininfo -root -tree | awk "/\"Nuvra IDE\"/ {print \$1; exit}")
  [[ -n $id ]] && xprop -id "$id" WM_CLASS >"$4/wm_class.txt"
  import -window root "$5" 2>/dev/null
  kill $pid' _ "$program" "$work/çyzgy.zh" "$recent" "$work" "$artefacts/installed-double-click.png"
grep -q "çyzgy.zh" "$recent" || fail "the program did not open the file (recent list: $(cat "$recent" 2>/dev/null))"
grep -q '"org.nuvra.ide", "org.nuvra.ide"' "$work/wm_class.txt" || fail "window class: $(cat "$work/wm_class.txt")"
ok "the Exec line opens the file in the installed program; the window belongs to the entry"

"$repo/scripts/uninstall" --prefix "$prefix" >/dev/null || fail "uninstall"
after=$(cd "$prefix" && find . | sort)
[[ $before == "$after" ]] || { diff <(echo "$before") <(echo "$after"); fail "the prefix after uninstalling"; }
ok "uninstalling leaves the prefix as it was"

spaced="$work/with space/prefix"
mkdir -p "$spaced"
"$repo/scripts/install" --prefix "$spaced" >"$work/install.txt" 2>&1 || { cat "$work/install.txt"; fail "install with a space"; }
exec_line=$(sed -n 's/^Exec=//p' "$spaced/share/applications/org.nuvra.ide.desktop")
[[ $exec_line == "\"$spaced/bin/nuvra-ide\" %F" ]] || fail "Exec line with a space: '$exec_line'"
[[ $("$spaced/bin/nuvra-ide" --version) == "nuvra-ide $version" ]] || fail "the program under a prefix with a space"
"$repo/scripts/uninstall" --prefix "$spaced" >/dev/null || fail "uninstall with a space"
[[ -z $(ls -A "$spaced") ]] || fail "the prefix with a space after uninstalling"
ok "a prefix with a space in its name"
