#!/usr/bin/env bash
# The three programs under Wine started from a folder that Wine cannot open:
# one whose name is beyond the code page of a Unix locale that is not UTF-8.
# Wine then starts the program in the Windows folder instead, which the
# program says in one line, and it does nothing there, neither in the
# Windows folder nor in the user's: the form beside it is kept, no command
# runs. With a UTF-8 locale the same folder opens and the order runs.
#   tests/scripts/windows-folder-check.sh SHEETNEW_EXE SHEETRUN_EXE ARGRUN_EXE RECORDER_EXE EMULATOR...
set -euo pipefail
usage="usage: tests/scripts/windows-folder-check.sh SHEETNEW_EXE SHEETRUN_EXE ARGRUN_EXE RECORDER_EXE EMULATOR..."
sheetnew=${1:?$usage}
sheetrun=${2:?$usage}
argrun=${3:?$usage}
recorder=${4:?$usage}
shift 4
# The emulator ends in Wine, after the assignments that env makes; the
# locale's come last, so that they hold. Each run starts here, on the Unix
# side, as Wine takes the locale from the Unix side of each program.
emulator=("${@:1:$#-1}")
wine=${*: -1}

# shellcheck source=tests/scripts/pass-fail.sh
. "$(dirname "$0")/pass-fail.sh"

# In /tmp whatever TMPDIR is: cmd.exe takes a path with blanks for several
# words, and a quote on the Unix side reaches it escaped.
scratch=$(mktemp -d /tmp/formchain-folder.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
windows() { printf 'Z:%s' "$(realpath "$1" | tr / '\\')"; }
# The programs run from a folder of this check's, named in ASCII: with no
# UTF-8 locale Wine could not map the build tree's path, should it hold
# letters beyond ASCII, nor find a program there at all; and cmd.exe takes a
# path with blanks for several words.
mkdir "$scratch/bin"
cp "$sheetnew" "$sheetrun" "$argrun" "$recorder" "$scratch/bin/"
sheetnew=$scratch/bin/${sheetnew##*/} sheetrun=$scratch/bin/${sheetrun##*/}
argrun=$scratch/bin/${argrun##*/} recorder=$scratch/bin/${recorder##*/}
stars='******************************'
form=$(printf '%s\r\n**Amber Field Quiet Tally Desk\r\n%s\r\nEZ\r\ndata.txt\r\napple\r\n%s\r\n' \
    "$stars" "$stars" "$stars")

run_in() { # DIR LOCALE PROGRAM ARG...: its status in DIR/status
    local dir=$1 locale=$2 program=$3
    shift 3
    printf '%s' "$form" >"$dir/odrform.txt"
    printf 'an apple a day\n' >"$dir/data.txt"
    rm -f "$scratch/log"
    local status=0
    # Wine sets COMSPEC from its own registry; cmd.exe sets it for the run.
    (cd "$dir" && HOME="$scratch" "${emulator[@]}" LC_ALL="$locale" "$wine" cmd /c \
        "set COMSPEC=$(windows "$recorder")&& set RECORDER_LOG=$(windows "$scratch")\\log&& $(windows "$program") $*" \
        </dev/null >"$scratch/out" 2>"$scratch/err") || status=$?
    echo "$status" >"$scratch/status"
}

folder="$scratch/日本"
mkdir "$folder"
for row in "sheetnew:$sheetnew" "sheetrun:$sheetrun" "argrun:$argrun:EZ data.txt apple"; do
    IFS=: read -r name program args <<<"$row"
    # shellcheck disable=SC2086 # the arguments are words
    run_in "$folder" C "$program" $args
    said=$(tr -d '\r' <"$scratch/err" | grep -F "$name: " || true)
    same_or_fail "$name in a folder Wine cannot open: what it says" \
        "$name: C:\\windows: the Windows folder, where Wine starts a program whose folder it cannot open; nothing is done here: run Wine with a UTF-8 locale, such as LANG=C.UTF-8" \
        "$said"
    same_or_fail "$name in a folder Wine cannot open: exit status" 1 "$(cat "$scratch/status")"
    same_or_fail "$name in a folder Wine cannot open: nothing on standard output" "" \
        "$(cat "$scratch/out")"
    same_or_fail "$name in a folder Wine cannot open: no command ran" no \
        "$([ -e "$scratch/log" ] && echo yes || echo no)"
    same_or_fail "$name in a folder Wine cannot open: the form is kept" "$form" \
        "$(cat "$folder/odrform.txt")"
done
same_or_fail "nothing was written in the Windows folder" "" \
    "$(HOME="$scratch" "${emulator[@]}" "$wine" cmd /c 'if exist C:\windows\odrform.txt echo there' 2>/dev/null | tr -d '\r')"

# The same folder with a UTF-8 locale: the order runs there.
run_in "$folder" C.UTF-8 "$sheetrun"
same_or_fail "sheetrun in that folder with a UTF-8 locale: the command lines" \
    "$(printf '%s\n' "cleanup 30" pause "ref data.txt apple" pause "ez temp.txt apple" \
        "del odrform.txt" "del temp.txt" "dir *.txt | more" pause)" "$(tr '\0' '\n' <"$scratch/log")"
same_or_fail "sheetrun in that folder with a UTF-8 locale: nothing on standard error" "" \
    "$(cat "$scratch/err")"

[ "$failures" = 0 ]
