#!/usr/bin/env bash
# The runners against the same chain as a dash script and against the floor,
# a C program that only starts the tools (floor.c). Not a test: it prints
# figures, and never fails on them.
#   bench/run.sh BUILD_DIR     BUILD_DIR holds argrun/argrun and sheetrun/sheetrun
# RUNS (default 300) and WARMUP (default 30) set hyperfine's counts.
# Needs hyperfine, valgrind, dash and a C compiler (CC, default cc).
set -euo pipefail

die() {
    echo "bench: $*" >&2
    exit 2
}

here=$(cd "$(dirname "$0")" && pwd)
[ $# -eq 1 ] || die "usage: bench/run.sh BUILD_DIR"
build=$(cd "$1" && pwd) || die "no build directory $1"
argrun=$build/argrun/argrun
sheetrun=$build/sheetrun/sheetrun
for exe in "$argrun" "$sheetrun"; do
    [ -x "$exe" ] || die "not built: $exe"
done
for tool in hyperfine valgrind dash "${CC:-cc}"; do
    command -v "$tool" >/dev/null || die "needs $tool"
done
runs=${RUNS:-300}
warmup=${WARMUP:-30}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/bin" "$scratch/work"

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

printf 'an apple a day\npear and apple\nplum\n' >"$scratch/work/data.txt"
printf '%s\n' '******************************' '**Amber Field Quiet Tally Desk' \
    '******************************' TR data.txt apple pear \
    '******************************' >"$scratch/form.txt"

# From here on the stand-ins hide the system's tr: this script never calls it.
export PATH="$scratch/bin:$PATH"
unset COMSPEC CHAIN_LOG
cd "$scratch/work"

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
quoted() { # one command as a line for hyperfine --shell=none
    words "$1"
    printf '%q ' "${cmd[@]}"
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

# Wall time, the three side by side in one hyperfine run.
for c in "${cases[@]}"; do
    prep=()
    [ -z "${prepare[$c]}" ] || prep=(--prepare "$(quoted "${prepare[$c]}")")
    echo "== $c: wall time" >&2
    hyperfine -N -i --warmup "$warmup" --runs "$runs" --output="$scratch/out" "${prep[@]}" \
        --export-csv "$scratch/$c.csv" \
        -n runner "$(quoted "${runner[$c]}")" \
        -n script "$(quoted "${script[$c]}")" \
        -n floor "$(quoted "${floor[$c]}")" </dev/null >&2
done

# Instructions of the program's own process: callgrind without following
# children, so the tools (and dash's forked children) are not counted.
instructions() {
    local pid
    valgrind --tool=callgrind --callgrind-out-file="$scratch/cg.%p" "${cmd[@]}" \
        </dev/null >"$scratch/out" 2>"$scratch/vg" &
    pid=$!
    wait "$pid" || true
    awk '/^(summary|totals):/ { print $2; exit }' "$scratch/cg.$pid"
}

# Peak resident memory of the program's own process, the highest of five runs.
peak_kib() {
    local i kb max=0
    for i in 1 2 3 4 5; do
        prepare_for "$1"
        "$scratch/peakrss" "$scratch/rss" "${cmd[@]}" </dev/null >"$scratch/out" 2>&1 || true
        kb=$(cat "$scratch/rss")
        [ "$kb" -le "$max" ] || max=$kb
    done
    echo "$max"
}

declare -A instr rss
for c in "${cases[@]}"; do
    for prog in runner script floor; do
        declare -n line=$prog
        echo "== $c, $prog: instructions and peak memory" >&2
        prepare_for "$c"
        words "${line[$c]}"
        instr[$c.$prog]=$(instructions)
        rss[$c.$prog]=$(peak_kib "$c")
        unset -n line
    done
done

# Ratios of the means from one hyperfine run, with the error carried as
# hyperfine does for its own relative figures.
ratio() { # case, program, reference program
    awk -F, -v a="$2" -v b="$3" '
        $1 == a { ma = $2; sa = $3 }
        $1 == b { mb = $2; sb = $3 }
        END {
            r = ma / mb
            printf "%.3f ± %.3f", r, r * sqrt((sa / ma) ^ 2 + (sb / mb) ^ 2)
        }' "$scratch/$1.csv"
}
quotient() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
verdict() { awk -v v="$1" -v t="$2" 'BEGIN { print (v + 0 <= t ? "met" : "missed") }'; }

echo
echo "Chain benchmark: $(hyperfine --version), $(valgrind --version), $runs runs each"
echo "runner = the program, script = dash running bench/<case>.sh, floor = bench/floor.c"
echo
printf '%-9s %-7s %-17s %-17s %13s %11s\n' case program "wall / floor" "wall / script" \
    instructions "peak RSS"
for c in "${cases[@]}"; do
    for prog in runner script floor; do
        printf '%-9s %-7s %-17s %-17s %13s %7s KiB\n' "$c" "$prog" "$(ratio "$c" "$prog" floor)" \
            "$(ratio "$c" "$prog" script)" "${instr[$c.$prog]}" "${rss[$c.$prog]}"
    done
done
echo
printf '%-9s %-28s %-28s %-24s\n' case "wall / floor (target 1.15)" \
    "instr / script (target 0.5)" "peak RSS (target 1024 KiB)"
for c in "${cases[@]}"; do
    wall=$(ratio "$c" runner floor)
    ins=$(quotient "${instr[$c.runner]}" "${instr[$c.script]}")
    printf '%-9s %-28s %-28s %-24s\n' "$c" "$wall $(verdict "${wall%% *}" 1.15)" \
        "$ins $(verdict "$ins" 0.5)" "${rss[$c.runner]} KiB $(verdict "${rss[$c.runner]}" 1024)"
done
