# Shared by the command-line scripts: a private work folder (removed at the end, read-only files
# included), settings and temporary files kept inside it, English messages, and the checks.
work="$(mktemp -d)"
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
export DEVADIRE_HOME="$work/home" TMPDIR="$work/tmp" LANG=C
mkdir -p "$DEVADIRE_HOME" "$TMPDIR"
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }
expect_code() { # expected actual what
    [ "$1" -eq "$2" ] || fail "$3: exit code $2, expected $1"
}
finish() { # name
    if [ "$failures" -ne 0 ]; then
        echo "$1: $failures checks failed"
        exit 1
    fi
    echo "$1: all checks passed"
    exit 0
}
