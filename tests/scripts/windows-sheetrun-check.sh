#!/usr/bin/env bash
# sheetrun.exe under Wine at forms that only the Unix side can make: a link
# to a file whose reads fail, and DOS forms on a system whose OEM code page
# is a double-byte one, 932, as Wine takes it from a Japanese Unix locale,
# made here from the system's locale sources. Wine takes the locale from the
# Unix side of each program, not from the environment a Windows program
# hands on, so each run starts here, with COMSPEC at the recording
# interpreter set by cmd.exe. Standard output, standard error and the
# command lines byte for byte.
#   tests/scripts/windows-sheetrun-check.sh SHEETRUN_EXE RECORDER_EXE EMULATOR...
set -euo pipefail
usage="usage: tests/scripts/windows-sheetrun-check.sh SHEETRUN_EXE RECORDER_EXE EMULATOR..."
sheetrun=${1:?$usage}
recorder=${2:?$usage}
shift 2
# The emulator ends in Wine, after the assignments that env makes; the
# locale's come last, so that they hold.
emulator=("${@:1:$#-1}")
wine=${*: -1}

# shellcheck source=tests/scripts/pass-fail.sh
. "$(dirname "$0")/pass-fail.sh"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
localedef -i ja_JP -f UTF-8 "$scratch/ja_JP.UTF-8" ||
    { fail "no ja_JP locale could be made (Debian's locales package has its sources)"; exit 1; }
windows() { printf 'Z:%s' "$(realpath "$1" | tr / '\\')"; }

# What the run shows for an EZ order on FILE with the keyword apple.
expected_out() { # FILE
    local ref="ref $1 apple" ez="ez temp.txt apple"
    printf '> cleanup 30\r\nBefore files sweeped.\r\n%s\r\n> pause\r\n> %s\r\n' "$ref" "$ref"
    printf '%s\r\n> pause\r\n> %s\r\n> del odrform.txt\r\nProcess Finished.\r\n' "$ez" "$ez"
    printf '> del temp.txt\r\n> dir *.txt | more\r\n> pause\r\n'
}
expected_lines() { # FILE
    printf '%s\n' "cleanup 30" pause "ref $1 apple" pause "ez temp.txt apple" "del odrform.txt" \
        "del temp.txt" "dir *.txt | more" pause
}

# sheetrun by its folder on PATH: Wine hands cmd.exe a quote in its argument
# as \", which cmd.exe keeps, and the tree's path may hold blanks.
run_in() { # DIR LOCALE
    (cd "$1" && "${emulator[@]}" LC_ALL="$2" LOCPATH="$scratch" "$wine" cmd /c \
        "set COMSPEC=$(windows "$recorder")&& set RECORDER_LOG=log&& set PATH=$(windows "$(dirname "$sheetrun")");%PATH%&& sheetrun.exe" \
        </dev/null >out 2>err) || true
}

# A read that fails is no end of the form: the run stops after the sweep,
# and the form stays. The program's memory at address 0 cannot be read.
dir=$(mktemp -d "$scratch/run.XXXXXX")
ln -s /proc/self/mem "$dir/odrform.txt"
run_in "$dir" C.UTF-8
same_or_fail "a form whose read fails: standard output" \
    "$(printf '> cleanup 30\r\nBefore files sweeped.\r\n' | od -An -c)" "$(od -An -c "$dir/out")"
same_or_fail "a form whose read fails: standard error" \
    "$(printf 'sheetrun: odrform.txt: Input/output error\r\n' | od -An -c)" "$(od -An -c "$dir/err")"
same_or_fail "a form whose read fails: the command lines" "cleanup 30" "$(tr '\0' '\n' <"$dir/log")"
same_or_fail "a form whose read fails: the form is kept" /proc/self/mem "$(readlink "$dir/odrform.txt")"

case_of() { # WHAT FILE_BYTES EXPECTED_FILE
    local what=$1 dir
    dir=$(mktemp -d "$scratch/run.XXXXXX")
    printf '*\r\nEZ\r\n%s\r\napple\r\n' "$2" >"$dir/odrform.txt"
    run_in "$dir" ja_JP.UTF-8
    same_or_fail "$what: standard output" "$(expected_out "$3" | od -An -c)" "$(od -An -c "$dir/out")"
    same_or_fail "$what: nothing on standard error" "" "$(od -An -c "$dir/err")"
    same_or_fail "$what: the command lines" "$(expected_lines "$3")" "$(tr '\0' '\n' <"$dir/log")"
}

nichi=$'\x93\xFA' hon=$'\x96\x7B' # 日 and 本 in code page 932
case_of "a name in code page 932" "$nichi$hon.txt" "日本.txt"
# 60 bytes, 30 letters: read whole, as the two bytes of a letter count once.
case_of "a name of 30 letters" "$(for _ in $(seq 30); do printf '%s' "$nichi"; done)" \
    "$(for _ in $(seq 30); do printf '日'; done)"
# Half-width katakana are single bytes of the same range as the lead bytes.
case_of "half-width katakana" $'\xB1\xB2.txt' "ｱｲ.txt"
# A lead byte whose next byte makes no letter stands for none; the line end
# behind it is still one.
case_of "a lead byte without its trail byte" $'ab\x93' $'ab\xEF\xBF\xBD' # U+FFFD

[ "$failures" = 0 ]
