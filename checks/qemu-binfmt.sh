#!/usr/bin/env bash
# Has the kernel hand a static binary of each CPU named (aarch64, s390x, ...)
# to Debian's qemu-user-static, as its package does where binfmt-support or
# systemd set it up; a fresh CI machine may have neither, nor binfmt_misc
# mounted. Leaves an entry that is there already as it is.
#   checks/qemu-binfmt.sh aarch64 s390x
set -euo pipefail
sudo=""
[ "$(id -u)" = 0 ] || sudo=sudo
misc=/proc/sys/fs/binfmt_misc

[ -e "$misc/register" ] || $sudo mount -t binfmt_misc binfmt_misc "$misc"
[ "$(cat "$misc/status")" = enabled ] || echo 1 | $sudo tee "$misc/status" >/dev/null
for cpu in "$@"; do
    entry=$misc/qemu-$cpu
    [ -e "$entry" ] || $sudo tee "$misc/register" </usr/lib/binfmt.d/qemu-"$cpu".conf >/dev/null
    [ "$(head -n 1 "$entry")" = enabled ] || echo 1 | $sudo tee "$entry" >/dev/null
done
