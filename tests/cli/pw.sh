#!/usr/bin/env bash
# devadire-cli pw: password lists in a container, a carrier and on the emulated smart card, driven
# as a user would drive them.
set -u
cli="$1"
card_library="$2"
samples="$3"
source "$(dirname "$0")/common.sh"
export DEVADIRE_SCARD_LIBRARY="$card_library" DEVADIRE_SCARD_FILE="$work/card.bin" DEVADIRE_SCARD_MEMSIZE=4096
secret() { printf '%s\n' "$1" > "$work/secret.$1"; echo "$work/secret.$1"; }
right="$(secret right)"
wrong="$(secret wrong)"
entry="$(secret entry-secret)"
cardpw="$(secret card)"
list="$work/list.vef"
p=(--password-file "$right")

"$cli" pw new "$list" "${p[@]}" > /dev/null
expect_code 0 $? "new"
"$cli" pw new "$list" "${p[@]}" > /dev/null 2>&1
expect_code 1 $? "new over an existing container"

"$cli" pw add "$list" --type bank --name "My Bank" --info $'one\r\ntwo' --field 701=12345 \
    --expires 2030-01-31 --secret-file "$entry" "${p[@]}"
expect_code 0 $? "add bank"
echo "watched" > "$work/watched.txt"
"$cli" pw add "$list" --type fingerprint --name Watched --path "$work/watched.txt" --no-secret "${p[@]}"
expect_code 0 $? "add fingerprint"
"$cli" pw add "$list" --type nonsense --name X "${p[@]}" 2> /dev/null
expect_code 1 $? "add with an unknown type"
"$cli" pw add "$list" --type user --name X --field 200=inline --no-secret "${p[@]}" 2> /dev/null
expect_code 1 $? "the password is no --field"

"$cli" pw list "$list" "${p[@]}" > "$work/listing"
expect_code 0 $? "list"
head -1 "$work/listing" | grep -q '^Description  *Type  *Info  *Good through  *Days to invalidity$' \
    || fail "list header: $(head -1 "$work/listing")"
grep -q '^My Bank  *Bank account  *one  two  *01-31-2030  *[0-9][0-9]*$' "$work/listing" || fail "list bank row"
grep -q '^Watched  *Fingerprint  *ever$' "$work/listing" || fail "list fingerprint row"
"$cli" pw list "$list" --password-file "$wrong" > /dev/null 2>&1
expect_code 2 $? "list with the wrong password"

"$cli" pw show "$list" "My Bank" "${p[@]}" > "$work/shown"
expect_code 0 $? "show"
grep -q '^Password: \[200\] \*\*\*\*\*\*\*\*$' "$work/shown" || fail "show masks the password"
grep -q 'entry-secret' "$work/shown" && fail "show printed the secret"
"$cli" pw show "$list" "My Bank" --reveal "${p[@]}" | grep -q '^Password: \[200\] entry-secret$' \
    || fail "show --reveal"
"$cli" pw show "$list" "Nobody" "${p[@]}" 2> /dev/null
expect_code 2 $? "show an unknown entry"

"$cli" pw fingerprint-check "$list" "${p[@]}" > /dev/null
expect_code 0 $? "fingerprint-check, unchanged"
echo "changed" >> "$work/watched.txt"
"$cli" pw fingerprint-check "$list" "${p[@]}" | grep -q 'does NOT match' || fail "fingerprint-check sees the change"
"$cli" pw fingerprint-check "$list" --update "${p[@]}" > /dev/null
"$cli" pw fingerprint-check "$list" "${p[@]}" > /dev/null
expect_code 0 $? "fingerprint-check after --update"

"$cli" pw edit "$list" "My Bank" --name "Bank" --expires never "${p[@]}"
expect_code 0 $? "edit"
"$cli" pw list "$list" "${p[@]}" | grep -q '^Bank  *Bank account  *one  two  *ever$' || fail "edited row"

# A copy of the file keeps the list as it is now.
cp "$work/list.vef" "$work/copy.vef"
"$cli" pw rm "$list" Watched "${p[@]}"
expect_code 0 $? "rm"
"$cli" pw list "$list" "${p[@]}" | grep -q Watched && fail "rm left the entry"

# A carrier holds a list as well.
cp "$samples/meadow.bmp" "$work/meadow.bmp"
"$cli" pw new "$work/meadow.bmp" "${p[@]}" > /dev/null
expect_code 0 $? "new list in a carrier"
"$cli" pw add "$work/meadow.bmp" --type mobile --name Phone --field 300=0123 --secret-file "$entry" "${p[@]}"
expect_code 0 $? "add to the carrier's list"
"$cli" pw list "$work/meadow.bmp" "${p[@]}" | grep -q '^Phone  *Mobile phone  *ever$' || fail "carrier list"
"$cli" pw new "$work/absent.bmp" "${p[@]}" > /dev/null 2>&1
expect_code 3 $? "new list in a missing carrier"

# The smart card.
"$cli" pw card status > "$work/status"
expect_code 0 $? "card status"
grep -q '^1 card ready$' "$work/status" || fail "card status text: $(cat "$work/status")"
"$cli" pw card save "$work/copy.vef" "${p[@]}" --card-password-file "$cardpw" > /dev/null
expect_code 0 $? "card save"
grep -q 'My Bank' "$work/card.bin" && fail "the card holds plain text"
"$cli" pw card load --card-password-file "$cardpw" | grep -q '^Watched ' || fail "card load"
"$cli" pw card load --card-password-file "$wrong" > /dev/null 2>&1
expect_code 2 $? "card load with the wrong password"
"$cli" pw copy-to-card "$list" Bank "${p[@]}" --card-password-file "$cardpw" > /dev/null
expect_code 0 $? "copy-to-card"
"$cli" pw card load --card-password-file "$cardpw" | grep -q '^Bank ' || fail "copied to the card"
"$cli" pw copy-from-card "$list" Watched "${p[@]}" --card-password-file "$cardpw" > /dev/null
expect_code 0 $? "copy-from-card"
"$cli" pw list "$list" "${p[@]}" | grep -q '^Watched ' || fail "copied from the card"
DEVADIRE_SCARD_MEMSIZE=40 "$cli" pw card save "$list" "${p[@]}" --card-password-file "$cardpw" 2> "$work/err"
expect_code 2 $? "card save on a small card"
grep -q 'does not have enough memory' "$work/err" || fail "small card message"
# No terminal to answer the question about searching the serial ports: the answer is "No".
DEVADIRE_SCARD_READERS= setsid -w "$cli" pw card status < /dev/null > /dev/null 2>&1
expect_code 2 $? "card status without a reader"
DEVADIRE_SCARD_LIBRARY="$work/none.so" "$cli" pw card status > /dev/null 2>&1
expect_code 3 $? "card status without a driver"

[ -z "$(ls -A "$TMPDIR")" ] || fail "left behind in TMPDIR: $(ls -A "$TMPDIR")"
finish cli.pw
