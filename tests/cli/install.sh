#!/usr/bin/env bash
# cmake --install puts the tool, the wiper and the login autostart entry that runs the wiper's
# --runonce in place, the entry naming the installed wiper.
set -u
build="$1"
source "$(dirname "$0")/common.sh"
prefix="$work/prefix with blank"
cmake --install "$build" --prefix "$prefix" > "$work/log" 2>&1
expect_code 0 $? "cmake --install: $(tail -3 "$work/log")"
for program in devadire-cli wiper; do
    [ -x "$prefix/bin/$program" ] || fail "$program is not installed"
done
entry="$(find "$prefix" -path '*/xdg/autostart/devadire-runonce.desktop')"
[ -n "$entry" ] || fail "no autostart entry"
if [ -n "$entry" ]; then
    grep -qx "Exec=\"$prefix/bin/wiper\" --runonce" "$entry" || fail "Exec line: $(grep Exec "$entry")"
    if command -v desktop-file-validate > /dev/null; then
        desktop-file-validate "$entry" || fail "the autostart entry is not a valid desktop entry"
    fi
fi
# The installed wiper runs what is left, with nothing pending.
"$prefix/bin/wiper" --runonce
expect_code 0 $? "installed wiper --runonce"
finish "cli.install"
