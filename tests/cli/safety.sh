#!/usr/bin/env bash
# devadire-cli and wiper where an unlucky user or an attacker meets them: shredding what must
# never be shredded, hard links, special files, hostile names on the terminal, work files left by
# a killed run, core dumps, and round trips through carriers made by other programs.
set -u
cli="$1"
wiper="$(dirname "$cli")/wiper"
source "$(dirname "$0")/common.sh"
printf 'right\n' > "$work/pw"
p=(--password-file "$work/pw")

# Shredding refuses the root, the system's folders and the home folder, however they are
# written, before touching anything. A fake home keeps the real one out of reach.
fake_home="$work/home-of-user"
mkdir -p "$fake_home/documents"
echo "letter" > "$fake_home/documents/letter"
ln -s "$fake_home" "$work/link-to-home"
ln -s / "$work/link-to-root"
snapshot() { find "$fake_home" -printf '%p %s %T@\n' | sort; }
before="$(snapshot)"
while IFS='|' read -r path what; do
    HOME="$fake_home" "$cli" shred "$path" --yes > /dev/null 2> "$work/err"
    expect_code 2 $? "cli shred $what"
    grep -q "^devadire-cli: Refusing to shred .*: $what\. Nothing was changed\.$" "$work/err" \
        || fail "cli shred $what: $(cat "$work/err")"
    HOME="$fake_home" "$wiper" "$path" /noreq > /dev/null 2> "$work/err"
    expect_code 2 $? "wiper $what"
    grep -q "Refusing to shred" "$work/err" || fail "wiper $what: $(cat "$work/err")"
done << ROWS
/|it is the root folder of the system
//|it is the root folder of the system
/./usr/..|it is the root folder of the system
$work/link-to-root|it is the root folder of the system
/etc/|it is a folder of the system
$fake_home|it is your home folder
$fake_home/documents/..|it is your home folder
$work/link-to-home/|it is your home folder
$work|your home folder is inside it
$TMPDIR|it is the folder for temporary files
ROWS
[ "$before" = "$(snapshot)" ] || fail "a refused shred touched the home folder"
# One refused path among others stops them all.
echo "spare" > "$work/spare"
HOME="$fake_home" "$cli" shred "$work/spare" "$fake_home" --yes > /dev/null 2>&1
expect_code 2 $? "shred of a file and the home folder"
[ -e "$work/spare" ] || fail "a file was shredded although another path was refused"

# A file with another name: a warning naming it, confirmation still needed without --yes.
echo "shared content" > "$work/linked"
ln "$work/linked" "$work/other-name"
"$cli" shred "$work/linked" < /dev/null > /dev/null 2> "$work/err"
expect_code 1 $? "shred of a hard-linked file unconfirmed"
grep -q "warning: $work/linked has 1 other name (hard link)" "$work/err" || fail "hard-link warning: $(cat "$work/err")"
[ "$(cat "$work/other-name")" = "shared content" ] || fail "unconfirmed shred touched the other name"
"$cli" shred "$work/linked" --yes > /dev/null 2> "$work/err"
expect_code 0 $? "shred of a hard-linked file with --yes"
grep -q "warning: $work/linked has 1 other name" "$work/err" || fail "--yes hides the hard-link warning"
[ ! -e "$work/linked" ] || fail "the hard-linked file is still there"

# Special files and folders given as protected files: a message, never a hang.
mkfifo "$work/fifo"
mkdir "$work/folder"
for path in "$work/fifo" /dev/zero "$work/folder"; do
    for command in list open; do
        timeout 20 "$cli" $command "$path" "${p[@]}" > /dev/null 2> "$work/err"
        expect_code 2 $? "$command $path"
        grep -q "only a container or carrier file can be opened" "$work/err" || fail "$command $path: $(cat "$work/err")"
    done
done

# Stored names with control characters are shown as escapes, never sent to the terminal raw.
"$cli" pw new "$work/list.vef" "${p[@]}" > /dev/null
"$cli" pw add "$work/list.vef" --type user --name $'evil\e]0;owned\a\nforged line' --no-secret "${p[@]}"
"$cli" pw list "$work/list.vef" "${p[@]}" > "$work/listing"
grep -q '^evil\\x1b\]0;owned\\x07\\x0aforged line ' "$work/listing" || fail "escaped name: $(cat -v "$work/listing")"
if grep -q $'\e' "$work/listing"; then fail "an escape character reached the terminal"; fi

