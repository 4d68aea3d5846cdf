#!/usr/bin/env bash
# devadire-cli pkex: two people agree on a password through two carrier files, each keeping the
# key pairs in a password list, driven as users would drive it.
set -u
cli="$1"
source "$(dirname "$0")/common.sh"
printf 'alice-list\n' > "$work/alice.pw"
printf 'bob-list\n' > "$work/bob.pw"
alice=("$work/alice.vef" --password-file "$work/alice.pw")
bob=("$work/bob.vef" --password-file "$work/bob.pw")
"$cli" pw new "${alice[@]}" > /dev/null
"$cli" pw new "${bob[@]}" > /dev/null

# The session password of the key pair NAME in a list.
session_password() { # list password-file name
    "$cli" pw show "$1" "$3" --type pkex --reveal --password-file "$2" | sed -n 's/^Password: \[200\] //p'
}

"$cli" pkex start "${alice[@]}" "$work/first.bmp" --name Bob > "$work/out" 2> "$work/err"
expect_code 0 $? "start"
grep -q "first.bmp" "$work/out" || fail "start names the carrier to send: $(cat "$work/out")"
[ -f "$work/first.bmp" ] || fail "start made the carrier"
[ -z "$(session_password "$work/alice.vef" "$work/alice.pw" Bob)" ] || fail "no password before the answer"

cp "$work/first.bmp" "$work/first.before"
"$cli" pkex answer "${bob[@]}" "$work/first.bmp" "$work/first.bmp" > /dev/null 2> "$work/err"
expect_code 2 $? "answer into the received carrier"
grep -q "PKEX0002" "$work/err" || fail "same carrier refused with PKEX0002: $(cat "$work/err")"
cmp -s "$work/first.bmp" "$work/first.before" || fail "the received carrier was changed"

"$cli" pkex answer "${bob[@]}" "$work/first.bmp" "$work/answer.bmp" --name Alice > /dev/null 2> "$work/err"
expect_code 0 $? "answer"
"$cli" pkex complete "${alice[@]}" "$work/answer.bmp" --key Bob > /dev/null 2> "$work/err"
expect_code 0 $? "complete"
grep -q "Success! Your communication partner generated the very same key." "$work/err" \
    || fail "complete confirms the check value: $(cat "$work/err")"

at_alice="$(session_password "$work/alice.vef" "$work/alice.pw" Bob)"
at_bob="$(session_password "$work/bob.vef" "$work/bob.pw" Alice)"
[[ "$at_alice" =~ ^[a-zA-Z0-9]{20}$ ]] || fail "session password '$at_alice'"
[ "$at_alice" = "$at_bob" ] || fail "the two sides differ: '$at_alice' and '$at_bob'"

# Completing with a key pair that did not start this exchange.
"$cli" pkex start "${alice[@]}" "$work/second.bmp" --name Carol > /dev/null 2>&1
expect_code 0 $? "a second start"
"$cli" pkex complete "${alice[@]}" "$work/answer.bmp" --key Carol > /dev/null 2> "$work/err"
expect_code 2 $? "complete with the wrong key pair"
grep -q "PKEX0006" "$work/err" && grep -q "PKEX0005" "$work/err" \
    || fail "wrong key pair reports PKEX0006 and PKEX0005: $(cat "$work/err")"
[ -z "$(session_password "$work/alice.vef" "$work/alice.pw" Carol)" ] || fail "the wrong key pair got a password"

"$cli" pkex complete "${alice[@]}" "$work/answer.bmp" --key Nobody > /dev/null 2>&1
expect_code 1 $? "complete with an unknown key pair"
"$cli" pkex complete "${alice[@]}" "$work/answer.bmp" > /dev/null 2>&1
expect_code 1 $? "complete without --key"
"$cli" pkex start "$work/alice.vef" "$work/third.bmp" --password-file "$work/bob.pw" > /dev/null 2>&1
expect_code 2 $? "start with the wrong list password"

finish cli.pkex
