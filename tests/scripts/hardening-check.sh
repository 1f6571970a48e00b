#!/usr/bin/env bash
# Checks that the programs a user gets are built hardened. It reads each
# program in PROGRAM_DIR (the unpacked package's usr/bin, or the zip's top
# folder; the tree's own programs without it), which must be the tree's own,
# stripped as packaging strips it, and the compile command of every source
# that the tree's Ninja graph links into it, so that no list of files here can
# go stale as sources move.
#   tests/scripts/hardening-check.sh BUILD_DIR [PROGRAM_DIR]
# Each program: ELF position-independent (PIE among its dynamic flags), a
# GNU_RELRO segment, BIND_NOW, a GNU_STACK that is not executable; PE
# DYNAMIC_BASE, HIGH_ENTROPY_VA and NX_COMPAT. Each of its sources:
# _GLIBCXX_ASSERTIONS, and on Linux compiled optimised, with
# -fstack-protector-strong (or -all) as the last word on the stack protector
# and _FORTIFY_SOURCE defined last at the highest level the compiler checks;
# there, too, some object of the program calls the protector's failure, and
# one a checked function of the C library (__*_chk).
set -euo pipefail
build=$(cd "${1:?usage: tests/scripts/hardening-check.sh BUILD_DIR [PROGRAM_DIR]}" && pwd)
shipped_dir=${2:-}

programs=(sheetnew sheetrun argrun)
# shellcheck source=tests/scripts/pass-fail.sh
. "$(dirname "$0")/pass-fail.sh"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

cache() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
nm=$(cache CMAKE_NM)
readelf=$(cache CMAKE_READELF)
objdump=$(cache CMAKE_OBJDUMP)
strip=$(cache CMAKE_STRIP)
sources=$(cache CMAKE_HOME_DIRECTORY)
ext=""
[ ! -e "$build/sheetnew/sheetnew.exe" ] || ext=.exe

# LINE: the words of a compile command, one a line, quotes taken as a shell
# takes them.
words() { xargs printf '%s\n' <<<"$1"; }

# The compiler is the one the tree's first program is compiled with.
cxx=$(words "$(ninja -C "$build" -t commands "sheetnew/sheetnew$ext" | grep -m1 -- ' -c ')" | head -n1)
[ -n "$cxx" ] || {
    echo "hardening-check.sh: no compile command in $build's Ninja graph" >&2
    exit 1
}

# What the compiler can give, asked of the compiler itself: level 3 of
# _FORTIFY_SOURCE where it sizes buffers at run time, and a static program
# that relocates itself.
level=2
if [ -z "$ext" ] &&
    echo 'unsigned long f(char *p) { return __builtin_dynamic_object_size(p, 0); }' |
    "$cxx" -x c++ -c -o "$scratch/probe.o" - 2>/dev/null; then
    level=3
fi
relr=1
if [ -z "$ext" ] && ! echo 'int main() { return 0; }' |
    "$cxx" -x c++ -Wl,--fatal-warnings,-z,pack-relative-relocs -o "$scratch/probe" - 2>/dev/null; then
    relr=0
fi
# The CPU's guard of indirect branches, where GCC has one for it.
branch_guard=""
if [ -z "$ext" ]; then
    case $("$readelf" -hW "$build/sheetnew/sheetnew" | sed -n 's/^ *Machine: *//p') in
    *X86-64* | *80386*) branch_guard=-fcf-protection ;;
    *AArch64*) branch_guard=-mbranch-protection=standard ;;
    esac
fi
static_pie=1
if [ -z "$ext" ] && ! echo 'int main() { return 0; }' |
    "$cxx" -x c++ -static-pie -o "$scratch/probe" - 2>"$scratch/static-pie.err"; then
    static_pie=0
fi

