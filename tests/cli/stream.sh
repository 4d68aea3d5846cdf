#!/usr/bin/env bash
# devadire-cli stream write/read: round trips, refusals, exit codes and languages.
set -u
cli="$1"
samples="$2"
source "$(dirname "$0")/common.sh"

printf 'pw\n' > "$work/pw"
printf 'other\n' > "$work/bad"
head -c 3000 /dev/urandom > "$work/data"

# Container and carrier round trips, with and without a header.
cp "$samples/meadow.bmp" "$samples/walk.txt" "$work/"
for target in box.vef meadow.bmp; do
    "$cli" stream write "$work/$target" --password-file "$work/pw" < "$work/data"
    expect_code 0 $? "write $target"
    "$cli" stream read "$work/$target" --password-file "$work/pw" > "$work/out"
    expect_code 0 $? "read $target"
    cmp -s "$work/data" "$work/out" || fail "$target does not give the data back"
done
head -c 100 "$work/data" > "$work/small"
"$cli" stream write "$work/walk.txt" --no-header --password-fd 3 3< "$work/pw" < "$work/small"
expect_code 0 $? "write without header"
"$cli" stream read "$work/walk.txt" --no-header --length 100 --password-fd 3 3< "$work/pw" > "$work/out"
cmp -s "$work/small" "$work/out" || fail "text carrier without header does not give the data back"

# A container of n bytes is 31 + n bytes long.
[ "$(stat -c %s "$work/box.vef")" -eq 3031 ] || fail "container length"

# Wrong password: refused with the explanation, in English and in German.
LANG=C "$cli" stream read "$work/box.vef" --password-file "$work/bad" > /dev/null 2> "$work/err"
expect_code 2 $? "wrong password"
grep -q 'Either the password you entered is wrong' "$work/err" || fail "English wrong-password text"
LANG=de_DE.UTF-8 "$cli" stream read "$work/box.vef" --password-file "$work/bad" > /dev/null 2> "$work/err"
grep -q 'Entweder ist das Passwort falsch' "$work/err" || fail "German wrong-password text"

# A carrier too small for the data is refused and left as it was.
before="$(sha1sum < "$work/walk.txt")"
LANG=C "$cli" stream write "$work/walk.txt" --password-file "$work/pw" < "$work/data" 2> "$work/err"
expect_code 2 $? "too small"
grep -q 'The carrier file is to small' "$work/err" || fail "too-small text"
[ "$before" = "$(sha1sum < "$work/walk.txt")" ] || fail "a refused carrier changed"

# --create makes a new carrier sized for the data; without it a missing carrier is refused.
for target in fresh.bmp fresh.wav; do
    "$cli" stream write "$work/$target" --create --password-file "$work/pw" < "$work/data"
    expect_code 0 $? "create $target"
    "$cli" stream read "$work/$target" --password-file "$work/pw" > "$work/out"
    cmp -s "$work/data" "$work/out" || fail "the new $target does not give the data back"
done
"$cli" stream write "$work/absent.bmp" --password-file "$work/pw" < "$work/data" > /dev/null 2>&1
expect_code 2 $? "missing carrier without --create"
LANG=C "$cli" stream write "$work/absent.txt2" --create --password-file "$work/pw" < "$work/data" 2> "$work/err"
expect_code 3 $? "--create with an unknown ending"
grep -q 'needs a name ending in .bmp or .wav' "$work/err" || fail "unknown-ending text"
[ ! -e "$work/absent.bmp" ] && [ ! -e "$work/absent.txt2" ] || fail "a refused write left a file"

# A write waits for another writer of the same target, then gives up and leaves it as it was.
cp "$work/box.vef" "$work/box.before"
flock -x "$work/box.vef" sleep 6 &
holder=$!
sleep 0.5
LANG=C "$cli" stream write "$work/box.vef" --password-file "$work/pw" < "$work/small" > /dev/null 2> "$work/err"
expect_code 3 $? "write while another writer holds the target"
grep -q "Another program is writing the file" "$work/err" || fail "busy message: $(cat "$work/err")"
cmp -s "$work/box.vef" "$work/box.before" || fail "the waiting write changed the target"
wait "$holder"

# Usage errors.
"$cli" stream read "$work/walk.txt" --no-header --password-file "$work/pw" > /dev/null 2>&1
expect_code 1 $? "no-header read without length"
"$cli" stream frobnicate x > /dev/null 2>&1
expect_code 1 $? "unknown subcommand"
"$cli" stream read "$work/box.vef" --password-file "$work/missing" > /dev/null 2>&1
expect_code 4 $? "unreadable password file"
"$cli" stream --help | grep -q 'usage: devadire-cli stream write' || fail "stream --help"

finish cli.stream
