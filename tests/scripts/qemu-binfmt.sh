#!/usr/bin/env bash
# Has the kernel hand a static binary of each CPU named (aarch64, s390x, ...)
# to Debian's qemu-user-static, as its package does where binfmt-support or
# systemd set it up; a fresh CI machine may have neither, nor binfmt_misc
# mounted. This changes the whole machine: every program of that CPU started
# by anyone runs under qemu. Says what it changed; leaves an entry that is
# there already as it is.
#   tests/scripts/qemu-binfmt.sh aarch64 s390x                  until the next boot
#   tests/scripts/qemu-binfmt.sh aarch64 s390x -- COMMAND...    while COMMAND runs
# With a COMMAND, what it changed is undone once COMMAND has ended, unless
# another run of it still uses the same entries (the last one undoes it);
# the status is COMMAND's.
set -euo pipefail
sudo=""
[ "$(id -u)" = 0 ] || sudo=sudo
misc=/proc/sys/fs/binfmt_misc

cpus=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do
    cpus+=("$1")
    shift
done
command=()
[ $# = 0 ] || { shift; command=("$@"); }

# A user with neither root nor sudo can change nothing, but entries that
# root has put in place serve all the same.
if [ -n "$sudo" ] && ! command -v sudo >/dev/null; then
    for cpu in "${cpus[@]}"; do
        if [ "$(head -n 1 "$misc/qemu-$cpu" 2>/dev/null)" != enabled ]; then
            echo "qemu-binfmt.sh: registering qemu-user for $cpu takes root, and there is no sudo here:" \
                "as root, run tests/scripts/qemu-binfmt.sh ${cpus[*]} once a boot first" >&2
            exit 1
        fi
    done
    echo "qemu-binfmt: ${cpus[*]} registered already, left as they are"
    [ ${#command[@]} = 0 ] || exec "${command[@]}"
    exit 0
fi

# What the runs with a COMMAND changed, one change a line, for the last of
# them to undo; "lock" is held while that list or binfmt_misc changes,
# "users" shared by each run while its COMMAND runs. The last run removes
# them all with what it undid.
state=/run/formchain-qemu-binfmt
changes=$state/changes
open_state() {
    $sudo mkdir -p "$state"
    $sudo touch "$changes" "$state/lock" "$state/users"
    exec {lock}<"$state/lock" {users}<"$state/users"
}
# Whether the lock held is the one in place: a run that undid everything
# may have removed it while this one waited for it.
lock_in_place() { [ "$(stat -L -c %i "$state/lock" 2>/dev/null)" = "$(stat -L -c %i "/proc/self/fd/$lock")" ]; }
if [ ${#command[@]} -gt 0 ]; then
    open_state
    flock "$lock"
    until lock_in_place; do
        exec {lock}<&- {users}<&-
        open_state
        flock "$lock"
    done
fi
note() { # CHANGE...: said, and kept for the undo when there is a COMMAND
    echo "qemu-binfmt: $*"
    [ ${#command[@]} = 0 ] || echo "$*" | $sudo tee -a "$changes" >/dev/null
}

if [ ! -e "$misc/register" ]; then
    $sudo mount -t binfmt_misc binfmt_misc "$misc"
    note "mounted binfmt_misc on $misc"
fi
if [ "$(cat "$misc/status")" != enabled ]; then
    echo 1 | $sudo tee "$misc/status" >/dev/null
    note "enabled binfmt_misc"
fi
for cpu in "${cpus[@]}"; do
    entry=$misc/qemu-$cpu
    if [ ! -e "$entry" ]; then
        $sudo tee "$misc/register" </usr/lib/binfmt.d/qemu-"$cpu".conf >/dev/null
        note "registered $entry"
        echo "qemu-binfmt: $cpu binaries run under $(sed -n 's/^interpreter //p' "$entry")"
    elif [ "$(head -n 1 "$entry")" != enabled ]; then
        echo 1 | $sudo tee "$entry" >/dev/null
        note "enabled $entry"
    else
        echo "qemu-binfmt: $entry was there already, left as it is"
    fi
done
[ ${#command[@]} -gt 0 ] || exit 0

flock -s "$users"
flock -u "$lock"
status=0
# The command holds neither lock itself: this run's ends with this script.
"${command[@]}" {lock}<&- {users}<&- || status=$?

# The last run to end undoes every change noted, the latest first.
flock -u "$users"
flock "$lock"
if ! lock_in_place; then
    echo "qemu-binfmt: the last run to end has undone what was changed"
elif flock -n -x "$users"; then
    tac "$changes" | while read -r change; do
        case $change in
        "registered "*) echo -1 | $sudo tee "${change#registered }" >/dev/null ;;
        "enabled $misc/"*) echo 0 | $sudo tee "${change#enabled }" >/dev/null ;;
        "enabled binfmt_misc") echo 0 | $sudo tee "$misc/status" >/dev/null ;;
        "mounted binfmt_misc on "*) $sudo umount "$misc" ;;
        esac
        echo "qemu-binfmt: undone: $change"
    done
    $sudo rm -f "$changes" "$state/users" "$state/lock"
    $sudo rmdir "$state"
elif [ -s "$changes" ]; then
    echo "qemu-binfmt: another run still uses binfmt_misc; the last one undoes what was changed"
fi
exit "$status"
