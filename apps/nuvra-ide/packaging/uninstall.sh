#!/bin/sh
# Removes what install.sh installed into the folder (~/.local unless given), and nothing else.
set -eu
prefix=${1:-$HOME/.local}
case $prefix in /*) ;; *) prefix=$PWD/$prefix ;; esac
manifest=$prefix/share/org.nuvra.ide/install-manifest.txt
if [ ! -f "$manifest" ]; then
  echo "Nuvra IDE is not installed in $prefix."
  exit 0
fi
while read -r file; do
  rm -f "$file"
  rmdir -p "$(dirname "$file")" 2>/dev/null || true
done <"$manifest"
command -v update-desktop-database >/dev/null && [ -d "$prefix/share/applications" ] && update-desktop-database -q "$prefix/share/applications" || true
command -v update-mime-database >/dev/null && [ -d "$prefix/share/mime/packages" ] && update-mime-database "$prefix/share/mime" || true
echo "Nuvra IDE is removed from $prefix."
