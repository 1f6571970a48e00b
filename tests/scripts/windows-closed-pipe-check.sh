#!/usr/bin/env bash
# The programs under Wine with standard output a pipe whose reader has gone,
# which a Windows program under Wine cannot make for itself as the Unix side
# sees it: no signal ends the program there, and the failed write is said
# once, with its reason, as on every other system. Standard error byte for
# byte.
#   tests/scripts/windows-closed-pipe-check.sh SHEETRUN_EXE ARGRUN_EXE EMULATOR...
set -euo pipefail
usage="usage: tests/scripts/windows-closed-pipe-check.sh SHEETRUN_EXE ARGRUN_EXE EMULATOR..."
sheetrun=${1:?$usage}
argrun=${2:?$usage}
shift 2
emulator=("$@")

# shellcheck source=tests/scripts/pass-fail.sh
. "$(dirname "$0")/pass-fail.sh"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
printf '@rem\r\n' >cleanup.cmd # cmd.exe runs it for "cleanup 30", silently
mkfifo pipe

case_of() { # WHAT EXPECTED_ERR PROGRAM [ARG...]
    local what=$1 expected=$2
    shift 2
    # The reader opens the pipe and leaves before the program starts.
    exec 3<>pipe 4>pipe
    exec 3<&-
    "${emulator[@]}" "$@" </dev/null >&4 2>err || true
    exec 4>&-
    same_or_fail "$what: standard error" "$(printf '%s' "$expected" | od -An -c)" \
        "$(od -An -c err)"
}

# The banner, held in the buffer to the end.
case_of "argrun's banner" $'argrun: write error: Broken pipe\r\n' "$argrun"
# The sweep's message, flushed before the diagnostic of a missing form.
case_of "sheetrun without a form" \
    $'sheetrun: write error: Broken pipe\r\nsheetrun: odrform.txt: No such file or directory\r\n' \
    "$sheetrun"

[ "$failures" = 0 ]
