#!/usr/bin/env bash
# Builds the project and runs its tests, stage by stage; each stage has a build
# tree of its own.
#   tests/run-all.sh                  every stage, in this order
#   tests/run-all.sh linux windows    the stages named
# Stages: linux install sanitizers fuzz valgrind windows user cpus.
# Each stage named runs, whatever one before it did; the end says which
# passed and which failed, with their times, and the status is 1 if any
# failed.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)

all_stages=(linux install sanitizers fuzz valgrind windows user cpus)
for name in "$@"; do
    [[ " ${all_stages[*]} " == *" $name "* ]] ||
        { echo "run-all.sh: no stage $name (stages: ${all_stages[*]})" >&2; exit 2; }
done
[ $# -gt 0 ] || set -- "${all_stages[@]}"

stage() { printf '\n=== %s ===\n' "$1"; }

# COMMAND...: runs it, its output shown as it comes; fails when that holds a
# line a newcomer would take for a fault and that is none
# (tests/scripts/noise-patterns: a missing package nothing needs, a linker's
# or Wine's warning about what the tests never use).
quiet() {
    local log
    log=$(mktemp)
    "$@" 2>&1 | tee "$log"
    if grep -E -f tests/scripts/noise-patterns "$log" >&2; then
        rm -f "$log"
        echo "run-all.sh: the lines above are noise: $*" >&2
        return 1
    fi
    rm -f "$log"
}

# The tests set the locale they need themselves. The Linux suite runs in the
# caller's locale and again, under the sanitizers, with none, as a fresh login
# on a minimal system has; so does the Windows stage, where Wine takes the
# code page of file names and the console from the locale.
without_locale() { # COMMAND...
    local unset=() name
    for name in $(compgen -e); do
        case $name in LANG | LANGUAGE | LC_*) unset+=(-u "$name") ;; esac
    done
    env "${unset[@]}" "$@"
}

stage_linux() {
    stage "Linux build and tests"
    quiet cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFORMCHAIN_WERROR=ON
    quiet cmake --build build -j "$jobs"
    ctest --test-dir build --output-on-failure -j "$jobs"
}

stage_install() {
    stage "Install and package"
    # From the Linux tree, tests on: neither they nor GoogleTest may install a thing.
    quiet cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFORMCHAIN_WERROR=ON
    quiet cmake --build build -j "$jobs"
    tests/scripts/install-check.sh build
    # A caller's build flags are added to the project's, not put in their place.
    tests/scripts/caller-flags-check.sh .
    # Two more clean builds, of the commit and any change to its files: the
    # same .deb and Windows zip from both.
    tests/scripts/reproducible-check.sh .
}

stage_sanitizers() {
    stage "Sanitizers: the whole suite under ASan and UBSan"
    # A finding ends a program with status 86: the programs' own status is 1.
    # Debug builds in a third of the time and gives the sharper reports.
    quiet cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DFORMCHAIN_WERROR=ON \
        -DFORMCHAIN_SANITIZE=ON
    quiet cmake --build build-asan -j "$jobs"
    ASAN_OPTIONS=exitcode=86:detect_leaks=1 UBSAN_OPTIONS=exitcode=86:print_stacktrace=1 \
        without_locale ctest --test-dir build-asan --output-on-failure -j "$jobs"
}

stage_fuzz() {
    stage "Fuzzing: a bounded run of each harness"
    quiet cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFORMCHAIN_WERROR=ON \
        -DCMAKE_CXX_COMPILER=clang++ -DFORMCHAIN_FUZZ=ON -DBUILD_TESTING=OFF
    quiet cmake --build build-fuzz -j "$jobs" --target form_fuzz cmdtail_fuzz
    tests/fuzz/run.sh build-fuzz
}

stage_valgrind() {
    stage "valgrind: the three programs on their main paths"
    quiet cmake -S . -B build-valgrind -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFORMCHAIN_WERROR=ON \
        -DFORMCHAIN_STATIC=OFF
    quiet cmake --build build-valgrind -j "$jobs" --target sheetnew sheetrun argrun recorder cleanup ref \
        ez tr
    tests/scripts/valgrind.sh build-valgrind
}

