#!/usr/bin/env bash
# .ci/install-deps beside another apt-get: an apt-get that finds apt's lists
# or dpkg locked is run again once the lock may be free, and any other
# failure ends the script at once with apt-get's status. A stand-in apt-get
# (and sudo, for a user) on PATH says what a real one says and notes each call.
#   tests/scripts/install-deps-check.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/scripts/pass-fail.sh
. "$here/pass-fail.sh"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/bin"
cat >"$scratch/bin/apt-get" <<'EOF'
#!/bin/sh
# Each call: its first word; then the answer the case file holds for it, one
# line a call: "ok", "locked-lists", "locked-dpkg" or "missing".
echo "$1" >>"$APT_LOG"
answer=$(sed -n "$(wc -l <"$APT_LOG")p" "$APT_CASE")
case $answer in
locked-lists)
    echo "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 4242 (apt-get)" >&2
    echo "E: Unable to lock directory /var/lib/apt/lists/" >&2
    exit 100 ;;
locked-dpkg)
    echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (apt-get)" >&2
    echo "E: Unable to acquire the dpkg frontend lock (/var/lib/dpkg/lock-frontend), is another process using it?" >&2
    exit 100 ;;
missing)
    echo "E: Unable to locate package g++-mingw-w64-x86-64-posix" >&2
    exit 100 ;;
esac
EOF
printf '#!/bin/sh\nexec "$@"\n' >"$scratch/bin/sudo"
chmod +x "$scratch/bin/apt-get" "$scratch/bin/sudo"

# NAME ANSWERS EXPECTED_CALLS EXPECTED_STATUS
check() {
    local status=0
    printf '%s\n' $2 >"$scratch/case"
    : >"$scratch/log"
    PATH="$scratch/bin:$PATH" APT_LOG="$scratch/log" APT_CASE="$scratch/case" \
        "$here/../../.ci/install-deps" demo >"$scratch/out" 2>"$scratch/err" || status=$?
    same_or_fail "$1: apt-get calls" "$3" "$(tr '\n' ' ' <"$scratch/log")"
    same_or_fail "$1: status" "$4" "$status"
}
check "no other apt-get" "ok ok" "update install " 0
check "lists locked, then free" "locked-lists ok ok" "update update install " 0
check "dpkg locked twice, then free" "ok locked-dpkg locked-dpkg ok" "update install install install " 0
check "a package missing: no second try" "ok missing" "update install " 100

[ "$failures" = 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
