# The pass/fail helpers of the check scripts, which source this file. Each
# failure is counted in `failures`; the script decides its status from it.
# shellcheck shell=bash

failures=0
fail() {
    printf 'FAIL: %s\n' "$*" >&2
    failures=$((failures + 1))
}
pass() { printf 'ok: %s\n' "$*"; }

same_or_fail() { # WHAT EXPECTED ACTUAL
    if [ "$2" = "$3" ]; then
        pass "$1"
    else
        fail "$1"
        diff <(printf '%s\n' "$2") <(printf '%s\n' "$3") >&2 || true
    fi
}
