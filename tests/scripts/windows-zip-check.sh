#!/usr/bin/env bash
# Checks the Windows zip that a user gets from a built Windows tree:
# `cpack -G ZIP` makes formchain-VERSION-win64.zip holding the three programs,
# README.txt and the manual pages as HTML, and nothing else; the programs need
# no DLL beyond Windows' own. It leaves the zip unpacked in UNPACK_DIR, for
# windows_zip_test to run the programs from there under Wine.
#   tests/scripts/windows-zip-check.sh BUILD_DIR OBJDUMP UNPACK_DIR
set -euo pipefail
build=$(cd "${1:?usage: tests/scripts/windows-zip-check.sh BUILD_DIR OBJDUMP UNPACK_DIR}" && pwd)
objdump=$2
home=$3

# shellcheck source=tests/scripts/pass-fail.sh
. "$(dirname "$0")/pass-fail.sh"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# cmake's tar takes a file name in the locale's character set, and with no
# locale set the build tree's folder may hold letters it cannot open.
utf8_tar() { LC_ALL=C.UTF-8 cmake -E tar "$@"; }

# --- The zip -----------------------------------------------------------------
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")
top=formchain-$version-win64
zip=$build/$top.zip
rm -f "$zip"
(cd "$build" && cpack -G ZIP) >"$scratch/cpack.log" 2>&1 || {
    cat "$scratch/cpack.log" >&2
    fail "cpack -G ZIP"
}
if [ ! -f "$zip" ]; then
    fail "cpack made no $top.zip"
    exit 1
fi
same_or_fail "the zip holds the three programs, README.txt, LICENSE.txt and the HTML manual pages" \
    "$(printf '%s\n' "$top/LICENSE.txt" "$top/README.txt" "$top/argrun.exe" "$top/man/argrun.html" \
        "$top/man/sheetnew.html" "$top/man/sheetrun.html" "$top/sheetnew.exe" \
        "$top/sheetrun.exe" | LC_ALL=C sort)" \
    "$(utf8_tar tf "$zip" | grep -v '/$' | LC_ALL=C sort)"

rm -rf "$home"
mkdir -p "$home"
(cd "$home" && utf8_tar xf "$zip")
unpacked=$home/$top

# README.txt is for Notepad: CR LF line ends, the version filled in.
if grep -q "^formchain $version for 64-bit Windows"$'\r'"\$" "$unpacked/README.txt" &&
    [ "$(grep -c $'\r$' "$unpacked/README.txt")" = "$(wc -l <"$unpacked/README.txt")" ]; then
    pass "README.txt has the version and CR LF line ends"
else
    fail "README.txt: no version line, or lines without CR LF"
fi
# LICENSE.txt is the licence, also for Notepad.
if [ "$(tr -d '\r' <"$unpacked/LICENSE.txt")" = "$(cat "$(dirname "$0")/../../LICENSE")" ] &&
    [ "$(grep -c $'\r$' "$unpacked/LICENSE.txt")" = "$(wc -l <"$unpacked/LICENSE.txt")" ]; then
    pass "LICENSE.txt is the licence, with CR LF line ends"
else
    fail "LICENSE.txt is not the licence with CR LF line ends"
fi
for page in sheetnew sheetrun argrun; do
    if grep -q "<title>${page^^}(1)</title>" "$unpacked/man/$page.html" &&
        grep -q '<h1 class="Sh" id="WINDOWS">' "$unpacked/man/$page.html"; then
        pass "man/$page.html is the manual page, with what holds on Windows"
    else
        fail "man/$page.html is not the manual page of $page with its WINDOWS section"
    fi
done

# No DLL from the compiler's runtime (libstdc++, libgcc, winpthread): only
# what every Windows has.
for program in sheetnew sheetrun argrun; do
    dlls=$("$objdump" -p "$unpacked/$program.exe" | sed -n 's/^[[:space:]]*DLL Name: //p' |
        tr '[:upper:]' '[:lower:]' | LC_ALL=C sort -u | tr '\n' ' ')
    same_or_fail "$program.exe needs only Windows' own DLLs" "kernel32.dll msvcrt.dll " "$dlls"
done

if [ "$failures" != 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "Windows zip: all checks passed"
