#!/usr/bin/env bash
# The files the desktop needs: the desktop entry validates, an install puts every file in place,
# and in a private data home the MIME type resolves containers by name and by content.
# Usage: integration.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

desktop-file-validate "$build/desktop/integration/devadire.desktop" || fail "desktop entry does not validate"
grep -q '^MimeType=application/x-devadire-vef;$' "$build/desktop/integration/devadire.desktop" || fail "no MimeType"
grep -q '^Exec=.*/devadire %f$' "$build/desktop/integration/devadire.desktop" || fail "Exec without %f"

# Installing puts the programs, help, desktop entry, MIME type, icons and file-manager actions in
# place.
prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null || fail "cmake --install failed"
for file in \
    bin/devadire \
    bin/devadire-shell \
    share/applications/devadire.desktop \
    share/mime/packages/devadire-mime.xml \
    share/icons/hicolor/scalable/apps/devadire.svg \
    share/icons/hicolor/scalable/mimetypes/application-x-devadire-vef.svg \
    share/kio/servicemenus/devadire-servicemenu.desktop \
    "share/nautilus/scripts/Hide or encrypt with Devadire" \
    "share/nautilus/scripts/Encrypt with Devadire" \
    "share/nautilus/scripts/Restore here with Devadire" \
    share/devadire/help/en/index.html \
    share/devadire/help/de/index.html; do
    [ -e "$prefix/$file" ] || fail "not installed: $file"
done
[ -x "$prefix/share/nautilus/scripts/Encrypt with Devadire" ] || fail "script not executable"
[ -x "$prefix/share/kio/servicemenus/devadire-servicemenu.desktop" ] || fail "service menu not executable"
sh -n "$prefix/share/nautilus/scripts/Hide or encrypt with Devadire" || fail "script does not parse"

# The MIME type in a data home of its own.
export XDG_DATA_HOME="$work/data" XDG_DATA_DIRS="$work/data:/usr/share"
mkdir -p "$XDG_DATA_HOME/mime/packages"
cp "$source/desktop/integration/devadire-mime.xml" "$XDG_DATA_HOME/mime/packages/"
update-mime-database "$XDG_DATA_HOME/mime" >/dev/null
printf 'Devadire Encrypted File.\0\x11\x00\x00\x00\x00\x00' > "$work/archive.vef"
printf 'Devadire Encrypted File.\0\x11\x00\x00\x00\x00\x00' > "$work/renamed.dat"
printf 'just text' > "$work/other.vef.txt"
type_of() { gio info -a standard::content-type "$1" | sed -n 's/^ *standard::content-type: //p'; }
[ "$(type_of "$work/archive.vef")" = application/x-devadire-vef ] || fail "*.vef: $(type_of "$work/archive.vef")"
[ "$(type_of "$work/renamed.dat")" = application/x-devadire-vef ] || fail "magic: $(type_of "$work/renamed.dat")"
[ "$(type_of "$work/other.vef.txt")" != application/x-devadire-vef ] || fail "a text file taken for a container"
echo "desktop integration: ok"
