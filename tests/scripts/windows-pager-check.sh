#!/usr/bin/env bash
# The closing listing of sheetrun on a console, through Wine's cmd.exe and its
# more, as README.txt and the manual pages tell it: a listing longer than the
# screen stops at more's prompt, where a space or q leaves it standing and
# Enter shows the next screen, until the run goes on to its end.
#   tests/scripts/windows-pager-check.sh SHEETRUN_EXE EMULATOR...
set -euo pipefail
sheetrun=${1:?usage: tests/scripts/windows-pager-check.sh SHEETRUN_EXE EMULATOR...}
shift
# Quoted for bash, which script(1) is told to start: a path beyond ASCII
# comes out of %q as $'...', which sh would take for a dollar and quotes.
command="stty rows 24 cols 80; $(printf '%q ' "$@" "$sheetrun")"

# shellcheck source=tests/scripts/pass-fail.sh
. "$(dirname "$0")/pass-fail.sh"

scratch=$(mktemp -d)
trap 'exec 3>&-; rm -rf "$scratch"' EXIT
cd "$scratch"
for i in $(seq -w 1 60); do : >"f$i.txt"; done # three screens of listing
printf '*\r\nEZ\r\nf01.txt\r\nk\r\n' >odrform.txt

mkfifo keys
SHELL=$BASH timeout 300 script -qefc "$command" /dev/null <keys >screen.raw 2>&1 &
run=$!
trap '' PIPE # a key for a run that has ended goes nowhere
exec 3>keys
screen() { sed 's/\x1b\[[0-9;?]*[a-zA-Z]//g' screen.raw | tr -d '\r\n'; }
prompts() { screen | grep -o -- '-- More\.\.\. --' | wc -l; }
until_shown() { # WHAT PATTERN KEY: a key a second until the screen shows PATTERN
    local _
    for _ in $(seq 90); do
        screen | grep -- "$2" >/dev/null && return 0
        kill -0 "$run" 2>/dev/null || break
        printf '%b' "$3" >&3
        sleep 1
    done
    fail "$1: no \"$2\" on the screen"
    return 1
}

# The pauses before the listing take any key.
if until_shown "the listing" '-- More\.\.\. --' x; then
    pass "a listing longer than the screen stops at more's prompt, -- More... -- as README.txt says"
    before=$(prompts)
    printf ' q ' >&3
    sleep 2 # a key more took would have shown the next screen by now
    if [ "$(prompts)" = "$before" ] && ! screen | grep 'f60\.txt' >/dev/null; then
        pass "a space or q leaves Wine's more at its prompt"
    else
        fail "a space or q went on in Wine's more"
    fi
    until_shown "the listing's end" 'f60\.txt' '\r' &&
        pass "Enter shows the next screen, to the end of the listing"
    until_shown "the last pause" 'f60\.txt.*Press any key' x && printf x >&3 2>/dev/null || :
fi
exec 3>&-
status=0
wait "$run" || status=$?
same_or_fail "the run ends by itself after the last pause, with sheetrun's status" 1 "$status"

if [ "$failures" != 0 ]; then
    printf 'on the console:\n' >&2
    sed 's/\x1b\[[0-9;?]*[a-zA-Z]//g' screen.raw >&2
    exit 1
fi
