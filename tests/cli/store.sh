#!/usr/bin/env bash
# devadire-cli writing and restoring where things go wrong: names that would not come back, files
# too large, two writers on one file, an interrupt during a save, a full disk during open, and a
# destination given through a symbolic link.
set -u
cli="$1"
source "$(dirname "$0")/common.sh"
printf 'right\n' > "$work/pw"
p=(--password-file "$work/pw")
sox -n -r 8000 -c 1 -b 16 "$work/carrier.wav" synth 4 sine 440 2> /dev/null
cp "$work/carrier.wav" "$work/carrier.before"

# A name that would not come back as it was stops encrypt and hide before anything is written,
# with a message naming the file and how to rename it.
while IFS='|' read -r name shown; do
    name="$(printf "$name")"
    rm -rf "$work/names" "$work/names.vef"
    mkdir -p "$work/names/inner"
    echo "fine" > "$work/names/inner/good"
    echo "bad" > "$work/names/inner/$name"
    "$cli" encrypt "$work/names" -o "$work/names.vef" "${p[@]}" > "$work/out" 2> "$work/err"
    expect_code 2 $? "encrypt of $shown"
    grep -qF "'names/inner/$shown'" "$work/err" && grep -q "Rename" "$work/err" \
        || fail "encrypt of $shown: $(cat -v "$work/err")"
    [ ! -e "$work/names.vef" ] || fail "encrypt of $shown wrote the container"
    [ ! -s "$work/out" ] || fail "encrypt of $shown reported: $(cat "$work/out")"
    "$cli" hide "$work/names" --carrier "$work/carrier.wav" "${p[@]}" > /dev/null 2> "$work/err"
    expect_code 2 $? "hide of $shown"
    grep -qF "'names/inner/$shown'" "$work/err" || fail "hide of $shown: $(cat -v "$work/err")"
    cmp -s "$work/carrier.wav" "$work/carrier.before" || fail "hide of $shown changed the carrier"
done << 'ROWS'
..\\..\\evil|..\..\evil
a\\b|a\b
bell\a|bell\x07
esc\033]0;title|esc\x1b]0;title
r\377|r\xff
Ã©|Ã©
ROWS
if compgen -G "$work/.VII_*" > /dev/null; then fail "a refused store left a working copy"; fi

# A 5 GB sparse file is refused at once, before anything is read or written.
mkdir "$work/huge"
truncate -s 5G "$work/huge/sparse"
start=$SECONDS
"$cli" encrypt "$work/huge" -o "$work/huge.vef" "${p[@]}" > /dev/null 2> "$work/err"
expect_code 3 $? "encrypt of a 5 GB file"
grep -q "4 GB or larger" "$work/err" && grep -q "huge/sparse" "$work/err" || fail "5 GB refusal: $(cat "$work/err")"
[ ! -e "$work/huge.vef" ] || fail "the 5 GB refusal wrote the container"
[ $((SECONDS - start)) -lt 20 ] || fail "the 5 GB file was read before it was refused"
rm -rf "$work/huge"

# A save waits for another writer of the same file, then fails clearly; the other's result stays.
mkdir "$work/one" "$work/two"
head -c 1500 /dev/urandom > "$work/one/first"
head -c 1500 /dev/urandom > "$work/two/second"
flock -x "$work/carrier.wav" sleep 6 &
holder=$!
sleep 0.5
"$cli" hide "$work/two" --carrier "$work/carrier.wav" "${p[@]}" > /dev/null 2> "$work/err"
expect_code 3 $? "hide while another writer holds the carrier"
grep -q "Another program is writing the file" "$work/err" || fail "busy message: $(cat "$work/err")"
cmp -s "$work/carrier.wav" "$work/carrier.before" || fail "the waiting hide changed the carrier"
wait "$holder"
# Two hides at once: each either wins or fails cleanly, and the carrier holds one whole payload.
"$cli" hide "$work/one" --carrier "$work/carrier.wav" "${p[@]}" > /dev/null 2> "$work/err.1" &
first=$!
"$cli" hide "$work/two" --carrier "$work/carrier.wav" "${p[@]}" > /dev/null 2> "$work/err.2"
code2=$?
wait "$first"
code1=$?
for code in $code1 $code2; do
    [ "$code" -eq 0 ] || [ "$code" -eq 3 ] || fail "a concurrent hide ended with $code"
done
[ "$code1" -eq 0 ] || [ "$code2" -eq 0 ] || fail "both concurrent hides failed"
rm -rf "$work/restored"
"$cli" open "$work/carrier.wav" -d "$work/restored" "${p[@]}" > /dev/null
expect_code 0 $? "open after concurrent hides"
if [ -e "$work/restored/one" ]; then winner=one other=two; else winner=two other=one; fi
[ ! -e "$work/restored/$other" ] || fail "both payloads in one carrier"
diff -r "$work/$winner" "$work/restored/$winner" > /dev/null || fail "the surviving payload differs"
if [ "$winner" = one ]; then winner_code=$code1; else winner_code=$code2; fi
[ "$winner_code" -eq 0 ] || fail "the payload that stayed is from a hide that failed"

