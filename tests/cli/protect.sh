#!/usr/bin/env bash
# devadire-cli encrypt/hide/open/list/passwd/capacity/check/fingerprint/shred, driven as a user
# would drive them: round trips, refusals, exit codes, and nothing left behind.
set -u
cli="$1"
samples="$2"
source "$(dirname "$0")/common.sh"
pw() { printf '%s\n' "$1" > "$work/pw.$1"; echo "$work/pw.$1"; }
right="$(pw right)"
wrong="$(pw wrong)"
newer="$(pw newer)"

# The tree: an empty file, exactly one piece, one byte more, binary data, a read-only file with an
# old time, an empty folder (not kept) and a link (not followed, not stored).
tree="$work/tree"
mkdir -p "$tree/docs/empty"
: > "$tree/nothing"
head -c 10000 /dev/zero | tr '\0' 't' > "$tree/docs/ten"
head -c 10001 /dev/zero | tr '\0' 'e' > "$tree/docs/ten-and-one"
head -c 30000 /dev/urandom > "$tree/binary"
echo "keep me" > "$tree/docs/old"
touch -d '2001-02-03 04:05:06' "$tree/docs/old"
chmod 444 "$tree/docs/old"
echo "outside the tree" > "$work/outside"
ln -s "$work/outside" "$tree/docs/link"

same_tree() { # restored-folder what
    for f in nothing docs/ten docs/ten-and-one binary docs/old; do
        cmp -s "$tree/$f" "$1/$f" || fail "$2: $f differs"
    done
    [ ! -e "$1/docs/empty" ] || fail "$2: the empty folder survived"
    [ ! -e "$1/docs/link" ] && [ ! -L "$1/docs/link" ] || fail "$2: the link was stored"
    [ "$(stat -c %Y "$1/docs/old")" = "$(stat -c %Y "$tree/docs/old")" ] || fail "$2: time not kept"
    case "$(stat -c %a "$1/docs/old")" in [45]00) ;; *) fail "$2: read-only not kept" ;; esac
}

# Container round trip.
"$cli" encrypt "$tree" -o "$work/box.vef" --password-file "$right" > /dev/null 2> "$work/err"
expect_code 0 $? "encrypt"
grep -q 'not stored (a link or special file): .*docs/link' "$work/err" || fail "encrypt tells of the link"
"$cli" list "$work/box.vef" --password-file "$right" > "$work/listing"
expect_code 0 $? "list"
grep -q ' 10001  .*  -  tree/docs/ten-and-one$' "$work/listing" || fail "list shows the 10001-byte file"
grep -q '  r  tree/docs/old$' "$work/listing" || fail "list marks the read-only file"
grep -q '^5 files, 50009 bytes$' "$work/listing" || fail "list totals"
"$cli" open "$work/box.vef" -d "$work/out" --password-fd 3 3< "$right" > /dev/null
expect_code 0 $? "open"
same_tree "$work/out/tree" "container"

# open never replaces a file unasked, and writes nothing at all then.
echo "mine" > "$work/out/tree/nothing"
rm "$work/out/tree/binary"
"$cli" open "$work/box.vef" -d "$work/out" --password-file "$right" > /dev/null 2>&1
expect_code 3 $? "open over existing files"
[ "$(cat "$work/out/tree/nothing")" = "mine" ] || fail "open replaced a file unasked"
[ ! -e "$work/out/tree/binary" ] || fail "open wrote a file although it refused"
"$cli" open "$work/box.vef" -d "$work/out" --overwrite --password-file "$right" > /dev/null
expect_code 0 $? "open --overwrite"
same_tree "$work/out/tree" "container --overwrite"

# Refusals.
"$cli" open "$work/box.vef" -d "$work/w" --password-file "$wrong" > /dev/null 2> "$work/err"
expect_code 2 $? "open with the wrong password"
grep -q 'Either the password you entered is wrong' "$work/err" || fail "wrong-password text"
[ ! -e "$work/w" ] || fail "a refused open made its folder"
LANG=de_DE.UTF-8 "$cli" list "$work/box.vef" --password-file "$wrong" > /dev/null 2> "$work/err"
grep -q 'Entweder ist das Passwort falsch' "$work/err" || fail "German wrong-password text"
"$cli" encrypt "$tree" -o "$work/box.vef" --password-file "$right" > /dev/null 2>&1
expect_code 1 $? "encrypt over an existing container without --force"
"$cli" encrypt "$tree" -o "$work/box.bin" --password-file "$right" > /dev/null 2>&1
expect_code 1 $? "encrypt to a name without .vef"
"$cli" encrypt "$work/missing" -o "$work/new.vef" --password-file "$right" > /dev/null 2>&1
expect_code 3 $? "encrypt a missing file"
[ ! -e "$work/new.vef" ] || fail "a failed encrypt left a container"
"$cli" open "$work/missing.vef" --password-file "$right" > /dev/null 2>&1
expect_code 3 $? "open a missing file"
head -c 100 /dev/urandom > "$work/noise.vef"
"$cli" open "$work/noise.vef" -d "$work/n" --password-file "$right" > /dev/null 2>&1
expect_code 2 $? "open random bytes"