stage_windows() {
    stage "Windows: cross-built with mingw-w64, tested under Wine"
    quiet cmake -S . -B build-windows -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFORMCHAIN_WERROR=ON \
        -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
    # The build sets up the tree's own Wine prefix once, before any test starts Wine.
    quiet without_locale cmake --build build-windows -j "$jobs"
    # The tests share one Wine server, which ctest starts and the last test ends.
    without_locale ctest --test-dir build-windows --output-on-failure -j "$jobs"
}

stage_user() {
    stage "As an ordinary user: the Linux and Windows suites run by nobody"
    # Root's runs cannot see what permission bits stop, nor a file of root's
    # that a test leaves behind. An ordinary user's run-all.sh is that run
    # already.
    if [ "$(id -u)" != 0 ]; then
        echo "skipped: run-all.sh runs as an ordinary user already, in the linux and windows stages"
        return 77
    fi
    if ! command -v setpriv >/dev/null || ! id nobody >/dev/null 2>&1; then
        echo "skipped: no setpriv or no user nobody here"
        return 77
    fi
    # A clone of what is checked out, changes not yet committed included,
    # owned by nobody, with a home of its own that the run must leave empty;
    # its folder's name holds a space and a letter beyond ASCII, which no
    # test may trip on.
    local top tree commit status=0 left
    top=$(mktemp -d)
    # The stage runs in a shell of its own: gone with it, whatever ends it
    # (the name is put in now, as the local is gone by then).
    trap "rm -rf $(printf %q "$top")" EXIT
    tree="$top/the tree, façade"
    chmod 755 "$top"
    git update-index -q --refresh || true
    commit=$(git stash create)
    [ -n "$commit" ] || commit=$(git rev-parse HEAD)
    git clone -q --no-hardlinks --no-checkout . "$tree"
    git -C "$tree" -c advice.detachedHead=false checkout -q "$commit"
    mkdir "$top/home"
    chown -R nobody "$tree" "$top/home"
    (cd "$tree" &&
        setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups \
            env -u XDG_RUNTIME_DIR HOME="$top/home" XDG_CONFIG_HOME="$top/home/.config" \
            XDG_CACHE_HOME="$top/home/.cache" XDG_DATA_HOME="$top/home/.local/share" \
            XDG_STATE_HOME="$top/home/.local/state" \
            tests/run-all.sh linux windows) || status=$?
    left=$(cd "$top/home" && find . -mindepth 1 | LC_ALL=C sort)
    if [ -n "$left" ]; then
        echo "run-all.sh: the run as nobody wrote into its home:" >&2
        printf '%s\n' "$left" >&2
        status=1
    fi
    return "$status"
}

stage_cpus() {
    stage "Other CPUs: i686 natively, aarch64 and s390x under qemu-user"
    # 32-bit, unsigned char, big-endian: built with Debian's cross compilers,
    # linked statically (and checked hardened after the tests), the tests'
    # own children run through binfmt_misc,
    # which this stage alone sets up, for the whole machine, while its trees
    # are tested; what it registered is unregistered after.
    export -f cpu_trees quiet
    export jobs
    tests/scripts/qemu-binfmt.sh aarch64 s390x -- bash -euo pipefail -c cpu_trees
}
cpu_trees() {
    local cpu
    for cpu in i686 aarch64 s390x; do
        quiet cmake -S . -B "build-$cpu" -G Ninja -DCMAKE_BUILD_TYPE=Release -DFORMCHAIN_WERROR=ON \
            -DCMAKE_TOOLCHAIN_FILE="cmake/linux-$cpu.cmake"
        quiet cmake --build "build-$cpu" -j "$jobs"
        ctest --test-dir "build-$cpu" --output-on-failure -j "$jobs"
        tests/scripts/hardening-check.sh "build-$cpu"
    done
}

# Each stage in a shell of its own, so that one that fails ends only itself.
# A stage that cannot be set up here ends with status 77, skipped.
results=() failed=0
for name in "$@"; do
    started=$SECONDS
    set +e
    (
        set -e
        "stage_$name"
    )
    status=$?
    set -e
    case $status in
    0) outcome=passed ;;
    77) outcome=skipped ;;
    *) outcome="FAILED (status $status)" failed=1 ;;
    esac
    results+=("$(printf '%-11s %5d s  %s' "$name" $((SECONDS - started)) "$outcome")")
done
stage "Each stage: its time and result"
printf '%s\n' "${results[@]}"
exit "$failed"
