#!/usr/bin/env bash
# valgrind memcheck of sheetnew, sheetrun and argrun on their main paths: no
# memory errors and no leaks of any kind. Takes a build tree linked
# dynamically: valgrind cannot take over the allocator of a static program.
#   tests/scripts/valgrind.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

memcheck=(valgrind -q --error-exitcode=99 --leak-check=full --show-leak-kinds=all
    --errors-for-leak-kinds=all)
failed=0

# check NAME SHOWN HOW PROGRAM ARGS...: runs in a fresh directory holding
# data.txt and, when $form is set, odrform.txt; HOW is the interpreter the
# program is given: "recorded" (the recording fixture), "builtin" (ours, with
# the stand-in tools on PATH) or "none". SHOWN must appear in what the
# program printed or wrote, so that the path was really taken. Exit status 1
# is the programs' own.
check() {
    local name=$1 shown=$2 how=$3 dir="$work/$1"
    shift 3
    mkdir "$dir"
    printf 'an apple a day\n' >"$dir/data.txt"
    [ -z "${form:-}" ] || printf '%b' "$form" >"$dir/odrform.txt"
    local with=()
    case $how in
    recorded) with=(COMSPEC="$build/tests/recorder" RECORDER_LOG="$work/recorder.log") ;;
    builtin) with=(-u COMSPEC PATH="$build/tools:$PATH") ;;
    esac
    local status=0
    (cd "$dir" && env "${with[@]}" "${memcheck[@]}" "$@" </dev/null >"$work/$name.out" \
        2>"$work/$name.err") || status=$?
    if [ "$status" -ne 1 ] || grep -q '^==[0-9]*==' "$work/$name.err"; then
        echo "valgrind: $name: exit status $status"
        cat "$work/$name.err"
        failed=1
    elif ! grep -qF -- "$shown" "$work/$name.out" "$dir"/*.txt; then
        echo "valgrind: $name: \"$shown\" not shown"
        failed=1
    else
        echo "valgrind: $name: clean"
    fi
}

tr_order='TR\r\ndata.txt\r\napple\r\npear\r\n'
form='' check sheetnew "**Amber Field Quiet Tally Desk" none "$build/sheetnew/sheetnew"
form=$tr_order check sheetnew_over_a_form "**Amber Field Quiet Tally Desk" none \
    "$build/sheetnew/sheetnew"
form=$tr_order check sheetrun_tr_builtin "tr: 1 line(s) written to result.txt" builtin \
    "$build/sheetrun/sheetrun"
form='EZ\r\ndata.txt\r\napple\r\n' check sheetrun_ez_recorded "> ez temp.txt apple" recorded \
    "$build/sheetrun/sheetrun"
form='TR\r\ndata.txt\r\napple\r\n' check sheetrun_missing_line "Process Finished." recorded \
    "$build/sheetrun/sheetrun"
form='' check sheetrun_no_form "Before files sweeped." recorded "$build/sheetrun/sheetrun"
form='' check argrun_banner "** Please write correctly.  ******" none "$build/argrun/argrun"
form='' check argrun_tr_builtin "tr: 1 line(s) written to result.txt" builtin \
    "$build/argrun/argrun" TR data.txt apple pear
form='' check argrun_ez_recorded "> ez temp.txt apple" recorded "$build/argrun/argrun" \
    ez data.txt apple
form='' check argrun_long_argument "Process Finished." recorded "$build/argrun/argrun" \
    EZ data.txt "$(printf 'k%.0s' {1..300})"
exit $failed