# Carriers: new pictures and sounds, and an existing picture.
for kind in bmp wav; do
    "$cli" hide "$tree" --carrier "$work/new.$kind" --new-carrier $kind --password-file "$right" > /dev/null 2>&1
    expect_code 0 $? "hide in a new $kind"
    "$cli" open "$work/new.$kind" -d "$work/from-$kind" --password-file "$right" > /dev/null
    expect_code 0 $? "open the new $kind"
    same_tree "$work/from-$kind/tree" "new $kind"
done
"$cli" hide "$tree" --carrier "$work/new.bmp" --new-carrier bmp --password-file "$right" > /dev/null 2>&1
expect_code 1 $? "--new-carrier over an existing file"
cp "$samples/meadow.bmp" "$work/"
"$cli" capacity "$work/meadow.bmp" > "$work/capacity"
expect_code 0 $? "capacity"
capacity="$(head -n 1 "$work/capacity")"
[ "$capacity" -gt 1000 ] 2> /dev/null || fail "capacity of the sample picture: '$capacity'"
grep -q '^Hidden without a warning: up to [0-9]* bytes with --embedding matching, [0-9]* with replace$' \
    "$work/capacity" || fail "capacity tells how much can be hidden without a warning"

# Detectability: bits replaced in a picture are reported, a little data hidden by ±1 is not.
head -c 300 /dev/urandom > "$work/little"
for embedding in replace matching; do
    cp "$samples/meadow.bmp" "$work/seen-$embedding.bmp"
    "$cli" hide "$work/little" --carrier "$work/seen-$embedding.bmp" --embedding $embedding \
        --password-file "$right" > "$work/hidden" 2> "$work/err"
    expect_code 0 $? "hide with --embedding $embedding"
    grep -q '^Fill: [0-9.]* % of the carrier' "$work/hidden" || fail "hide tells the fill ($embedding)"
    grep -q '^Sample pair estimate per channel: ' "$work/hidden" || fail "hide tells the estimate ($embedding)"
    "$cli" open "$work/seen-$embedding.bmp" -d "$work/seen-$embedding" --password-file "$right" > /dev/null
    cmp -s "$work/little" "$work/seen-$embedding/little" || fail "the data hidden with $embedding"
done
grep -q 'warning: the hidden data can be detected' "$work/err" && fail "±1 at a low fill warned"
"$cli" hide "$work/little" --carrier "$work/seen-replace.bmp" --embedding replace --password-file "$right" \
    > /dev/null 2> "$work/err"
grep -q 'warning: the hidden data can be detected' "$work/err" || fail "replaced bits were not reported"
"$cli" hide "$work/little" --carrier "$work/seen-replace.bmp" --embedding sideways --password-file "$right" \
    > /dev/null 2>&1
expect_code 1 $? "an unknown embedding"
cp "$samples/letter.txt" "$work/"
"$cli" hide "$tree/docs/ten" --carrier "$work/meadow.bmp" --password-file "$right" > /dev/null
expect_code 0 $? "hide in an existing picture"
"$cli" check "$work/meadow.bmp" --password-file "$right" > /dev/null
expect_code 0 $? "check with the right password"
"$cli" check "$work/meadow.bmp" --password-file "$wrong" > /dev/null 2>&1
expect_code 2 $? "check with the wrong password"
"$cli" check "$work/nowhere.bmp" --password-file "$right" > /dev/null 2>&1
expect_code 3 $? "check a missing file"
before="$(sha1sum < "$work/letter.txt")"
"$cli" hide "$tree" --carrier "$work/letter.txt" --password-file "$right" > /dev/null 2>&1
expect_code 2 $? "hide more than a text carrier holds"
[ "$(sha1sum < "$work/letter.txt")" = "$before" ] || fail "a refused hide changed the carrier"

# A new password: the old one no longer opens the file, the new one does.
"$cli" passwd "$work/meadow.bmp" --password-file "$right" --new-password-file "$newer" > /dev/null 2> "$work/err"
expect_code 0 $? "passwd"
grep -q 'The password has been changed.' "$work/err" || fail "passwd message"
"$cli" check "$work/meadow.bmp" --password-file "$right" > /dev/null 2>&1
expect_code 2 $? "the old password after passwd"
"$cli" open "$work/meadow.bmp" -d "$work/re" --password-file "$newer" > /dev/null
cmp -s "$tree/docs/ten" "$work/re/ten" || fail "the file after passwd"

# Fingerprints: the same tree gives the same fingerprint, a changed byte another one.
a="$("$cli" fingerprint "$work/out/tree/docs")"
b="$("$cli" fingerprint "$work/from-bmp/tree/docs")"
[ -n "$a" ] && [ "$a" = "$b" ] || fail "fingerprints of equal trees differ"
chmod u+w "$work/out/tree/docs/old"
echo "changed" > "$work/out/tree/docs/old"
[ "$("$cli" fingerprint "$work/out/tree/docs")" != "$a" ] || fail "fingerprint missed a change"
"$cli" fingerprint "$work/nowhere" > /dev/null 2>&1
expect_code 3 $? "fingerprint of a missing path"

