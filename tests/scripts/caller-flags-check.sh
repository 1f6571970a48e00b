#!/usr/bin/env bash
# A caller's CPPFLAGS, CXXFLAGS and LDFLAGS, as dpkg-buildflags gives them
# with every hardening feature on, are added to the project's own flags, not
# put in their place: a tree configured with them, in a scratch folder,
# compiles each source of the programs with every word of the caller's
# CPPFLAGS and CXXFLAGS, links each program with every word of LDFLAGS, and
# its programs are still hardened as tests/scripts/hardening-check.sh wants.
#   tests/scripts/caller-flags-check.sh SOURCE_DIR
set -euo pipefail
source_dir=$(cd "${1:?usage: tests/scripts/caller-flags-check.sh SOURCE_DIR}" && pwd)
jobs=$(nproc 2>/dev/null || echo 2)
here=$(cd "$(dirname "$0")" && pwd)

# shellcheck source=tests/scripts/pass-fail.sh
. "$here/pass-fail.sh"

if ! command -v dpkg-buildflags >/dev/null; then
    echo "skipped: the caller's flags (no dpkg-buildflags here)"
    exit 0
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"

# A word of each that the project never says itself, so that it can only have
# come from the caller.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CPPFLAGS="$(dpkg-buildflags --get CPPFLAGS) -DFORMCHAIN_FROM_CALLERS_CPPFLAGS"
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) -fno-plt"
LDFLAGS="$(dpkg-buildflags --get LDFLAGS) -Wl,--build-id=sha1"
export CPPFLAGS CXXFLAGS LDFLAGS
build=$scratch/build
{ cmake -S "$source_dir" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFORMCHAIN_WERROR=ON \
    -DBUILD_TESTING=OFF && cmake --build "$build" -j "$jobs" --target sheetnew sheetrun argrun; } \
    >"$scratch/build.log" 2>&1 || {
    cat "$scratch/build.log" >&2
    fail "a tree configured with the caller's flags does not build"
    exit 1
}

# WHAT WORDS LINE...: every word of WORDS is a word of each LINE.
holds_all() {
    local what=$1 wanted=$2 line word missing=()
    shift 2
    for line in "$@"; do
        for word in $wanted; do
            [[ " $line " == *" $word "* ]] || missing+=("$word")
        done
    done
    if [ "${#missing[@]}" = 0 ]; then
        pass "$what"
    else
        fail "$what; left out: $(printf '%s\n' "${missing[@]}" | LC_ALL=C sort -u | tr '\n' ' ')"
    fi
}

for p in sheetnew sheetrun argrun; do
    mapfile -t compiles < <(ninja -C "$build" -t commands "$p/$p" | grep -- ' -c ')
    link=$(ninja -C "$build" -t commands "$p/$p" | tail -n1)
    if [ "${#compiles[@]}" = 0 ]; then
        fail "$p: no compile command"
        continue
    fi
    holds_all "$p: each of its ${#compiles[@]} compile commands holds the caller's CPPFLAGS and CXXFLAGS" \
        "$CPPFLAGS $CXXFLAGS" "${compiles[@]}"
    holds_all "$p: its link command holds the caller's LDFLAGS" "$LDFLAGS" "$link"
done

if "$here/hardening-check.sh" "$build" >"$scratch/hardening" 2>&1; then
    pass "with the caller's flags, the programs are hardened as without"
else
    cat "$scratch/hardening" >&2
    fail "with the caller's flags, the programs are not hardened: the FAIL lines above"
fi

if [ "$failures" != 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "the caller's flags: all checks passed"
