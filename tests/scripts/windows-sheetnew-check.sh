#!/usr/bin/env bash
# sheetnew.exe under Wine where the Windows tests cannot reach: at links of
# the Unix side, which Wine shows to programs as the files they lead to, in
# folders named beyond ASCII with no locale set, and on a full disk (a small
# tmpfs, where the system lets root mount one). Each case checks standard
# error byte for byte and the folder's entries after.
#   tests/scripts/windows-sheetnew-check.sh SHEETNEW_EXE EMULATOR...
set -euo pipefail
sheetnew=${1:?usage: tests/scripts/windows-sheetnew-check.sh SHEETNEW_EXE EMULATOR...}
shift
emulator=("$@")

# shellcheck source=tests/scripts/pass-fail.sh
. "$(dirname "$0")/pass-fail.sh"

scratch=$(mktemp -d)
mounted=""
cleanup() {
    [ -z "$mounted" ] || umount "$mounted"
    rm -rf "$scratch"
}
trap cleanup EXIT

# Each entry of a folder: its kind, inode, size and what it holds or leads to.
entries() { # DIR
    local name
    for name in "$1"/* "$1"/.[!.]*; do
        [ -e "$name" ] || [ -L "$name" ] || continue
        stat -c '%n %F %i %s' "$name"
        if [ -L "$name" ]; then
            readlink "$name"
        elif [ -f "$name" ]; then
            od -An -c "$name"
        fi
    done
}

case_in() { # WHAT DIR EXPECTED_ERR [OTHER_DIR]
    local what=$1 dir=$2 expected=$3 other=${4:-} before others
    before=$(entries "$dir")
    [ -z "$other" ] || others=$(entries "$other")
    (cd "$dir" && "${emulator[@]}" "$sheetnew" >"$scratch/out" 2>"$scratch/err") || true
    same_or_fail "$what: standard error" "$(printf '%s' "$expected" | od -An -c)" \
        "$(od -An -c "$scratch/err")"
    same_or_fail "$what: nothing on standard output" "" "$(cat "$scratch/out")"
    same_or_fail "$what: the folder as it was" "$before" "$(entries "$dir")"
    [ -z "$other" ] || same_or_fail "$what: $other as it was" "$others" "$(entries "$other")"
}

mkdir "$scratch/elsewhere"
printf 'TR\r\nmine.txt\r\n' >"$scratch/elsewhere/mine.txt"

mkdir "$scratch/to-a-file"
ln -s "$scratch/elsewhere/mine.txt" "$scratch/to-a-file/odrform.txt"
case_in "a link to a file elsewhere" "$scratch/to-a-file" \
    $'sheetnew: odrform.txt: is a symbolic link\r\n' "$scratch/elsewhere"

# A link to a file that may not be written is still a link.
printf 'EZ\r\nkept.txt\r\n' >"$scratch/elsewhere/read-only.txt"
chmod 444 "$scratch/elsewhere/read-only.txt"
mkdir "$scratch/to-a-read-only-file"
ln -s "$scratch/elsewhere/read-only.txt" "$scratch/to-a-read-only-file/odrform.txt"
case_in "a link to a read-only file" "$scratch/to-a-read-only-file" \
    $'sheetnew: odrform.txt: is a symbolic link\r\n' "$scratch/elsewhere"

# Another name of a file elsewhere, or of one beside it: a form written in
# place would write that file.
echo keep >"$scratch/elsewhere/other.txt"
mkdir "$scratch/hard-link" "$scratch/hard-link-here"
ln "$scratch/elsewhere/other.txt" "$scratch/hard-link/odrform.txt"
case_in "a hard link to a file elsewhere" "$scratch/hard-link" \
    $'sheetnew: odrform.txt: has other links\r\n' "$scratch/elsewhere"
echo keep >"$scratch/hard-link-here/other.txt"
ln "$scratch/hard-link-here/other.txt" "$scratch/hard-link-here/odrform.txt"
case_in "a hard link beside it" "$scratch/hard-link-here" \
    $'sheetnew: odrform.txt: has other links\r\n'

# Wine shows a link that leads nowhere as no file at all.
mkdir "$scratch/dangling"
ln -s "$scratch/elsewhere/gone.txt" "$scratch/dangling/odrform.txt"
case_in "a dangling link" "$scratch/dangling" \
    $'sheetnew: odrform.txt: No such file or directory\r\n' "$scratch/elsewhere"

mkdir "$scratch/to-null"
ln -s /dev/null "$scratch/to-null/odrform.txt"
case_in "a link to /dev/null" "$scratch/to-null" $'sheetnew: odrform.txt: not a regular file\r\n'

# With no locale at all, as on a minimal system, Wine maps names and
# arguments as best it can, as the README says: sheetnew still writes its
# form in a folder café; a folder 日本 Wine cannot open, and it starts the
# program in the Windows folder instead; an argument café reaches cmd.exe as
# cafC). The locale is unset last, after the emulator's own assignments.
no_locale=("${emulator[@]:0:${#emulator[@]}-1}" env -u LC_ALL -u LANG -u LC_CTYPE
    "${emulator[@]: -1}")
mkdir "$scratch/plain" "$scratch/café" "$scratch/日本"
(cd "$scratch/plain" && "${emulator[@]}" "$sheetnew" >/dev/null 2>&1) || true
(cd "$scratch/café" && "${no_locale[@]}" "$sheetnew" >"$scratch/out" 2>"$scratch/err") || true
if [ ! -s "$scratch/err" ] && cmp -s "$scratch/plain/odrform.txt" "$scratch/café/odrform.txt"; then
    pass "no locale: the blank form written in a folder café"
else
    fail "no locale: in a folder café: $(cat "$scratch/err")"
fi
(cd "$scratch/日本" && "${no_locale[@]}" cmd /c cd >"$scratch/out" 2>"$scratch/err") || true
same_or_fail "no locale: a folder 日本 is not opened, the program starts in the Windows folder" \
    $'C:\\windows\r' "$(cat "$scratch/out")"
if grep -q '^wine: could not open working directory .*, starting in the Windows directory\.' "$scratch/err"; then
    pass "no locale: Wine says so"
else
    fail "no locale: Wine says no word of the folder: $(cat "$scratch/err")"
fi
same_or_fail "no locale: nothing written in the folder 日本" "" "$(ls -A "$scratch/日本")"
same_or_fail "no locale: an argument café reaches cmd.exe as cafC)" $'cafC)\r' \
    "$(cd "$scratch/plain" && "${no_locale[@]}" cmd /c echo café 2>&1)"

mkdir "$scratch/disk"
if mount -t tmpfs -o size=64k formchain "$scratch/disk" 2>"$scratch/mount.err"; then
    mounted=$scratch/disk
    mkdir "$scratch/disk/none" "$scratch/disk/empty"
    : >"$scratch/disk/empty/odrform.txt"
    cat /dev/zero >"$scratch/disk/filler" 2>/dev/null || true
    case_in "no form on a full disk" "$scratch/disk/none" \
        $'sheetnew: odrform.txt: No space left on device\r\n'
    case_in "an empty form on a full disk" "$scratch/disk/empty" \
        $'sheetnew: odrform.txt: No space left on device\r\n'
else
    printf 'skipped: the full disk, as a tmpfs cannot be mounted here: %s\n' \
        "$(cat "$scratch/mount.err")"
fi

[ "$failures" = 0 ]
