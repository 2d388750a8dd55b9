#!/bin/sh
# Installs Nuvra IDE for this user, into ~/.local unless a folder is given: the programs, the
# applications-menu entry, the .zh file type and the icon. No root and no compiler needed.
# Installing again replaces the earlier install; ./uninstall.sh removes exactly this.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
prefix=${1:-$HOME/.local}
case $prefix in /*) ;; *) prefix=$PWD/$prefix ;; esac
manifest=$prefix/share/org.nuvra.ide/install-manifest.txt
[ -f "$manifest" ] && "$here/uninstall.sh" "$prefix"

mkdir -p "$prefix/share/org.nuvra.ide"
: >"$manifest.new"
(cd "$here/files" && find . -type f) | while read -r file; do
  target=$prefix/${file#./}
  mkdir -p "$(dirname "$target")"
  cp "$here/files/$file" "$target"
  echo "$target" >>"$manifest.new"
done
# The menu entry starts the program where it now is.
entry=$prefix/share/applications/org.nuvra.ide.desktop
sed "s|^Exec=.*|Exec=\"$prefix/bin/nuvra-ide\" %F|" "$here/files/share/applications/org.nuvra.ide.desktop" >"$entry"
echo "$manifest" >>"$manifest.new"
mv "$manifest.new" "$manifest"

command -v update-desktop-database >/dev/null && update-desktop-database -q "$prefix/share/applications" || true
command -v update-mime-database >/dev/null && update-mime-database "$prefix/share/mime" || true
command -v gtk-update-icon-cache >/dev/null && gtk-update-icon-cache -q -t "$prefix/share/icons/hicolor" || true
echo "Nuvra IDE is installed in $prefix (start it from the applications menu, or $prefix/bin/nuvra-ide)."
