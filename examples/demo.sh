#!/usr/bin/env bash
# The demo chain: a blank order form from sheetnew, filled in as a user would
# (a TR order on the sample text), then run by sheetrun with the stand-in tools
# first on PATH and the built-in interpreter. In a terminal every pause waits
# for a key; with standard input from a file or /dev/null it passes straight on.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build-demo"

cmake -S "$top" -B "$build" -G Ninja -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$top"/examples/*.txt "$work"
cd "$work"

echo '$ sheetnew'
"$build/sheetnew/sheetnew" || true

# The user's edit: TR in place of EZ/TR, then file name, keyword and second keyword.
sed -i -e '4s/^EZ\/TR */TR/' -e '5s/^ */sample.txt/' -e '6s/^ */apple/' -e '7s/^ */pear/' odrform.txt
# sed, not tr: with the stand-ins first on PATH, tr is the stand-in.
printf '%s\n' "\$ sed 's/\\r\$//' odrform.txt"
sed 's/\r$//' odrform.txt

echo '$ sheetrun'
env -u COMSPEC PATH="$build/tools:$PATH" "$build/sheetrun/sheetrun" || true
