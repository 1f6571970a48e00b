#!/usr/bin/env bash
# tests/scripts/qemu-binfmt.sh with a command, in a binfmt_misc of its own (a
# user namespace's, which the machine's does not see): the entries are there
# while the command runs, and after it everything the script changed is
# undone, binfmt_misc unmounted if it mounted it, what was there before left;
# of two runs at once, the last to end undoes it.
#   tests/scripts/qemu-binfmt-check.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

if [ "${1:-}" != --inside ]; then
    if ! unshare --user --map-root-user --mount true 2>/dev/null ||
        [ ! -e /usr/lib/binfmt.d/qemu-aarch64.conf ]; then
        echo "skipped: no user namespaces here, or no qemu-user-static"
        exit 77
    fi
    exec unshare --user --map-root-user --mount "$0" --inside
fi

# shellcheck source=tests/scripts/pass-fail.sh
. "$here/pass-fail.sh"
misc=/proc/sys/fs/binfmt_misc
# A /proc/sys/fs with no binfmt_misc mounted, and a /run of this check's own.
mount -t tmpfs none /proc/sys/fs
mkdir "$misc"
mount -t tmpfs none /run
scratch=$(mktemp -d)
qemu_binfmt() { "$here/qemu-binfmt.sh" "$@" >>"$scratch/log"; }
registered() { [ -e "$misc/qemu-aarch64" ] && [ "$(head -n 1 "$misc/qemu-aarch64")" = enabled ]; }
mounted() { [ -e "$misc/register" ]; }
export -f registered mounted
export misc

# A run alone, binfmt_misc not mounted: all of it undone after.
qemu_binfmt aarch64 -- bash -c 'registered && mounted' && pass "registered while the command runs" ||
    fail "not registered while the command runs"
mounted && fail "binfmt_misc still mounted after the run" || pass "binfmt_misc unmounted after the run"

# Mounted and registered by hand before: left as it was.
qemu_binfmt aarch64
qemu_binfmt aarch64 s390x -- true
if registered && mounted && [ ! -e "$misc/qemu-s390x" ]; then
    pass "what was there before is left; what the run registered is not"
else
    fail "after a run with aarch64 registered by hand: $(ls "$misc" | tr '\n' ' ')"
fi
echo -1 >"$misc/qemu-aarch64"
umount "$misc"

# Two runs at once: the first ends while the second still runs.
second_started=$scratch/second-started second_go=$scratch/second-go
second_done=$scratch/second-done
export here scratch second_started second_go second_done
qemu_binfmt aarch64 -- bash -c '
    { "$here/qemu-binfmt.sh" aarch64 -- bash -c "touch \"\$second_started\"; until [ -e \"\$second_go\" ]; do sleep 0.1; done" \
        >>"$scratch/log"; touch "$second_done"; } &
    until [ -e "$second_started" ]; do sleep 0.1; done'
registered && pass "the first run's end leaves what the second still uses" ||
    fail "the first run's end undid what the second still uses"
touch "$second_go"
wait
until [ -e "$second_done" ]; do sleep 0.1; done
mounted && fail "after the second run ended, binfmt_misc is still mounted" ||
    pass "the last run to end undoes it all"
[ ! -e /run/formchain-qemu-binfmt ] && pass "the last run to end leaves no state behind" ||
    fail "left behind: $(find /run/formchain-qemu-binfmt | tr '\n' ' ')"

# A user with neither root nor sudo: a user namespace inside this one, in
# which this check is nobody, with a PATH that holds no sudo. aarch64 is
# registered as root would have it; s390x is not.
nosudo=$scratch/bin
mkdir "$nosudo"
for tool in bash id head cat; do ln -s "$(command -v "$tool")" "$nosudo/$tool"; done
qemu_binfmt aarch64
as_user() { unshare --user env PATH="$nosudo" "$here/qemu-binfmt.sh" "$@"; }
if out=$(as_user aarch64 -- cat /proc/sys/fs/binfmt_misc/qemu-aarch64 2>&1) &&
    [ "$(head -n 1 <<<"$out")" = "qemu-binfmt: aarch64 registered already, left as they are" ] &&
    [ "$(sed -n 2p <<<"$out")" = enabled ]; then
    pass "with neither root nor sudo, the command runs on the entries in place"
else
    fail "with neither root nor sudo, aarch64 registered: $out"
fi
status=0
out=$(as_user aarch64 s390x -- true 2>&1) || status=$?
if [ "$status" = 1 ] && [ "$out" = "qemu-binfmt.sh: registering qemu-user for s390x takes root, and there is no sudo here: as root, run tests/scripts/qemu-binfmt.sh aarch64 s390x once a boot first" ]; then
    pass "with neither root nor sudo and s390x not registered, one line of what to do, status 1"
else
    fail "with neither root nor sudo, s390x not registered: status $status: $out"
fi
echo -1 >"$misc/qemu-aarch64"
umount "$misc"

if [ "$failures" != 0 ]; then
    cat "$scratch/log" >&2
    echo "$failures check(s) failed" >&2
    exit 1
fi
