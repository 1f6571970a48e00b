#!/usr/bin/env bash
# .ci/install-deps beside another apt-get: an apt-get that finds apt's lists
# or dpkg locked is run again once the lock may be free, its errors about the
# lock shown only when the last try fails too, and any other failure ends the
# script at once with apt-get's status. As a user it goes through sudo, and
# without sudo it says in one line what to do. A stand-in apt-get (and sudo,
# id and sleep) on PATH says what a real one says and notes each call.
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
echo "$1" >>"$APT_LOG.own"
answer=$(sed -n "$(wc -l <"$APT_LOG.own")p" "$APT_CASE")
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
printf '#!/bin/sh\necho sudo >>"$APT_LOG"\nexec "$@"\n' >"$scratch/bin/sudo"
printf '#!/bin/sh\necho "sleep $1" >>"$APT_LOG"\n' >"$scratch/bin/sleep" # no wait
printf '#!/bin/sh\necho "${ID_U:-0}"\n' >"$scratch/bin/id"                 # only -u is asked
chmod +x "$scratch/bin/apt-get" "$scratch/bin/sudo" "$scratch/bin/sleep" "$scratch/bin/id"

# NAME ANSWERS EXPECTED_CALLS EXPECTED_STATUS [USER_ID]
check() {
    local status=0
    printf '%s\n' $2 >"$scratch/case"
    : >"$scratch/log"
    : >"$scratch/log.own"
    PATH="$scratch/bin:$PATH" APT_LOG="$scratch/log" APT_CASE="$scratch/case" ID_U=${5:-0} \
        "$here/../../.ci/install-deps" demo >"$scratch/out" 2>"$scratch/err" || status=$?
    same_or_fail "$1: calls" "$3" "$(tr '\n' ' ' <"$scratch/log")"
    same_or_fail "$1: status" "$4" "$status"
}
# WHAT COUNT PATTERN: standard error holds COUNT lines that match PATTERN.
err_lines() { same_or_fail "$1" "$2" "$(grep -c -e "$3" "$scratch/err" || true)"; }

check "no other apt-get" "ok ok" "update install " 0
err_lines "no other apt-get: nothing on standard error" 0 .
check "lists locked, then free" "locked-lists ok ok" "update sleep 1 update install " 0
err_lines "lists locked, then free: no error of apt's shown" 0 "^E: "
err_lines "lists locked, then free: the wait said" 1 "^install-deps: apt is locked by another apt-get; trying again in 1 s$"
check "dpkg locked twice, then free" "ok locked-dpkg locked-dpkg ok" \
    "update install sleep 1 install sleep 2 install " 0
err_lines "dpkg locked twice, then free: no error of apt's shown" 0 "^E: "
check "locked every time" "locked-lists locked-lists locked-lists locked-lists locked-lists locked-lists locked-lists" \
    "update sleep 1 update sleep 2 update sleep 4 update sleep 8 update sleep 16 update sleep 32 update " 100
err_lines "locked every time: the last try's errors shown, once" 1 "^E: Could not get lock /var/lib/apt/lists/lock"
err_lines "locked every time: each wait said" 6 "^install-deps: apt is locked"
check "a package missing: no second try" "ok missing" "update install " 100
err_lines "a package missing: apt's error shown" 1 "^E: Unable to locate package"
check "as a user, through sudo" "ok ok" "sudo update sudo install " 0 1000
err_lines "as a user, through sudo: nothing on standard error" 0 .

# As a user with no sudo: one line of what to do, and no apt-get tried. PATH
# holds nothing but the stand-ins, none of them sudo.
mkdir "$scratch/no-sudo"
ln -s "$scratch/bin/apt-get" "$scratch/bin/id" "$scratch/no-sudo/"
status=0
: >"$scratch/log"
PATH="$scratch/no-sudo" APT_LOG="$scratch/log" ID_U=1000 \
    "$BASH" "$here/../../.ci/install-deps" demo >"$scratch/out" 2>"$scratch/err" || status=$?
same_or_fail "as a user without sudo: what to do, in one line" \
    "install-deps: installing packages takes root, and there is no sudo here: run it as root (su -c '$here/../../.ci/install-deps demo')" \
    "$(cat "$scratch/err")"
same_or_fail "as a user without sudo: status" 1 "$status"
same_or_fail "as a user without sudo: no apt-get" "" "$(cat "$scratch/log")"

[ "$failures" = 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
