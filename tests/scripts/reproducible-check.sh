#!/usr/bin/env bash
# Two clean builds of what is checked out in SOURCE_DIR, from checkouts
# made at other times in folders of other names and lengths, give the same
# Debian package and, where mingw-w64 is at hand, the same Windows zip, bit for
# bit; no file of either holds the folder it was built in, nor do the programs
# as built, debugging information and all. Where they differ, diffoscope
# says how, when it is installed. The zip's programs are hardened
# (tests/scripts/hardening-check.sh; install-check.sh checks the package's).
#   tests/scripts/reproducible-check.sh SOURCE_DIR
set -eEuo pipefail
# A step that fails ends the check, and says which it was.
trap 'echo "reproducible-check.sh: line $LINENO failed (status $?): $BASH_COMMAND" >&2' ERR
source_dir=$(cd "${1:?usage: tests/scripts/reproducible-check.sh SOURCE_DIR}" && pwd)
jobs=$(nproc 2>/dev/null || echo 2)

# shellcheck source=tests/scripts/pass-fail.sh
. "$(dirname "$0")/pass-fail.sh"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The commit checked out, with any change to its files not yet committed.
# The index's record of each file's times and owner is brought up to date
# first: after a copy or a chown every file would look changed, and
# `git stash create` ends with status 1 then, saying nothing.
git -C "$source_dir" update-index -q --refresh || true
commit=$(git -C "$source_dir" stash create) ||
    { echo "reproducible-check.sh: git stash create failed in $source_dir" >&2; exit 1; }
[ -n "$commit" ] || commit=$(git -C "$source_dir" rev-parse HEAD)
# The one date of a build is the caller's SOURCE_DATE_EPOCH, or else the
# commit's from git: the first build takes it from git, the second is given
# it, as the commit's date (nobody could not read the objects its clone
# shares with the repository here).
unset SOURCE_DATE_EPOCH
folders=("$scratch/one" "$scratch/the-second-checkout")
for dir in "${folders[@]}"; do
    git clone -q --shared --no-checkout "$source_dir" "$dir"
    git -C "$dir" -c advice.detachedHead=false checkout -q "$commit"
done
commit_date=$(git -C "${folders[1]}" log -1 --format=%ct)
# The second checkout as if made years before: every file's time then.
find "${folders[1]}" -exec touch -h -d '2001-02-03 04:05:06' {} +
# And, where root runs this, built by another user, whose files the package
# must not name.
second_builder=()
if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null && id nobody >/dev/null 2>&1; then
    chmod 755 "$scratch"
    chown -R nobody "${folders[1]}"
    second_builder=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups env HOME="${folders[1]}")
fi
second_builder+=(env SOURCE_DATE_EPOCH="$commit_date")

# BUILD_DIR KIND CMAKE_ARGS...: configures, builds and packages one tree,
# as the second builder in the second checkout.
build() {
    local build=$1 kind=$2 as=()
    shift 2
    [[ "$build" != "${folders[1]}"/* ]] || as=("${second_builder[@]}")
    { "${as[@]}" cmake -S "${build%/*}" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DBUILD_TESTING=OFF "$@" && "${as[@]}" cmake --build "$build" -j "$jobs" &&
        (cd "$build" && "${as[@]}" cpack -G "$kind"); } >"$build.log" 2>&1 || {
        cat "$build.log" >&2
        return 1
    }
}

# WHAT FILE_A FILE_B: the same bytes, or diffoscope's report of how not.
same_package() {
    if cmp -s "$2" "$3"; then
        pass "$1: two builds, one package, bit for bit"
    else
        fail "$1: the two builds differ:"
        if command -v diffoscope >/dev/null; then
            diffoscope --text - "$2" "$3" >&2 || true
        else
            cmp "$2" "$3" >&2 || true
        fi
    fi
}

# WHAT DIR FILE...: no file holds DIR, the folder it was built in.
no_build_folder() {
    local what=$1 dir=$2 holders
    shift 2
    holders=$(grep -l -a -F -e "${dir#/}" "$@" || true)
    if [ -z "$holders" ]; then
        pass "$what: no file holds the folder it was built in"
    else
        fail "$what: these files hold $dir:"
        sed 's/^/  /' <<<"$holders" >&2
    fi
}

# WHAT: the member names on standard input are in the order of their names,
# whatever order the files were made in or a folder lists them.
in_name_order() {
    if LC_ALL=C sort -c 2>/dev/null; then
        pass "$1: members in the order of their names"
    else
        fail "$1: members not in the order of their names"
    fi
}

programs=(sheetnew sheetrun argrun)
# FOLDER: every file the package holds, unpacked, and the programs as built.
deb_files() {
    local root=$1/unpacked
    mkdir -p "$root"
    dpkg-deb -R "$1"/build/formchain_*.deb "$root"
    find "$root" -type f -print0 | xargs -0 gzip -dfq 2>/dev/null || true
    find "$root" -type f
    for p in "${programs[@]}"; do echo "$1/build/$p/$p"; done
}

for dir in "${folders[@]}"; do
    build "$dir/build" DEB
done
same_package "Debian package" "${folders[0]}"/build/formchain_*.deb "${folders[1]}"/build/formchain_*.deb
dpkg-deb --fsys-tarfile "${folders[0]}"/build/formchain_*.deb | tar -t | in_name_order "Debian package"
for dir in "${folders[@]}"; do
    mapfile -t files < <(deb_files "$dir")
    no_build_folder "Debian package from ${dir##*/}" "$dir" "${files[@]}"
done

if command -v x86_64-w64-mingw32-g++-posix >/dev/null; then
    for dir in "${folders[@]}"; do
        build "$dir/build-windows" ZIP -DCMAKE_TOOLCHAIN_FILE="$dir/cmake/mingw-w64-x86_64.cmake"
    done
    same_package "Windows zip" "${folders[0]}"/build-windows/formchain-*-win64.zip \
        "${folders[1]}"/build-windows/formchain-*-win64.zip
    cmake -E tar tf "${folders[0]}"/build-windows/formchain-*-win64.zip | in_name_order "Windows zip"
    for dir in "${folders[@]}"; do
        root=$dir/unpacked-zip
        mkdir -p "$root"
        (cd "$root" && cmake -E tar xf "$dir"/build-windows/formchain-*-win64.zip)
        mapfile -t files < <(find "$root" -type f
            for p in "${programs[@]}"; do echo "$dir/build-windows/$p/$p.exe"; done)
        no_build_folder "Windows zip from ${dir##*/}" "$dir" "${files[@]}"
    done
    # The zip's programs are the first tree's, hardened, every source of them too.
    zip_top=("${folders[0]}"/unpacked-zip/formchain-*-win64)
    if "$(dirname "$0")/hardening-check.sh" "${folders[0]}/build-windows" "${zip_top[0]}" \
        >"$scratch/hardening" 2>&1; then
        cat "$scratch/hardening"
        pass "Windows zip: the programs are hardened"
    else
        cat "$scratch/hardening" >&2
        fail "Windows zip: the programs are not hardened: the FAIL lines above"
    fi
else
    echo "skipped: the Windows zip (no mingw-w64 here)"
fi

if [ "$failures" != 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "reproducible packages: all checks passed"
