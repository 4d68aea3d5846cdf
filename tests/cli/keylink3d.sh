#!/usr/bin/env bash
# devadire-cli keylink3d: the demo tree, its world read by a VRML 97 reader nobody here wrote, and
# the states of links after the files change, driven as a user would drive it.
set -u
cli="$1"
source "$(dirname "$0")/common.sh"
demo="$work/demo"
mkdir -p "$demo"

# One password per demo file, in the order high, medium, low1, low2.
printf 'high-pw\nmedium-pw\nlow1-pw\nlow2-pw\n' > "$work/passwords"
"$cli" keylink3d demo "$demo" --yes --password-fd 3 3< "$work/passwords" > "$work/out" 2> "$work/err"
expect_code 0 $? "demo"
for name in high.vef medium.vef low1.vef low2.vef keylink.wrl KL3D_TXT.GIF KL3D_GFX.GIF KL3D_SND.GIF \
    KL3D_VEF.GIF KL3D_OTHER.GIF; do
    [ -s "$demo/$name" ] || fail "demo wrote $name"
done
[ "$(grep -c "KeyLink_Valid " "$work/out")" -eq 4 ] || fail "four valid nodes: $(cat "$work/out")"
head -c 17 "$demo/keylink.wrl" | cmp -s - <(printf '#VRML V2.0 utf8\r\n') || fail "VRML header"
grep -q 'title "KeyLink 3D"' "$demo/keylink.wrl" || fail "world title"
grep -q 'url "kl3dcmd://open?file=' "$demo/keylink.wrl" || fail "anchors carry commands"

# tovrmlx3d reports problems on standard error but exits 0 all the same.
if command -v tovrmlx3d > /dev/null; then
    (cd "$demo" && tovrmlx3d keylink.wrl > "$work/converted" 2> "$work/reader")
    expect_code 0 $? "tovrmlx3d"
    [ ! -s "$work/reader" ] || fail "tovrmlx3d complained: $(head -5 "$work/reader")"
    grep -q "Viewpoint" "$work/converted" || fail "tovrmlx3d kept the viewpoints"
else
    fail "tovrmlx3d is not installed (scripts/deps.sh installs view3dscene)"
fi

# The demo files are never replaced, and nothing is made without the answer to the question.
cp "$demo/high.vef" "$work/high.before"
"$cli" keylink3d demo "$demo" --yes --password-fd 3 3< "$work/passwords" > /dev/null 2> "$work/err"
expect_code 1 $? "demo over existing files"
cmp -s "$demo/high.vef" "$work/high.before" || fail "existing demo file replaced"
mkdir -p "$work/unasked"
"$cli" keylink3d demo "$work/unasked" --password-fd 3 3< "$work/passwords" < /dev/null > /dev/null 2>&1
[ -z "$(ls "$work/unasked")" ] || fail "demo files made without a yes"

# low1 gets another password and low2 goes: the links from medium show it.
printf 'low1-pw\n' > "$work/low1.old"
printf 'changed\n' > "$work/low1.new"
"$cli" passwd "$demo/low1.vef" --password-file "$work/low1.old" --new-password-file "$work/low1.new" \
    > /dev/null 2>&1
expect_code 0 $? "passwd low1"
rm "$demo/low2.vef"
printf 'medium-pw\n' > "$work/medium.pw"
mkdir -p "$work/world"
"$cli" keylink3d "$demo/medium.vef" -o "$work/world" --password-file "$work/medium.pw" > "$work/out" 2> "$work/err"
expect_code 0 $? "tree from medium"
grep -q "low1.vef  KeyLink_WrongPW" "$work/out" || fail "low1 with a wrong password: $(cat "$work/out")"
grep -q "low2.vef  KeyLink_Deadlink" "$work/out" || fail "low2 dead: $(cat "$work/out")"
grep -q 'description "low1.vef (wrong password)"' "$work/world/keylink.wrl" || fail "state in the anchor"

# A root that does not open writes nothing.
printf 'wrong\n' > "$work/wrong.pw"
mkdir -p "$work/none"
"$cli" keylink3d "$demo/high.vef" -o "$work/none" --password-file "$work/wrong.pw" > /dev/null 2> "$work/err"
expect_code 2 $? "wrong root password"
[ ! -e "$work/none/keylink.wrl" ] || fail "world written for a refused root"

LANG=de_DE.UTF-8 "$cli" keylink3d "$demo/medium.vef" -o "$work/world" --password-file "$work/medium.pw" \
    > /dev/null 2>&1
grep -q 'info "KeyLinks von medium.vef"' "$work/world/keylink.wrl" || fail "German info line"

"$cli" keylink3d > /dev/null 2>&1
expect_code 1 $? "no root"
"$cli" keylink3d "$demo/medium.vef" --depth 0 > /dev/null 2>&1
expect_code 1 $? "depth 0"
"$cli" keylink3d "$work/missing.vef" > /dev/null 2>&1
expect_code 3 $? "missing root"

finish keylink3d