# An interrupt during a save stops it: exit 130, the old container as it was, no temporary file
# and no working folder left. encrypt writes straight from the files, passwd through a working
# folder; each is signalled once the new container has begun to grow.
mkdir "$work/big"
head -c 150000000 /dev/urandom > "$work/big/data"
printf 'newer\n' > "$work/pw.new"
"$cli" encrypt "$work/big" -o "$work/large.vef" "${p[@]}" > /dev/null
echo small > "$work/small"
"$cli" encrypt "$work/small" -o "$work/box.vef" "${p[@]}" > /dev/null
cp "$work/box.vef" "$work/box.before"
cp "$work/large.vef" "$work/large.before"
while IFS='|' read -r signal target command; do
    eval "set -- $command"
    "$cli" "$@" "${p[@]}" > "$work/out" 2> /dev/null &
    pid=$!
    for _ in $(seq 1 6000); do
        copy="$(compgen -G "$work/.VII_*" | head -n 1)"
        [ -n "$copy" ] && [ -s "$copy" ] && break
        kill -0 "$pid" 2> /dev/null || break
        sleep 0.01
    done
    kill -"$signal" "$pid"
    wait "$pid"
    expect_code 130 $? "$1 stopped by SIG$signal"
    cmp -s "$work/$target.vef" "$work/$target.before" || fail "$1, SIG$signal: the old container changed"
    if compgen -G "$work/.VII_*" > /dev/null; then fail "$1, SIG$signal: a temporary container is left"; fi
    if compgen -G "$TMPDIR/VII_*" > /dev/null; then fail "$1, SIG$signal: a working folder is left"; fi
    [ ! -s "$work/out" ] || fail "$1, SIG$signal: reported $(cat "$work/out")"
done << ROWS
INT|box|encrypt "$work/big" -o "$work/box.vef" --force
TERM|box|encrypt "$work/big" -o "$work/box.vef" --force
HUP|box|encrypt "$work/big" -o "$work/box.vef" --force
INT|large|passwd "$work/large.vef" --new-password-file "$work/pw.new"
TERM|large|passwd "$work/large.vef" --new-password-file "$work/pw.new"
ROWS
rm -rf "$work/big" "$work/large.vef" "$work/large.before"

# A full disk during open: the destination stays as it was. The file-size limit stands in for
# the full disk; its signal is ignored, so writes fail as they would on a full disk.
mkdir -p "$work/full/dest"
head -c 400000 /dev/urandom > "$work/full/a-large"
echo "small" > "$work/full/b-small"
"$cli" encrypt "$work/full/a-large" "$work/full/b-small" -o "$work/full.vef" "${p[@]}" > /dev/null
echo "was here" > "$work/full/dest/existing"
before="$(find "$work/full/dest" -printf '%p %s\n' | sort)"
(trap '' XFSZ; ulimit -f 200; exec "$cli" open "$work/full.vef" -d "$work/full/dest" "${p[@]}" > /dev/null 2>&1)
expect_code 3 $? "open onto a full disk"
[ "$before" = "$(find "$work/full/dest" -printf '%p %s\n' | sort)" ] || fail "a failed open changed the destination"

# -d naming a symbolic link to a folder restores into the folder it names.
mkdir "$work/real-dest"
ln -s "$work/real-dest" "$work/dest-link"
"$cli" open "$work/full.vef" -d "$work/dest-link" "${p[@]}" > /dev/null 2> "$work/err"
expect_code 0 $? "open into a link to a folder"
cmp -s "$work/full/b-small" "$work/real-dest/b-small" || fail "open through a link: $(cat "$work/err")"
[ -L "$work/dest-link" ] || fail "the link was replaced"

# A container made elsewhere may hold names with control characters: list shows them as escapes,
# one line per file, never raw. The payload is written by hand: file records of size 0, then the
# end marker.
record() { # name
    printf '\x02\x00\x00\x00'
    printf "\\x$(printf %02x "${#1}")"
    printf '%s' "$1"
    printf '\x00\x00\x00\x00\x00\xca\x9a\x3b\x00\xca\x9a\x3b\x00\x00\x00\x00\x20'
}
{
    record $'evil\e]0;owned\a'
    record $'forged\n           0  2001-01-01 00:00  -  fake'
    record $'carriage\rreturn'
    printf '\x00\x00\x00\x00'
} > "$work/hostile.payload"
"$cli" stream write "$work/hostile.vef" "${p[@]}" < "$work/hostile.payload"
expect_code 0 $? "stream write of a hand-made payload"
"$cli" list "$work/hostile.vef" "${p[@]}" > "$work/listing"
expect_code 0 $? "list of names with control characters"
[ "$(wc -l < "$work/listing")" -eq 4 ] || fail "list lines were forged: $(cat -v "$work/listing")"
grep -q 'evil\\x1b\]0;owned\\x07$' "$work/listing" || fail "escape: $(cat -v "$work/listing")"
grep -q 'forged\\x0a  ' "$work/listing" || fail "line feed: $(cat -v "$work/listing")"
grep -q 'carriage\\x0dreturn$' "$work/listing" || fail "carriage return: $(cat -v "$work/listing")"
if LC_ALL=C grep -q $'[\e\r\a]' "$work/listing"; then fail "a control character reached the terminal"; fi

finish "cli.store"
