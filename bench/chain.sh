# shellcheck shell=bash disable=SC2034,SC2154
# The chain the bench scripts measure, set up in a scratch directory: the
# stand-in tools first on PATH, the floor, the cases and the three commands of
# each, checked by a first run. Sourced by run.sh and order.sh with their
# BUILD_DIR argument, after setting `needs` to the tools they need besides
# valgrind, dash and a C compiler (CC, default cc); they use the arrays of
# the cases set here.

die() {
    echo "bench: $*" >&2
    exit 2
}

here=$(cd "$(dirname "$0")" && pwd)
[ $# -eq 1 ] || die "usage: bench/$(basename "$0") BUILD_DIR"
build=$(cd "$1" && pwd) || die "no build directory $1"
argrun=$build/argrun/argrun
sheetrun=$build/sheetrun/sheetrun
for exe in "$argrun" "$sheetrun"; do
    [ -x "$exe" ] || die "not built: $exe"
done
for tool in "${needs[@]}" valgrind dash "${CC:-cc}"; do
    command -v "$tool" >/dev/null || die "needs $tool"
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/bin" "$scratch/run"

# The helpers are linked statically where the toolchain can, so that the
# floor is the cheapest start a program can have.
build_c() {
    local src=$1 out=$2
    "${CC:-cc}" -O2 -std=c11 -D_GNU_SOURCE -static "$src" -o "$out" 2>/dev/null ||
        "${CC:-cc}" -O2 -std=c11 -D_GNU_SOURCE "$src" -o "$out"
}
build_c "$here/stub.c" "$scratch/bin/cleanup"
for tool in ref ez tr; do
    ln "$scratch/bin/cleanup" "$scratch/bin/$tool"
done
build_c "$here/floor.c" "$scratch/floor"
build_c "$here/peakrss.c" "$scratch/peakrss"

printf 'an apple a day\npear and apple\nplum\n' >"$scratch/run/data.txt"
printf '%s\n' '******************************' '**Amber Field Quiet Tally Desk' \
    '******************************' TR data.txt apple pear \
    '******************************' >"$scratch/form.txt"

# From here on the stand-ins hide the system's tr: this script never calls it.
export PATH="$scratch/bin:$PATH"
unset COMSPEC CHAIN_LOG
cd "$scratch/run" || die "no scratch directory"

# Each case: its name, the form-making step (or none), then the three
# commands, each one word list joined by tabs.
tab=$'\t'
join() {
    local IFS=$tab
    echo "$*"
}
cases=(argrun sheetrun)
declare -A prepare runner script floor
prepare[argrun]=""
runner[argrun]=$(join "$argrun" TR data.txt apple pear)
script[argrun]=$(join dash "$here/argrun.sh" TR data.txt apple pear)
floor[argrun]=$(join "$scratch/floor" cleanup 20 -- ref data.txt apple -- tr temp.txt apple pear)
prepare[sheetrun]=$(join cp "$scratch/form.txt" odrform.txt)
runner[sheetrun]=$(join "$sheetrun")
script[sheetrun]=$(join dash "$here/sheetrun.sh")
floor[sheetrun]=$(join "$scratch/floor" cleanup 30 -- ref data.txt apple -- tr temp.txt apple pear)

words() { # the words of one command, into the array `cmd`
    IFS=$tab read -r -a cmd <<<"$1"
}
prepare_for() {
    local -a step
    if [ -n "${prepare[$1]}" ]; then
        IFS=$tab read -r -a step <<<"${prepare[$1]}"
        "${step[@]}"
    fi
}

# A check run first: every program starts cleanup, ref and tr, and nothing
# lands on standard error; figures of a chain that did not run are worthless.
for c in "${cases[@]}"; do
    for prog in runner script floor; do
        declare -n line=$prog
        prepare_for "$c"
        words "${line[$c]}"
        rm -f "$scratch/calls" "$scratch/err"
        CHAIN_LOG=$scratch/calls "${cmd[@]}" </dev/null >"$scratch/out" 2>"$scratch/err" || true
        called=()
        [ ! -f "$scratch/calls" ] || mapfile -t called <"$scratch/calls"
        calls=${called[*]}
        if [ "$calls" != "cleanup ref tr" ] || [ -s "$scratch/err" ]; then
            cat "$scratch/out" "$scratch/err" >&2
            die "$c, $prog: the chain did not run as it should (tools started: $calls)"
        fi
        unset -n line
    done
done
