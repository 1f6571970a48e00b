#!/usr/bin/env bash
# The README's examples as a user runs them after the demo: its own commands,
# taken from the README itself, in a scratch folder with a built tree where
# the demo puts it, and the output it shows compared with what they print.
# Also the commands of "Working on it": the case-table row it shows is in the
# table, its test selections select that row, and its stages are the stages.
#   checks/readme-examples.sh BUILD_DIR     CTEST: the ctest to list with
set -euo pipefail
build=$(cd "${1:?usage: checks/readme-examples.sh BUILD_DIR}" && pwd)
top=$(cd "$(dirname "$0")/.." && pwd)
readme="$top/README.md"
# shellcheck source=checks/pass-fail.sh
. "$(dirname "$0")/pass-fail.sh"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The fenced blocks of the README, numbered from 1: block N's lines.
block() { awk -v n="$1" '/^```/ { if (open) { open = 0 } else { open = 1; b++ } next }
                          open && b == n' "$readme"; }
# The number of the first block that holds a line equal to TEXT, taken as it
# stands (awk -v would read its backslashes).
block_holding() {
    TEXT=$1 awk '/^```/ { if (open) { open = 0 } else { open = 1; b++ } next }
                 open && $0 == ENVIRON["TEXT"] { print b; exit }' "$readme"
}

# The demo's tree is the build tree, laid out the same; the folder the user
# works in is "order", as in the listing the README shows.
ln -s "$build" "$scratch/build-demo"
mkdir "$scratch/order"
cp "$top/examples/sample.txt" "$scratch/order/"

# shellcheck disable=SC2016 # the README's $PWD, as it stands
export_line=$(grep -m1 -e '^export PATH="$PWD/build-demo/' "$readme")
fill_line=$(grep -m1 "^sed -i " "$readme")
show_command="sed 's/\\r\$//' odrform.txt"
in_the_shell() { # COMMANDS: run in the order folder after the README's export line
    (cd "$scratch" && env -u COMSPEC bash -c "$export_line && cd order && $1" </dev/null)
}

# The blank form, as `cat -A` shows it: the block's first line is the command.
n=$(block_holding '$ sheetnew; cat -A odrform.txt')
if [ -z "$n" ]; then
    fail "README: no block of \$ sheetnew; cat -A odrform.txt"
else
    same_or_fail "README: sheetnew; cat -A odrform.txt shows the blank form" \
        "$(block "$n" | tail -n +2)" "$(in_the_shell 'sheetnew; cat -A odrform.txt')"
fi

# The form filled in with the README's sed line, shown by the README's command,
# and the demo fills it in by the same line.
if grep -qF -- "$show_command" "$readme"; then
    n=$(block_holding "$fill_line")
    same_or_fail "README: the form after its sed line" \
        "$(block $((n + 1)))" "$(in_the_shell "$fill_line && $show_command")"
else
    fail "README: no $show_command"
fi
if grep -qxF -- "$fill_line" "$top/examples/demo.sh"; then
    pass "README: the demo fills the form in with the README's sed line"
else
    fail "README: examples/demo.sh has not the README's line: $fill_line"
fi

# sheetrun on that form: the run the README shows, the folder, the times and
# the bytes free being the user's own.
n=$(block_holding "Before files sweeped.")
ours() {
    sed -E -e 's|^ Directory of /.*$| Directory of /home/you/order|' \
        -e 's/[0-9]{2}-[0-9]{2}-[0-9]{4}  [0-9]{2}:[0-9]{2}$/MM-DD-YYYY  hh:mm/' \
        -e 's/^ *[0-9,]+ bytes free$/N bytes free/'
}
same_or_fail "README: the run of sheetrun on the demo's form" \
    "$(block "$n" | ours)" "$(in_the_shell 'sheetrun' | ours)"
same_or_fail "README: the run leaves the result and the text" "result.txt sample.txt" \
    "$(cd "$scratch/order" && echo *)"

# The demo, the README's first command, on this tree in place of the one it
# builds: the form it fills in and its run are the ones the README shows.
mkdir -p "$scratch/demo/examples" "$scratch/shim"
cp "$top/examples/demo.sh" "$top/examples/"*.txt "$scratch/demo/examples/"
ln -s "$build" "$scratch/demo/build-demo"
printf '#!/bin/sh\n' >"$scratch/shim/cmake" # the tree is built already
chmod +x "$scratch/shim/cmake"
# Run as again after the README's export line, the stand-in tr first on PATH.
PATH="$scratch/shim:$build/tools:$PATH" bash "$scratch/demo/examples/demo.sh" </dev/null \
    >"$scratch/demo.out" 2>&1 || fail "README: the demo failed: $(cat "$scratch/demo.out")"
same_or_fail "README: the demo fills in the form the README shows" \
    "$(block "$(($(block_holding "$fill_line") + 1))")" \
    "$(FROM="\$ $show_command" awk '$0 == "$ sheetrun" { exit } on; $0 == ENVIRON["FROM"] { on = 1 }' \
        "$scratch/demo.out")"
same_or_fail "README: the demo's run is the one the README shows" "$(block "$n" | ours)" \
    "$(sed '1,/^\$ sheetrun$/d' "$scratch/demo.out" | ours)"

# Working on it: the row shown is the table's, and the commands find it.
row=$(block_holding '{"tr_order", form("TR", "data.txt\r\napple\r\npear\r\n" + stars + "\r\n"),')
if [ -n "$row" ] && diff <(block "$row") <(grep -A1 -F '{"tr_order", ' \
    "$top/tests/sheetrun_cases.h" | sed 's/^    //') >/dev/null; then
    pass "README: the case-table row it shows is in tests/sheetrun_cases.h"
else
    fail "README: the tr_order row shown is not the one in tests/sheetrun_cases.h"
fi
select_one=$(grep -m1 -o "^ctest --test-dir build -R '[^']*'" "$readme" | sed "s/.*-R '\\(.*\\)'/\\1/")
# ctest writes its log into the tree it lists, and this runs under a ctest of
# that tree: the listing is made from a copy of the tree's test files.
(cd "$build" && find . -name CTestTestfile.cmake) | while read -r f; do
    mkdir -p "$scratch/ctest/$(dirname "$f")" && cp "$build/$f" "$scratch/ctest/$f"
done
same_or_fail "README: its ctest -R selects the one row" \
    "Forms/SheetrunTable.RunsTheChainForTheForm/tr_order" \
    "$("${CTEST:-ctest}" --test-dir "$scratch/ctest" -N -R "$select_one" |
        sed -n 's/^ *Test *#[0-9]*: //p')"
filter=$(grep -m1 -o "^build/tests/sheetrun_test --gtest_filter='[^']*'" "$readme" |
    sed "s/.*='\\(.*\\)'/\\1/")
if "$build/tests/sheetrun_test" --gtest_filter="$filter" >"$scratch/one" 2>&1 &&
    grep -qx '\[  PASSED  \] 1 test.' "$scratch/one"; then
    pass "README: its --gtest_filter runs the one row"
else
    fail "README: --gtest_filter='$filter' does not run one passing test"
    cat "$scratch/one" >&2
fi
same_or_fail "README: the stages of its table are tests/run-all.sh's, in order" \
    "$(sed -n 's/^all_stages=(\(.*\))$/\1/p' "$top/tests/run-all.sh")" \
    "$(awk '/^stage  *what/ { t = 1; next } t && /whole run/ { exit } t { print $1 }' "$readme" |
        paste -sd' ')"

[ "$failures" = 0 ] || exit 1
