#!/usr/bin/env bash
# Has the kernel hand a static binary of each CPU named (aarch64, s390x, ...)
# to Debian's qemu-user-static, as its package does where binfmt-support or
# systemd set it up; a fresh CI machine may have neither, nor binfmt_misc
# mounted. This changes the whole machine, until the next boot: every
# program of that CPU started by anyone runs under qemu. Says what it
# changed; leaves an entry that is there already as it is.
#   tests/scripts/qemu-binfmt.sh aarch64 s390x
set -euo pipefail
sudo=""
[ "$(id -u)" = 0 ] || sudo=sudo
misc=/proc/sys/fs/binfmt_misc

if [ ! -e "$misc/register" ]; then
    $sudo mount -t binfmt_misc binfmt_misc "$misc"
    echo "qemu-binfmt: mounted binfmt_misc on $misc"
fi
if [ "$(cat "$misc/status")" != enabled ]; then
    echo 1 | $sudo tee "$misc/status" >/dev/null
    echo "qemu-binfmt: enabled binfmt_misc"
fi
for cpu in "$@"; do
    entry=$misc/qemu-$cpu
    if [ ! -e "$entry" ]; then
        $sudo tee "$misc/register" </usr/lib/binfmt.d/qemu-"$cpu".conf >/dev/null
        echo "qemu-binfmt: registered $entry: $cpu binaries run under $(sed -n 's/^interpreter //p' "$entry")"
    elif [ "$(head -n 1 "$entry")" != enabled ]; then
        echo 1 | $sudo tee "$entry" >/dev/null
        echo "qemu-binfmt: enabled $entry"
    else
        echo "qemu-binfmt: $entry was there already, left as it is"
    fi
done
