#!/usr/bin/env bash
# sheetrun on a console, as a user runs it: Wine's console on a pseudo-terminal
# that script(1) makes, with Wine's cmd.exe as the interpreter. The echoed
# line and a diagnostic, both holding text outside ASCII, show as written, and
# the commands find the console in the code page it had, not switched to UTF-8.
#   tests/scripts/windows-console-check.sh SHEETRUN_EXE EMULATOR...
set -euo pipefail
sheetrun=${1:?usage: tests/scripts/windows-console-check.sh SHEETRUN_EXE EMULATOR...}
shift
# Quoted for bash, which script(1) is told to start: a path beyond ASCII
# comes out of %q as $'...', which sh would take for a dollar and quotes.
command=$(printf '%q ' "$@" "$sheetrun")

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
printf '@chcp\r\n' >cleanup.cmd # cmd.exe runs it for "cleanup 30"
printf '*\r\nEZ\r\ncafé 日本.txt\r\nk&x\r\n' >odrform.txt

# Each pause waits for a key: one a second until the run is over.
(for _ in $(seq 90); do
    sleep 1
    printf x
done) 2>/dev/null | SHELL=$BASH timeout 120 script -qefc "$command" /dev/null >screen.raw || true
# What the console shows, without its cursor movements and line breaks.
sed 's/\x1b\[[0-9;?]*[a-zA-Z]//g' screen.raw | tr -d '\r\n' >screen

failures=0
check() { # WHAT TEXT
    if grep -qF -- "$2" screen; then
        printf 'ok: %s\n' "$1"
    else
        printf 'FAIL: %s: no "%s" on the console\n' "$1" "$2" >&2
        failures=$((failures + 1))
    fi
}
check "the echoed line shows as written" "ref café 日本.txt k&x"
check "the diagnostic shows as written" \
    "sheetrun: not run: holds '&', which cmd.exe would act on: ref café 日本.txt k&x"
check "the run went to its end" "Finished." # its blanks come out as cursor moves
if grep -q 'Active code page: [0-9]' screen && ! grep -q 'Active code page: 65001' screen; then
    printf 'ok: the commands find the console in its own code page\n'
else
    printf 'FAIL: the code page the commands found: %s\n' \
        "$(grep -o 'Active code page: [0-9]*' screen || echo none)" >&2
    failures=$((failures + 1))
fi
if [ "$failures" != 0 ]; then
    printf 'on the console:\n' >&2
    sed 's/\x1b\[[0-9;?]*[a-zA-Z]//g' screen.raw >&2
    exit 1
fi