elf_program() { # NAME FILE
    local p=$1 file=$2 headers dynamic
    headers=$("$readelf" -lW "$file")
    dynamic=$("$readelf" -dW "$file")
    if [ "$(cache FORMCHAIN_STATIC)" = ON ] && grep -q ' INTERP ' <<<"$headers"; then
        fail "$p: linked dynamically, where the tree links the programs statically"
    fi
    if grep -q 'Flags:.* PIE' <<<"$dynamic"; then
        pass "$p: position-independent"
    elif [ "$static_pie" = 0 ] && ! grep -q ' INTERP ' <<<"$headers"; then
        echo "skipped: $p is static at a fixed address, as this toolchain links no static-pie:" \
            "$(head -n1 "$scratch/static-pie.err")"
    else
        fail "$p: not position-independent"
    fi
    if ! grep -q 'Flags:.* PIE' <<<"$dynamic"; then
        :
    elif [ "$relr" = 0 ]; then
        echo "skipped: packed relocations in $p, which this toolchain's linker does not make"
    elif grep -q '(RELR)' <<<"$dynamic"; then
        pass "$p: its relocations packed"
    else
        fail "$p: position-independent, its relocations not packed (-z pack-relative-relocs)"
    fi
    if grep -q '^ *GNU_RELRO ' <<<"$headers"; then
        pass "$p: GNU_RELRO"
    else
        fail "$p: no GNU_RELRO segment"
    fi
    if grep -qE '\(FLAGS\) .*BIND_NOW|\(FLAGS_1\) .*Flags:.* NOW' <<<"$dynamic"; then
        pass "$p: BIND_NOW"
    elif [ "$static_pie" = 0 ] && grep -q 'no dynamic section' <<<"$dynamic"; then
        echo "skipped: BIND_NOW in $p, which has no dynamic section to mark"
    else
        fail "$p: no BIND_NOW"
    fi
    if awk '$1 == "GNU_STACK" { found = 1; if ($7 ~ /E/) runs = 1 } END { exit !found || runs }' \
        <<<"$headers"; then
        pass "$p: stack not executable"
    else
        fail "$p: the stack is executable, or no GNU_STACK says it is not"
    fi
}

pe_program() { # NAME FILE
    local p=$1 file=$2 headers flag
    headers=$("$objdump" -p "$file")
    for flag in DYNAMIC_BASE HIGH_ENTROPY_VA NX_COMPAT; do
        if grep -qw "$flag" <<<"$headers"; then
            pass "$p: $flag"
        else
            fail "$p: no $flag"
        fi
    done
}

# Packaging strips the programs under the one date of the package, which a
# PE header holds: the caller's SOURCE_DATE_EPOCH, or else the tree's.
epoch=${SOURCE_DATE_EPOCH:-$(sed -n 's/^set(CPACK_FORMCHAIN_SOURCE_DATE_EPOCH "\(.*\)")$/\1/p' \
    "$build/CPackConfig.cmake")}

