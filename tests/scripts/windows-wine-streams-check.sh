#!/usr/bin/env bash
# A Wine program of the test run holds its standard streams no longer than it
# runs: the Wine server and the services Wine's first program starts are
# already there, with their own streams elsewhere. Were they started by this
# program, they would keep its output open, and ctest, which waits for the
# end of a test's output, would see the test running until they ended.
#   tests/scripts/windows-wine-streams-check.sh EMULATOR...
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: tests/scripts/windows-wine-streams-check.sh EMULATOR..." >&2; exit 2; }

# shellcheck source=tests/scripts/pass-fail.sh
. "$(dirname "$0")/pass-fail.sh"

# The program's standard output and error: a pipe that a reader drains.
exec {out}> >(cat >/dev/null)
reader=$!
pipe=$(readlink "/proc/$$/fd/$out")
"$@" cmd /c exit >&"$out" 2>&"$out" </dev/null

# Whoever holds that pipe now, besides its reader.
exec {out}>&-
holders=$(find /proc/[0-9]*/fd -lname "${pipe//[/\\[}" 2>/dev/null | cut -d/ -f3 | LC_ALL=C sort -u |
    grep -vx "$reader" || true)
if [ -z "$holders" ]; then
    pass "nothing holds a Wine program's standard streams once it has ended"
else
    fail "a Wine program's standard streams are still held after it ended, by:"
    for pid in $holders; do
        tr '\0' ' ' <"/proc/$pid/cmdline" >&2 || true
        echo >&2
    done
fi

[ "$failures" = 0 ]
