#!/usr/bin/env bash
# The main job on the built-in sample data: a letter is encrypted into a container, hidden in a
# picture and in a text, and each is opened again and compared with the original.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh"

cmake -S "$root" -B "$root/build/release" -DCMAKE_BUILD_TYPE=Release -DDEVADIRE_BUILD_TESTS=OFF >/dev/null
cmake --build "$root/build/release" -j "$(nproc)" --target devadire-cli >/dev/null
cli="$root/build/release/cli/devadire-cli"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
printf 'correct horse battery staple\n' > "$work/password"
cp "$root/samples/meadow.bmp" "$root/samples/walk.txt" "$work/"
letter="$root/samples/letter.txt"

check() { # target
    "$cli" stream read "$1" --password-file "$work/password" > "$work/opened.txt"
    if cmp -s "$letter" "$work/opened.txt"; then
        echo "  opened again: identical to the original letter"
    else
        echo "  opened again: DIFFERENT from the original letter" >&2
        exit 1
    fi
}

echo "Encrypting samples/letter.txt into a container letter.vef"
"$cli" stream write "$work/letter.vef" --password-file "$work/password" < "$letter"
echo "  letter.vef: $(stat -c %s "$work/letter.vef") bytes for a $(stat -c %s "$letter")-byte letter"
check "$work/letter.vef"

echo "Hiding the letter in the picture meadow.bmp"
before="$(sha1sum < "$work/meadow.bmp")"
"$cli" stream write "$work/meadow.bmp" --password-file "$work/password" < "$letter"
[ "$before" != "$(sha1sum < "$work/meadow.bmp")" ] && echo "  meadow.bmp changed in its lowest bits only; it is still a picture:"
identify -format '    %f: %m picture, %wx%h pixels\n' "$work/meadow.bmp"
check "$work/meadow.bmp"

echo "Hiding the letter in the text walk.txt (as blanks and tabs at the line ends)"
"$cli" stream write "$work/walk.txt" --password-file "$work/password" < "$letter"
check "$work/walk.txt"

echo "A wrong password is refused:"
printf 'wrong\n' > "$work/wrong"
if "$cli" stream read "$work/meadow.bmp" --password-file "$work/wrong" > /dev/null 2> "$work/error"; then
    echo "  the wrong password was accepted" >&2
    exit 1
fi
sed 's/^/  /' "$work/error"
echo "Done."