for p in "${programs[@]}"; do
    built=$build/$p/$p$ext
    program=$built
    if [ -n "$shipped_dir" ]; then
        program=$shipped_dir/$p$ext
        SOURCE_DATE_EPOCH=$epoch "$strip" -o "$scratch/$p$ext" "$built"
        if cmp -s "$scratch/$p$ext" "$program"; then
            pass "$p: the packaged program is the tree's, stripped"
        else
            fail "$p: the packaged program is not the tree's $p/$p$ext, stripped"
        fi
    fi
    if [ -n "$ext" ]; then pe_program "$p" "$program"; else elf_program "$p" "$program"; fi

    # Every object linked into the program, with the command that compiled it.
    unguarded=() unfortified=() unasserted=() unprobed=() objects=()
    while IFS= read -r line; do
        mapfile -t w < <(words "$line")
        source="" object="" protector="" fortify="" optimise="" assertions="" clash="" branch=""
        for ((i = 0; i < ${#w[@]}; i++)); do
            case ${w[i]} in
            -c) source=${w[i + 1]:-} ;;
            -o) object=${w[i + 1]:-} ;;
            -fstack-protector* | -fno-stack-protector) protector=${w[i]} ;;
            -D_FORTIFY_SOURCE=* | -U_FORTIFY_SOURCE) fortify=${w[i]} ;;
            -O*) optimise=${w[i]} ;;
            -D_GLIBCXX_ASSERTIONS | -D_GLIBCXX_ASSERTIONS=* | -U_GLIBCXX_ASSERTIONS) assertions=${w[i]} ;;
            -fstack-clash-protection | -fno-stack-clash-protection) clash=${w[i]} ;;
            -fcf-protection* | -fno-cf-protection | -mbranch-protection=*) branch=${w[i]} ;;
            esac
        done
        [[ "$source" =~ \.(cpp|cc|c)$ ]] || continue
        objects+=("$object")
        source=${source#"$sources"/}
        [[ "$protector" =~ ^-fstack-protector-(strong|all)$ ]] || unguarded+=("$source")
        [ "$fortify" = "-D_FORTIFY_SOURCE=$level" ] && [ -n "$optimise" ] && [ "$optimise" != -O0 ] ||
            unfortified+=("$source")
        [[ "$assertions" =~ ^-D_GLIBCXX_ASSERTIONS(=1)?$ ]] || unasserted+=("$source")
        [ "$clash" = -fstack-clash-protection ] && [ "$branch" = "$branch_guard" ] ||
            unprobed+=("$source")
    done < <(ninja -C "$build" -t commands "$p/$p$ext" | grep -- ' -c ')
    if [ "${#objects[@]}" = 0 ]; then
        fail "$p: no compile command in the tree's Ninja graph"
        continue
    fi
    if [ "${#unasserted[@]}" = 0 ]; then
        pass "$p: the C++ library's assertions over each of its ${#objects[@]} sources"
    else
        fail "$p: sources compiled without _GLIBCXX_ASSERTIONS: ${unasserted[*]}"
    fi
    if [ -n "$ext" ]; then
        # GCC's libssp, which alone gives mingw-w64 the protector and the
        # checked calls, loads ADVAPI32.dll at every start (HACKING.md).
        echo "skipped: the stack protector and fortified calls in $p, left out on Windows"
        continue
    fi
    if [ "${#unguarded[@]}" = 0 ]; then
        pass "$p: the stack protector over each of its ${#objects[@]} sources"
    else
        fail "$p: sources compiled without -fstack-protector-strong: ${unguarded[*]}"
    fi
    if [ "${#unfortified[@]}" = 0 ]; then
        pass "$p: _FORTIFY_SOURCE=$level, optimised, over each of its ${#objects[@]} sources"
    else
        fail "$p: sources compiled without _FORTIFY_SOURCE=$level or optimisation: ${unfortified[*]}"
    fi
    if [ "${#unprobed[@]}" = 0 ]; then
        pass "$p: -fstack-clash-protection${branch_guard:+ and $branch_guard} over each of its ${#objects[@]} sources"
    else
        fail "$p: sources compiled without -fstack-clash-protection${branch_guard:+ or $branch_guard}: ${unprobed[*]}"
    fi
    mapfile -t calls < <(cd "$build" && "$nm" -u "${objects[@]}" |
        grep -oE '\b_*__[a-z0-9_]+_chk(_[a-z]+)*\b' | LC_ALL=C sort -u)
    checked=()
    for call in "${calls[@]}"; do
        [[ "$call" =~ ^_*__stack_chk_ ]] || checked+=("$call")
    done
    if [[ " ${calls[*]} " =~ \ _*__stack_chk_fail(_local)?\  ]]; then
        pass "$p: its code calls the stack protector's failure"
    else
        fail "$p: no object of its calls __stack_chk_fail"
    fi
    if [ "${#checked[@]}" != 0 ]; then
        pass "$p: fortified calls: ${checked[*]}"
    else
        fail "$p: no fortified call (__*_chk) in its objects"
    fi
done

if [ "$failures" != 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "hardening: all checks passed"
