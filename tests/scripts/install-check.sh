#!/usr/bin/env bash
# Checks what a user gets from an already built tree: `cmake --install` into a
# scratch DESTDIR holds the three programs, their manual pages and their
# documents (copyright, changelog, README) and nothing else, the installed
# programs run from there, the manual pages lint clean, their SYNOPSIS
# agrees with what the programs accept and argrun's banner with what it
# prints, and `cpack -G DEB` makes a package
# with the same files, lintian's override for the static programs, and
# correct control data, which lintian passes as it is; the packaged programs
# are hardened (tests/scripts/hardening-check.sh).
#   tests/scripts/install-check.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?usage: tests/scripts/install-check.sh BUILD_DIR}" && pwd)

programs=(sheetnew sheetrun argrun)
# shellcheck source=tests/scripts/pass-fail.sh
. "$(dirname "$0")/pass-fail.sh"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The programs never take the command interpreter from PATH when COMSPEC
# names one; an interpreter that does nothing lets a run go through without
# any outside tool.
noop=$(type -P true)

# The file list under a root, one path a line, directories left out; a manual
# page counts by its name without the .gz that compression adds.
files_under() { (cd "$1" && find . ! -type d | sed 's|^\./||; s|\.gz$||' | LC_ALL=C sort); }

expected_files() { # PREFIX
    for p in "${programs[@]}"; do echo "$1/bin/$p"; done
    for p in "${programs[@]}"; do echo "$1/share/man/man1/$p.1"; done
    for d in copyright changelog README.md; do echo "$1/share/doc/formchain/$d"; done
}