# Shredding: links are removed, their targets stay; nothing happens unconfirmed.
"$cli" shred "$work/out" < /dev/null > /dev/null 2>&1
expect_code 1 $? "shred without --yes and without a terminal"
[ -e "$work/out/tree/nothing" ] || fail "shred acted unconfirmed"
ln -s "$work/outside" "$work/out/tree/link-out"
"$cli" shred "$work/out" --yes > /dev/null 2>&1
expect_code 0 $? "shred"
[ ! -e "$work/out" ] || fail "the shredded folder is still there"
[ "$(cat "$work/outside")" = "outside the tree" ] || fail "shred followed a link"

# Every command explains itself; unknown options are refused.
for command in encrypt hide open list passwd capacity check fingerprint shred; do
    "$cli" $command --help > /dev/null
    expect_code 0 $? "$command --help"
    "$cli" $command --bogus > /dev/null 2>&1
    expect_code 1 $? "$command with an unknown option"
done

# An interrupt while the tool waits for a password ends it cleanly: exit 130, no container, and
# (checked below) no working folder. The signal is sent once the tool is blocked reading fd 3.
mkfifo "$work/never"
"$cli" encrypt "$tree" -o "$work/interrupted.vef" --password-fd 3 3<> "$work/never" > /dev/null 2>&1 &
pid=$!
waiting=0
for _ in $(seq 100); do
    if awk '($1 == 0 || $1 == 63) && $2 == "0x3" { found = 1 } END { exit !found }' /proc/$pid/syscall 2> /dev/null; then
        waiting=1
        break
    fi
    sleep 0.05
done
if [ "$waiting" -eq 1 ]; then
    kill -TERM $pid
    wait $pid
    expect_code 130 $? "interrupted at the password"
    [ ! -e "$work/interrupted.vef" ] || fail "an interrupted encrypt left a container"
else
    kill -KILL $pid 2> /dev/null
    wait $pid 2> /dev/null
    echo "note: /proc/PID/syscall cannot be read here; the interrupt check was skipped"
fi

# The sealed format round-trips and keeps its format through passwd; a changed classic container
# is refused with nothing restored; a file without the check opens with the notice, said once.
"$cli" encrypt "$tree" -o "$work/sealed.vef" --format sealed --password-file "$right" > /dev/null 2>&1
expect_code 0 $? "encrypt --format sealed"
[ "$(head -c 24 "$work/sealed.vef")" = "Devadire II Sealed File." ] || fail "sealed header text"
"$cli" passwd "$work/sealed.vef" --password-file "$right" --new-password-file "$newer" > /dev/null 2>&1
expect_code 0 $? "passwd of a sealed container"
[ "$(head -c 24 "$work/sealed.vef")" = "Devadire II Sealed File." ] || fail "passwd kept the sealed format"
"$cli" open "$work/sealed.vef" -d "$work/sealed-out" --password-file "$newer" > /dev/null 2> "$work/err"
expect_code 0 $? "open a sealed container"
same_tree "$work/sealed-out/tree" "sealed"
[ ! -s "$work/err" ] || fail "a sealed container opened with a notice"
"$cli" list "$work/sealed.vef" --password-file "$right" > /dev/null 2> "$work/err"
expect_code 2 $? "sealed container, old password"
grep -q 'Wrong password, or the file has been changed' "$work/err" || fail "sealed wrong password message"
"$cli" hide "$tree" --carrier "$work/box.vef" --format sealed --password-file "$right" > /dev/null 2>&1
expect_code 1 $? "hide --format sealed"
"$cli" encrypt "$tree" -o "$work/x.vef" --format modern --password-file "$right" > /dev/null 2>&1
expect_code 1 $? "encrypt --format modern"

python3 -c 'import sys; b = bytearray(open(sys.argv[1], "rb").read()); b[len(b) // 2] ^= 4
open(sys.argv[2], "wb").write(b)' "$work/box.vef" "$work/changed.vef"
"$cli" open "$work/changed.vef" -d "$work/changed-out" --password-file "$right" > /dev/null 2> "$work/err"
expect_code 2 $? "open a changed container"
grep -q '(VEF error 13)' "$work/err" || fail "a changed container names VEF error 13"
[ ! -e "$work/changed-out" ] || fail "something of a changed container was restored"

fixture="$(dirname "$0")/../data/document/earlier.vef"
"$cli" list "$fixture" --password-file <(echo "fixture password") > /dev/null 2> "$work/err"
expect_code 0 $? "list a file of an earlier version"
[ "$(grep -c 'no protection against changes' "$work/err")" -eq 1 ] || fail "the notice is said once"
"$cli" list "$work/box.vef" --password-file "$right" > /dev/null 2> "$work/err"
! grep -q 'no protection against changes' "$work/err" || fail "a saved container has its check"

# No working folder is left behind by any of the runs above.
leftover="$(find "$TMPDIR" -mindepth 1 -maxdepth 1 -name 'VII_*' | wc -l)"
[ "$leftover" -eq 0 ] || fail "$leftover working folders left in $TMPDIR"

finish cli.protect