# Round trips through carriers made by another program; a VOC keeps its terminator.
tree="$work/tree"
mkdir -p "$tree"
printf 'line one\n\nline three\n' > "$tree/note.txt"
head -c 150 /dev/urandom > "$tree/random.bin"
sox -n -r 8000 -c 1 -b 16 "$work/carrier.wav" synth 2 sine 440 2> /dev/null
sox -n -r 8000 -c 1 -b 8 -e unsigned-integer "$work/carrier.voc" synth 2 sine 440 2> /dev/null
[ "$(tail -c 1 "$work/carrier.voc" | od -An -tx1 | tr -d ' ')" = "00" ] || fail "sox wrote no VOC terminator"
for n in $(seq 1 600); do echo "Line $n of a letter that someone wrote, with some words."; done > "$work/carrier.txt"
for carrier in "$work/carrier.wav" "$work/carrier.voc" "$work/carrier.txt"; do
    "$cli" hide "$tree" --carrier "$carrier" "${p[@]}" > /dev/null
    expect_code 0 $? "hide in $carrier"
    rm -rf "$work/out"
    "$cli" open "$carrier" -d "$work/out" "${p[@]}" > /dev/null
    expect_code 0 $? "open $carrier"
    cmp -s "$tree/note.txt" "$work/out/tree/note.txt" && cmp -s "$tree/random.bin" "$work/out/tree/random.bin" \
        || fail "round trip through $carrier"
done
[ "$(tail -c 1 "$work/carrier.voc" | od -An -tx1 | tr -d ' ')" = "00" ] || fail "the VOC lost its terminator"
sox "$work/carrier.voc" -n stat > /dev/null 2>&1 || fail "sox no longer reads the VOC"
[ "$(wc -l < "$work/carrier.txt")" -eq 600 ] || fail "the text carrier changed its lines"

# A hide killed part-way leaves the carrier's working copy (and a working folder, where the store
# used one); the next start of the tool shreds them. The process is watched until the copy
# exists, then killed.
head -c 3000000 /dev/urandom > "$work/large.bin"
convert -size 3000x3000 xc:gray -type TrueColor BMP3:"$work/big.bmp"
cp "$work/big.bmp" "$work/big.before"
# Started from the carrier's folder, so that the working copy has a relative name.
(cd "$work" && exec "$cli" hide large.bin --carrier big.bmp "${p[@]}" > /dev/null 2> "$work/hide.err") &
pid=$!
# The working copy is registered right after it is made, so it is looked for once it has content.
copy_written() {
    local copy
    for copy in "$work"/.VII_*; do [ -s "$copy" ] && return 0; done
    return 1
}
copy=no
deadline=$((SECONDS + 120)) # a busy machine may take long to start the hide
while [ "$SECONDS" -lt "$deadline" ] && kill -0 "$pid" 2> /dev/null; do
    if copy_written; then
        kill -STOP "$pid"
        copy=yes
        break
    fi
    sleep 0.01
done
if [ "$copy" = yes ]; then
    grep -Eq '^Max core file size +0 +0 ' "/proc/$pid/limits" || fail "core dumps are not off: $(grep core "/proc/$pid/limits")"
    kill -KILL "$pid"
    wait "$pid" 2> /dev/null
    "$cli" fingerprint "$work/pw" > /dev/null
    expect_code 0 $? "the next start"
    # The working copy is large: it is shredded by a background process, given time here.
    for _ in $(seq 1 300); do
        compgen -G "$TMPDIR/VII_*" > /dev/null || compgen -G "$work/.VII_*" > /dev/null || break
        sleep 0.1
    done
    if compgen -G "$TMPDIR/VII_*" > /dev/null; then fail "the working folder survived the next start"; fi
    if compgen -G "$work/.VII_*" > /dev/null; then fail "the carrier's working copy survived the next start"; fi
    [ -z "$(sed -n '/DevadireDirectoryGuardian/p' "$DEVADIRE_HOME/local-machine.registry")" ] \
        || fail "guardian entries are left after the next start"
    cmp -s "$work/big.bmp" "$work/big.before" || fail "the carrier changed although the hide was killed"
else
    wait "$pid"
    fail "the hide ended before its working copy could be seen: $(cat "$work/hide.err")"
fi

finish "cli.safety"