# --- The installed tree ------------------------------------------------------
dest="$scratch/dest"
prefix=/usr/local
DESTDIR="$dest" cmake --install "$build" --prefix "$prefix" >"$scratch/install.log"
same_or_fail "installed tree holds exactly the programs, manual pages and documents" \
    "$(expected_files "${prefix#/}" | LC_ALL=C sort)" "$(files_under "$dest")"
bin="$dest$prefix/bin"
man1="$dest$prefix/share/man/man1"

# The blank form, byte for byte: eight lines of 30 characters ending in CR LF.
blank_form() {
    local stars='******************************' blank='                              '
    printf '%s\r\n' "$stars" '**Amber Field Quiet Tally Desk' "$stars" \
        "EZ/TR                         " "$blank" "$blank" "$blank" "$stars"
}
run_in() { # DIR PROGRAM ARGS... : runs with stdout, stderr and status kept in DIR
    local dir=$1 status=0
    shift
    mkdir -p "$dir"
    (cd "$dir" && COMSPEC="$noop" "$@" >out 2>err </dev/null) || status=$?
    echo "$status" >"$dir/status"
}

run_in "$scratch/sheetnew" "$bin/sheetnew"
if cmp -s <(blank_form) "$scratch/sheetnew/odrform.txt" &&
    [ "$(stat -c %s "$scratch/sheetnew/odrform.txt")" = 256 ] &&
    [ "$(cat "$scratch/sheetnew/status")" = 1 ] &&
    [ ! -s "$scratch/sheetnew/out" ] && [ ! -s "$scratch/sheetnew/err" ]; then
    pass "installed sheetnew writes the 256-byte blank form, prints nothing, exit status 1"
else
    fail "installed sheetnew: status $(cat "$scratch/sheetnew/status"), form:"
    od -c "$scratch/sheetnew/odrform.txt" >&2 || true
fi

banner() {
    local row='**********************************'
    printf '%s\n' "$row" '** Order Form for Command Line. **' '** Please tune next sample. ******' \
        "$row" 'Usage : argrun EZ filename.txt keyword ' '' \
        'Usage : argrun TR filename.txt keyword1 kewword2 ' "$row" \
        '** Please write correctly.  ******' "$row"
}
run_in "$scratch/argrun" "$bin/argrun"
if cmp -s <(banner) "$scratch/argrun/out" && [ "$(cat "$scratch/argrun/status")" = 1 ] &&
    [ ! -s "$scratch/argrun/err" ] &&
    [ -z "$(find "$scratch/argrun" -mindepth 1 ! -name out ! -name err ! -name status)" ]; then
    pass "installed argrun without arguments prints its usage banner, exit status 1"
else
    fail "installed argrun without arguments: status $(cat "$scratch/argrun/status"), output:"
    diff <(banner) "$scratch/argrun/out" >&2 || true
fi

# --- The manual pages --------------------------------------------------------
pages="$scratch/man/man1"
mkdir -p "$pages"
for p in "${programs[@]}"; do
    if [ -f "$man1/$p.1.gz" ]; then gzip -dc "$man1/$p.1.gz" >"$pages/$p.1"; else cp "$man1/$p.1" "$pages/"; fi
done

# mandoc at its strictest. Whether another package's page is installed on this
# machine (a reference to more(1), say) is no fault of ours, so only that
# message is let through, and only for pages that are not ours.
lint_status=0
(cd "$pages" && mandoc -T lint -W all sheetnew.1 sheetrun.1 argrun.1) >"$scratch/lint" 2>/dev/null ||
    lint_status=$?
own_pages=$(IFS='|' && echo "${programs[*]}")
grep -v "STYLE: referenced manual not found: Xr " "$scratch/lint" >"$scratch/lint.left" || true
grep -E "STYLE: referenced manual not found: Xr ($own_pages) " "$scratch/lint" \
    >>"$scratch/lint.left" || true
if [ "$lint_status" -le 1 ] && [ ! -s "$scratch/lint.left" ]; then
    pass "mandoc -T lint: the manual pages are clean"
else
    fail "mandoc -T lint (status $lint_status):"
    cat "$scratch/lint.left" >&2
fi

groff_clean=1
for p in "${programs[@]}"; do
    LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$pages/$p.1" >/dev/null 2>"$scratch/groff.$p"
    if [ -s "$scratch/groff.$p" ]; then
        groff_clean=0
        fail "man --warnings on $p.1:"
        cat "$scratch/groff.$p" >&2
    fi
done
[ "$groff_clean" = 0 ] || pass "man --warnings: the manual pages are clean"

# The banner the page shows is the one argrun prints, the space that ends
# each Usage line too (written "\ " in the page, as a line may not end in a
# blank).
same_or_fail "argrun.1 shows the banner that argrun prints" \
    "$(cat -A "$scratch/argrun/out")" \
    "$(sed -n '/^\.Ss The usage banner$/,/^\.Ed$/p' "$pages/argrun.1" | sed -e '1,2d;$d' -e 's/\\ / /g' | cat -A)"

# Each SYNOPSIS form, one a line, as the page renders it.
synopsis() {
    mandoc -T ascii -O width=200 "$pages/$1.1" | sed "s/.\x08//g" |
        awk '/^[A-Z]/ { in_synopsis = ($0 == "SYNOPSIS"); next }
             in_synopsis && NF { $1 = $1; print }'
}

# sheetnew and sheetrun take no arguments but their two options, and do not
# use any other that is given, which they say.
for p in sheetnew sheetrun; do
    same_or_fail "$p.1 SYNOPSIS is the bare program name and its options" \
        "$(printf '%s\n' "$p" "$p --help | --version")" "$(synopsis "$p")"
done
run_in "$scratch/sheetnew-arg" "$bin/sheetnew" TR data.txt apple pear
if cmp -s <(blank_form) "$scratch/sheetnew-arg/odrform.txt" &&
    [ "$(cat "$scratch/sheetnew-arg/status")" = 1 ] &&
    [ "$(cat "$scratch/sheetnew-arg/err")" = "sheetnew: takes no arguments; 4 given, not used" ]; then
    pass "installed sheetnew does not use its arguments, and says so"
else
    fail "installed sheetnew with arguments did not write the blank form, or said otherwise"
fi
run_in "$scratch/sheetrun" "$bin/sheetrun"
run_in "$scratch/sheetrun-arg" "$bin/sheetrun" odrform.txt
if [ "$(cat "$scratch/sheetrun/out")" = "Before files sweeped." ] &&
    [ "$(cat "$scratch/sheetrun/status")" = 1 ] &&
    grep -q '^sheetrun: odrform.txt: ' "$scratch/sheetrun/err" &&
    cmp -s "$scratch/sheetrun/out" "$scratch/sheetrun-arg/out" &&
    cmp -s <(echo "sheetrun: takes no arguments; 1 given, not used"; cat "$scratch/sheetrun/err") \
        "$scratch/sheetrun-arg/err"; then
    pass "installed sheetrun without a form stops after the sweep, arguments or not"
else
    fail "installed sheetrun without a form:"
    cat "$scratch/sheetrun/out" "$scratch/sheetrun/err" >&2
fi

# argrun: the SYNOPSIS forms are the banner's usage forms (same operation,
# same number of arguments), and the program takes exactly those: each form
# runs the chain, and each form with its last argument left off gets the
# banner.
shape() { awk '{ printf "%s %s %d\n", $1, $2, NF - 1 }'; }
same_or_fail "argrun.1 SYNOPSIS has the usage banner's forms and --version" \
    "$(banner | sed -n 's/^Usage : //p' | shape; echo "argrun --version 1")" \
    "$(synopsis argrun | shape)"
run_in "$scratch/argrun-version" "$bin/argrun" --version
if [[ $(cat "$scratch/argrun-version/out") == "argrun (formchain) "[0-9]* ]] &&
    [ "$(cat "$scratch/argrun-version/status")" = 0 ]; then
    pass "argrun takes its SYNOPSIS form: argrun --version"
else
    fail "argrun --version: $(cat "$scratch/argrun-version/out")"
fi
n=0
while read -r -a form; do
    [ "${form[1]}" != --version ] || continue
    n=$((n + 1))
    run_in "$scratch/argrun-form$n" "$bin/argrun" "${form[@]:1}"
    if [ "$(cat "$scratch/argrun-form$n/out")" = $'Before files sweeped.\nProcess Finished.' ]; then
        pass "argrun takes its SYNOPSIS form: ${form[*]}"
    else
        fail "argrun does not take its SYNOPSIS form: ${form[*]}"
    fi
    short=("${form[@]:1}")
    unset 'short[-1]'
    run_in "$scratch/argrun-short$n" "$bin/argrun" "${short[@]}"
    if cmp -s <(banner) "$scratch/argrun-short$n/out"; then
        pass "argrun gives the banner for: argrun ${short[*]}"
    else
        fail "argrun does not give the banner for: argrun ${short[*]}"
    fi
done < <(synopsis argrun)
[ "$n" -gt 0 ] || fail "argrun.1 has no SYNOPSIS forms"

# --- The Debian package ------------------------------------------------------
rm -f "$build"/*.deb
(cd "$build" && LC_ALL=C.UTF-8 cpack -G DEB) >"$scratch/cpack.log" 2>&1 || {
    cat "$scratch/cpack.log" >&2
    fail "cpack -G DEB"
}
if grep -E -f "$(dirname "$0")/noise-patterns" "$scratch/cpack.log" >&2; then
    fail "cpack -G DEB says the lines above, which a user would take for a fault"
else
    pass "cpack -G DEB says nothing a user would take for a fault"
fi
shopt -s nullglob
debs=("$build"/*.deb)
shopt -u nullglob
if [ "${#debs[@]}" != 1 ]; then
    fail "cpack made ${#debs[@]} packages, not one"
    echo "$failures check(s) failed" >&2
    exit 1
fi
deb=${debs[0]}

listed=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); sub(/\.gz$/, "", $6); print $6 }' |
    LC_ALL=C sort)
same_or_fail "package holds exactly the programs, manual pages, documents and lintian override" \
    "$( (expected_files usr && echo usr/share/lintian/overrides/formchain) | LC_ALL=C sort)" "$listed"

field() { dpkg-deb -f "$deb" "$1"; }
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")
maintainer=$(sed -n 's/^FORMCHAIN_PACKAGE_MAINTAINER:[A-Z]*=//p' "$build/CMakeCache.txt")
same_or_fail "control: Package" formchain "$(field Package)"
same_or_fail "control: Version" "$version" "$(field Version)"
same_or_fail "control: Architecture" "$(dpkg --print-architecture)" "$(field Architecture)"
same_or_fail "control: Maintainer" "$maintainer" "$(field Maintainer)"
if [[ "$(field Maintainer)" =~ ^[^\<]+\ \<[^@\>]+@[^@\>]+\>$ ]]; then
    pass "control: Maintainer is a name and an address"
else
    fail "control: Maintainer is not 'Name <address>'"
fi
description=$(field Description)
if [ "$(head -n1 <<<"$description")" = "$(sed -n 's/^CMAKE_PROJECT_DESCRIPTION:[A-Z]*=//p' "$build/CMakeCache.txt")" ] &&
    [ "$(wc -l <<<"$description")" -gt 1 ]; then
    pass "control: Description has the summary and an extended text"
else
    fail "control: Description: $description"
fi

# Depends: one entry for each package that owns a shared library the programs
# are linked against, none for anything else; a static build has none at all.
root="$scratch/deb"
dpkg-deb -x "$deb" "$root"
needed_packages=$(
    for p in "${programs[@]}"; do
        exe="$root/usr/bin/$p"
        for soname in $(readelf -d "$exe" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
            path=$(ldd "$exe" | awk -v so="$soname" '$1 == so { print $3 }')
            owner=$(dpkg -S "$path" 2>/dev/null || dpkg -S "$(realpath "$path")" 2>/dev/null ||
                dpkg -S "/usr$path" 2>/dev/null) || {
                echo "no package owns $soname ($path)" >&2
                echo "?$soname"
                continue
            }
            echo "${owner%%:*}"
        done
    done | LC_ALL=C sort -u
)
depends=$(field Depends | tr ',' '\n' | awk 'NF { print $1 }' | LC_ALL=C sort -u)
same_or_fail "control: Depends names the packages of the linked libraries" \
    "$needed_packages" "$depends"

# Each packaged program is the tree's, hardened, every source of it too.
if "$(dirname "$0")/hardening-check.sh" "$build" "$root/usr/bin" >"$scratch/hardening" 2>&1; then
    cat "$scratch/hardening"
    pass "the packaged programs are hardened"
else
    cat "$scratch/hardening" >&2
    fail "the packaged programs are not hardened: the FAIL lines above"
fi

# The documents: the licence, in Debian's machine-readable format, with the
# terms of LICENSE; the project's changelog, its latest entry this version;
# the README.
docs="$root/usr/share/doc/formchain"
licence_terms() { sed -n '/^Permission is hereby granted/,$p' "$1"; }
dep5_licence_text() { # the text of the License field of Files: *
    awk '/^Files: \*$/ { files = 1 } files && /^License:/ { text = 1; next }
         text && /^ / { sub(/^ /, ""); print ($0 == "." ? "" : $0); next } text { exit }' "$1"
}
source_dir=$(sed -n 's/^CMAKE_HOME_DIRECTORY:[A-Z]*=//p' "$build/CMakeCache.txt")
if grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' \
    "$docs/copyright" && grep -qx 'Copyright: 2026 The formchain authors' "$docs/copyright" &&
    grep -qx 'License: Expat' "$docs/copyright" &&
    [ -n "$(licence_terms "$source_dir/LICENSE")" ] &&
    [ "$(dep5_licence_text "$docs/copyright")" = "$(licence_terms "$source_dir/LICENSE")" ]; then
    pass "copyright: machine-readable, the holders and terms of LICENSE"
else
    fail "copyright does not carry LICENSE in Debian's format:"
    cat "$docs/copyright" >&2
fi
gzip -dc "$docs/changelog.gz" >"$scratch/changelog" || :
gzip -dc "$docs/README.md.gz" >"$scratch/README.md" || :
if cmp -s "$scratch/changelog" "$source_dir/CHANGELOG" &&
    [ "$(dpkg-parsechangelog -l "$scratch/changelog" -S Version)" = "$version" ]; then
    pass "changelog.gz is CHANGELOG, its latest entry version $version"
else
    fail "changelog.gz: not CHANGELOG, or its latest entry is not version $version"
fi
if cmp -s "$scratch/README.md" "$source_dir/README.md"; then
    pass "README.md.gz is the README"
else
    fail "README.md.gz is not the README"
fi

# lintian as a user runs it on the package, nothing suppressed: the one tag
# let through is the one the package's own override states, for each program.
if lintian --fail-on error,warning "$deb" >"$scratch/lintian" 2>&1; then
    pass "lintian: no errors or warnings"
else
    fail "lintian:"
    cat "$scratch/lintian" >&2
fi
lintian --show-overrides "$deb" 2>/dev/null | sed -n 's/^O: //p' >"$scratch/overridden" || true
same_or_fail "lintian overrides shared-library-lacks-prerequisites for the static-pie programs, and nothing else" \
    "$(for p in "${programs[@]}"; do echo "formchain: shared-library-lacks-prerequisites [usr/bin/$p]"; done |
        LC_ALL=C sort)" \
    "$(LC_ALL=C sort "$scratch/overridden")"

# The package installed with dpkg and removed again, as the README says
# (`dpkg -i`, `dpkg -r formchain`), into a system of its own: an empty dpkg
# database under a folder of this check's, which the machine's dpkg never
# sees. Everything the package holds is installed; nothing of it is left.
system="$scratch/system"
mkdir -p "$system/var/lib/dpkg/info" "$system/var/lib/dpkg/updates"
: >"$system/var/lib/dpkg/status"
# dpkg looks for ldconfig and start-stop-daemon on PATH, which for an
# ordinary user holds no sbin.
package_dpkg() {
    PATH="$PATH:/usr/sbin:/sbin" dpkg --root="$system" --log=/dev/null --force-not-root "$@" \
        >>"$scratch/dpkg.log" 2>&1
}
package_files() { (cd "$system" && find usr ! -type d 2>/dev/null | sed 's|\.gz$||' | LC_ALL=C sort); }
if package_dpkg -i "$deb" && [ "$(package_files)" = "$listed" ]; then
    pass "dpkg -i installs every file of the package"
else
    fail "dpkg -i of the package:"
    cat "$scratch/dpkg.log" >&2
fi
if package_dpkg -r formchain && [ -z "$(package_files)" ] &&
    ! grep -qx 'Package: formchain' "$system/var/lib/dpkg/status"; then
    pass "dpkg -r formchain removes it all"
else
    fail "after dpkg -r formchain, left: $(package_files | tr '\n' ' ')"
    cat "$scratch/dpkg.log" >&2
fi

# --- Install as root and as a user, and uninstall ------------------------------
# The README's order: `sudo cmake --install` into /usr/local, then a user's own
# install into a prefix of theirs from the same tree, which the list of what
# root installed must not stop; `cmake -P BUILD/uninstall.cmake` undoes the
# latest install. The user is nobody, where root runs this, in a tree whose
# top folder nobody may write for the while, as a user's own tree is theirs;
# a tree below a folder closed to others (a clone in root's home) nobody
# cannot reach, and there the user's install is root's own.
files_left() { find "$1" ! -type d | LC_ALL=C sort; }
as_user=()
nobody=()
if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null && id nobody >/dev/null 2>&1; then
    nobody=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups)
    if ! "${nobody[@]}" test -r "$build/cmake_install.cmake"; then
        echo "note: nobody cannot reach $build: the user's own install is made by root"
        nobody=()
    fi
fi
if [ ${#nobody[@]} != 0 ]; then
    as_user=("${nobody[@]}")
    chmod 755 "$scratch"
    tree_mode=$(stat -c %a "$build")
    trap 'chmod "$tree_mode" "$build"; rm -rf "$scratch"' EXIT
    chmod o+w "$build"
fi
home="$scratch/home"
mkdir -p "$home"
[ ${#as_user[@]} = 0 ] || chown nobody "$home"
if "${as_user[@]}" cmake --install "$build" --prefix "$home/.local" >"$scratch/user-install.log" 2>&1 &&
    [ "$(files_under "$home/.local")" = "$(expected_files . | sed 's|^\./||' | LC_ALL=C sort)" ]; then
    pass "after an install by root, a user's own install from the same tree holds every file"
else
    fail "a user's install after root's:"
    cat "$scratch/user-install.log" >&2
fi
"${as_user[@]}" cmake -P "$build/uninstall.cmake" >"$scratch/user-uninstall.log" 2>&1 || true
if [ -z "$(files_left "$home/.local")" ] && [ ! -e "$home/.local/share/doc/formchain" ] &&
    [ ! -e "$build/install_manifest.txt" ]; then
    pass "uninstall removes the user's install, its own folder and the list"
else
    fail "after the user's uninstall, left: $(files_left "$home/.local" | tr '\n' ' ')"
    cat "$scratch/user-uninstall.log" >&2
fi
if [ ${#as_user[@]} != 0 ]; then
    chmod "$tree_mode" "$build"
    trap 'rm -rf "$scratch"' EXIT
fi
rm -rf "$dest"
DESTDIR="$dest" cmake --install "$build" --prefix "$prefix" >"$scratch/install.log"
DESTDIR="$dest" cmake -P "$build/uninstall.cmake" >"$scratch/uninstall.log" 2>&1 || true
if [ -z "$(files_left "$dest")" ] && [ ! -e "$build/install_manifest.txt" ]; then
    pass "uninstall as root removes root's install"
else
    fail "after root's uninstall, left: $(files_left "$dest" | tr '\n' ' ')"
    cat "$scratch/uninstall.log" >&2
fi

if [ "$failures" != 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "install and package: all checks passed"
