#!/usr/bin/env bash
# The main job on the built-in sample data: a small folder is hidden in a freshly made picture and
# encrypted into a container, opened again into new folders and compared with the original; a
# wrong password is refused; the copies are shredded.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh"

cmake -S "$root" -B "$root/build/release" -DCMAKE_BUILD_TYPE=Release -DDEVADIRE_BUILD_TESTS=OFF >/dev/null
cmake --build "$root/build/release" -j "$(nproc)" --target devadire-cli wiper >/dev/null
cli="$root/build/release/bin/devadire-cli"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# The demonstration keeps its settings to itself.
export DEVADIRE_HOME="$work/settings"
mkdir -p "$DEVADIRE_HOME"
printf 'correct horse battery staple\n' > "$work/password"

folder="$work/papers"
mkdir -p "$folder/pictures"
cp "$root/samples/letter.txt" "$root/samples/walk.txt" "$folder/"
cp "$root/samples/meadow.bmp" "$folder/pictures/"
echo "The folder to protect:"
(cd "$work" && find papers -type f -printf '  %p (%s bytes)\n' | sort)

compare() { # opened-folder
    if diff -r "$folder" "$1/papers" > /dev/null; then
        echo "  opened again: every file is identical to the original"
    else
        echo "  opened again: the files DIFFER from the original" >&2
        exit 1
    fi
}

echo
echo "Hiding the folder in a new picture, holiday.bmp:"
"$cli" hide "$folder" --carrier "$work/holiday.bmp" --new-carrier bmp --password-file "$work/password" | sed 's/^/  /'
identify -format '  holiday.bmp is an ordinary %m picture of %wx%h pixels\n' "$work/holiday.bmp"
echo "  what it holds:"
"$cli" list "$work/holiday.bmp" --password-file "$work/password" | sed 's/^/    /'
"$cli" open "$work/holiday.bmp" -d "$work/from-picture" --password-file "$work/password" | sed 's/^/  /'
compare "$work/from-picture"

echo
echo "Encrypting the folder into a container, papers.vef:"
"$cli" encrypt "$folder" -o "$work/papers.vef" --password-file "$work/password" | sed 's/^/  /'
"$cli" open "$work/papers.vef" -d "$work/from-container" --password-file "$work/password" | sed 's/^/  /'
compare "$work/from-container"

echo
echo "A wrong password is refused:"
printf 'wrong\n' > "$work/wrong"
if "$cli" open "$work/holiday.bmp" -d "$work/never" --password-file "$work/wrong" > /dev/null 2> "$work/error"; then
    echo "  the wrong password was accepted" >&2
    exit 1
fi
sed 's/^/  /' "$work/error"

echo
echo "Shredding the opened copies:"
"$cli" shred --yes "$work/from-picture" "$work/from-container"
[ ! -e "$work/from-picture" ] && [ ! -e "$work/from-container" ] && echo "  gone"
echo "Done."
