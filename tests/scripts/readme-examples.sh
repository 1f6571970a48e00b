#!/usr/bin/env bash
# The README's examples as a user runs them after the demo: the commands of
# its first run, its form and its run, pasted in order into one shell at the
# top of a source tree whose build-demo/ is the tree under test, each block's
# output compared with the block the README shows after it (a block shown
# with none must print nothing). The demo itself must fill in that form and
# give that run. Then HACKING.md's: the case-table row it shows is in the
# table, its test selections select that row, and its stages are the stages.
#   tests/scripts/readme-examples.sh BUILD_DIR     CTEST: the ctest to list with
set -euo pipefail
build=$(cd "${1:?usage: tests/scripts/readme-examples.sh BUILD_DIR}" && pwd)
top=$(cd "$(dirname "$0")/../.." && pwd)
readme="$top/README.md"
hacking="$top/HACKING.md"
# shellcheck source=tests/scripts/pass-fail.sh
. "$(dirname "$0")/pass-fail.sh"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The fenced blocks of a document, numbered from 1: block N's lines.
block() { # N [FILE]
    awk -v n="$1" '/^```/ { if (open) { open = 0 } else { open = 1; b++ } next }
                   open && b == n' "${2:-$readme}"
}
# The number of the first block that holds a line equal to TEXT, taken as it
# stands (awk -v would read its backslashes).
block_holding() { # TEXT [FILE]
    TEXT=$1 awk '/^```/ { if (open) { open = 0 } else { open = 1; b++ } next }
                 open && $0 == ENVIRON["TEXT"] { print b; exit }' "${2:-$readme}"
}
# "N LANGUAGE" for each block from the heading FROM up to the heading TO.
blocks_between() { # FROM TO
    awk -v from="$1" -v to="$2" '
        /^## / && !open { if ($0 == from) on = 1; else if ($0 == to) on = 0 }
        /^```/ { if (open) { open = 0 } else { open = 1; b++; if (on) print b, substr($0, 4) } next }' \
        "$readme"
}

# A source tree as the demo leaves it: its build-demo/ is the tree under test.
# The user's home is a scratch one, as the steps make a folder there.
mkdir -p "$scratch/top/examples" "$scratch/home"
cp "$top/examples/"* "$scratch/top/examples/"
ln -s "$build" "$scratch/top/build-demo"
# What the user's folder, times and bytes free make their own.
ours() {
    sed -E -e "s|^ Directory of $scratch/home/| Directory of /home/you/|" \
        -e 's/[0-9]{2}-[0-9]{2}-[0-9]{4}  [0-9]{2}:[0-9]{2}$/MM-DD-YYYY  hh:mm/' \
        -e 's/^ *[0-9,]+ bytes free$/N bytes free/'
}

# The steps, one shell for them all, each block's output kept apart.
mapfile -t listed < <(blocks_between "## A first run" "## Windows")
steps=()
: >"$scratch/steps.sh"
for i in "${!listed[@]}"; do
    read -r n language <<<"${listed[$i]}"
    [ "$language" = sh ] || continue
    steps+=("$n")
    printf '{\n%s\n} >%q 2>&1\n' "$(block "$n")" "$scratch/out.$n" >>"$scratch/steps.sh"
done
if [ "${#steps[@]}" -lt 4 ]; then
    fail "README: fewer than four blocks of steps from \"A first run\" on: ${steps[*]}"
fi
(cd "$scratch/top" && env -u COMSPEC HOME="$scratch/home" bash "$scratch/steps.sh" </dev/null) ||
    true # sheetrun's status is 1 by design
for i in "${!listed[@]}"; do
    read -r n language <<<"${listed[$i]}"
    [ "$language" = sh ] || continue
    read -r next next_language <<<"${listed[$((i + 1))]:-0 sh}"
    if [ "$next" = $((n + 1)) ] && [ -z "$next_language" ]; then
        same_or_fail "README: block $n, $(block "$n" | head -1), prints the block after it" \
            "$(block "$next" | ours)" "$(ours <"$scratch/out.$n")"
    else
        same_or_fail "README: block $n, $(block "$n" | head -1), prints nothing" "" \
            "$(cat "$scratch/out.$n")"
    fi
done
same_or_fail "README: the run leaves the result and the text in the folder" \
    "result.txt sample.txt" "$(cd "$scratch/home/order" 2>/dev/null && echo *)"

# The demo, the README's first command, on this tree in place of the one it
# builds: the form it fills in and its run are the ones the README shows.
fill_line=$(grep -m1 "^sed -i " "$readme")
show_command="sed 's/\\r\$//' odrform.txt"
if grep -qxF -- "$fill_line" "$top/examples/demo.sh"; then
    pass "README: the demo fills the form in with the README's sed line"
else
    fail "README: examples/demo.sh has not the README's line: $fill_line"
fi
mkdir -p "$scratch/demo/examples" "$scratch/shim"
cp "$top/examples/demo.sh" "$top/examples/"*.txt "$scratch/demo/examples/"
ln -s "$build" "$scratch/demo/build-demo"
printf '#!/bin/sh\n' >"$scratch/shim/cmake" # the tree is built already
chmod +x "$scratch/shim/cmake"
# Run as again after the README's export line, the stand-in tr first on PATH.
PATH="$scratch/shim:$build/tools:$PATH" bash "$scratch/demo/examples/demo.sh" </dev/null \
    >"$scratch/demo.out" 2>&1 || fail "README: the demo failed: $(cat "$scratch/demo.out")"
run=$(block_holding "Before files sweeped.")
same_or_fail "README: the demo fills in the form the README shows" \
    "$(block "$(($(block_holding "$fill_line") + 1))")" \
    "$(FROM="\$ $show_command" awk '$0 == "$ sheetrun" { exit } on; $0 == ENVIRON["FROM"] { on = 1 }' \
        "$scratch/demo.out")"
# The demo's folder is its own: only the run is compared.
same_or_fail "README: the demo's run is the one the README shows" \
    "$(block "$run" | sed 's|^ Directory of /.*$| Directory of D|' | ours)" \
    "$(sed '1,/^\$ sheetrun$/d' "$scratch/demo.out" | sed 's|^ Directory of /.*$| Directory of D|' | ours)"

# HACKING.md: the row shown is the table's, and the commands find it.
row=$(block_holding '{"tr_order", form("TR", "data.txt\r\napple\r\npear\r\n" + stars + "\r\n"),' "$hacking")
if [ -n "$row" ] && diff <(block "$row" "$hacking") <(grep -A1 -F '{"tr_order", ' \
    "$top/tests/support/sheetrun_cases.h" | sed 's/^    //') >/dev/null; then
    pass "HACKING.md: the case-table row it shows is in tests/support/sheetrun_cases.h"
else
    fail "HACKING.md: the tr_order row shown is not the one in tests/support/sheetrun_cases.h"
fi
select_one=$(grep -m1 -o "^ctest --test-dir build -R '[^']*'" "$hacking" | sed "s/.*-R '\\(.*\\)'/\\1/")
# ctest writes its log into the tree it lists, and this runs under a ctest of
# that tree: the listing is made from a copy of the tree's test files.
(cd "$build" && find . -name CTestTestfile.cmake) | while read -r f; do
    mkdir -p "$scratch/ctest/$(dirname "$f")" && cp "$build/$f" "$scratch/ctest/$f"
done
same_or_fail "HACKING.md: its ctest -R selects the one row" \
    "Forms/SheetrunTable.RunsTheChainForTheForm/tr_order" \
    "$("${CTEST:-ctest}" --test-dir "$scratch/ctest" -N -R "$select_one" |
        sed -n 's/^ *Test *#[0-9]*: //p')"
filter=$(grep -m1 -o "^build/tests/sheetrun_test --gtest_filter='[^']*'" "$hacking" |
    sed "s/.*='\\(.*\\)'/\\1/")
if "$build/tests/sheetrun_test" --gtest_filter="$filter" >"$scratch/one" 2>&1 &&
    grep -qx '\[  PASSED  \] 1 test.' "$scratch/one"; then
    pass "HACKING.md: its --gtest_filter runs the one row"
else
    fail "HACKING.md: --gtest_filter='$filter' does not run one passing test"
    cat "$scratch/one" >&2
fi
same_or_fail "HACKING.md: the stages of its table are tests/run-all.sh's, in order" \
    "$(sed -n 's/^all_stages=(\(.*\))$/\1/p' "$top/tests/run-all.sh")" \
    "$(awk '/^stage  *what/ { t = 1; next } t && /whole run/ { exit } t { print $1 }' "$hacking" |
        paste -sd' ')"

[ "$failures" = 0 ] || exit 1
