#!/usr/bin/env bash
# The runners against the same chain as a dash script and against the floor,
# a C program that only starts the tools (floor.c). Not a test: it prints
# figures, and never fails on them.
#   bench/run.sh BUILD_DIR     BUILD_DIR holds argrun/argrun and sheetrun/sheetrun
# The wall times come from ROUNDS hyperfine runs (default 10) of RUNS runs of
# each command (default 100, after WARMUP runs, default 10): a busy machine
# changes speed over seconds, and each round sees all three at the same speed.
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
rounds=${ROUNDS:-10}
runs=${RUNS:-100}
warmup=${WARMUP:-10}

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
cd "$scratch/run"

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

# Wall time, the three side by side in each hyperfine run. hyperfine's own
# report of every round goes to bench-hyperfine.log in the build directory.
log=$build/bench-hyperfine.log
: >"$log"
for c in "${cases[@]}"; do
    prep=()
    [ -z "${prepare[$c]}" ] || prep=(--prepare "$(quoted "${prepare[$c]}")")
    for round in $(seq "$rounds"); do
        echo "== $c: wall time, round $round of $rounds" >&2
        hyperfine -N -i --warmup "$warmup" --runs "$runs" --output="$scratch/out" "${prep[@]}" \
            --export-csv "$scratch/$c.$round.csv" \
            -n runner "$(quoted "${runner[$c]}")" \
            -n script "$(quoted "${script[$c]}")" \
            -n floor "$(quoted "${floor[$c]}")" </dev/null >>"$log"
    done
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
    local kb max=0
    for _ in 1 2 3 4 5; do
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

# A wall-time ratio: in each round that of the medians, then the median of
# the rounds and their range.
ratio() { # case, program, reference program
    local round
    for round in $(seq "$rounds"); do
        awk -F, -v a="$2" -v b="$3" '
            $1 == a { ma = $4 }
            $1 == b { mb = $4 }
            END { printf "%.4f\n", ma / mb }' "$scratch/$1.$round.csv"
    done | sort -g | awk '
        { r[NR] = $1 }
        END {
            m = NR % 2 ? r[(NR + 1) / 2] : (r[NR / 2] + r[NR / 2 + 1]) / 2
            printf "%.2f (%.2f-%.2f)", m, r[1], r[NR]
        }'
}
quotient() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
verdict() { awk -v v="$1" -v t="$2" 'BEGIN { print (v + 0 <= t ? "met" : "missed") }'; }

echo
echo "Chain benchmark: $(hyperfine --version), $(valgrind --version)"
echo "runner: the program; script: dash running bench/<case>.sh; floor: bench/floor.c"
echo "wall: median of $rounds hyperfine rounds of $runs runs each (lowest-highest round);"
echo "instructions: callgrind, own process only; peak RSS: own process (bench/peakrss.c)"
echo
row='%-9s %-7s %-18s %-18s %12s %9s\n'
printf "$row" case program "wall / floor" "wall / script" instructions "peak RSS"
for c in "${cases[@]}"; do
    for prog in runner script floor; do
        printf "$row" "$c" "$prog" "$(ratio "$c" "$prog" floor)" "$(ratio "$c" "$prog" script)" \
            "${instr[$c.$prog]}" "${rss[$c.$prog]} KiB"
    done
done
echo
row='%-9s %-26s %-26s %s\n'
printf "$row" target "wall / floor <= 1.15" "instr / script <= 0.5" "peak RSS <= 1024 KiB"
for c in "${cases[@]}"; do
    wall=$(ratio "$c" runner floor)
    ins=$(quotient "${instr[$c.runner]}" "${instr[$c.script]}")
    printf "$row" "$c" "${wall%% *} $(verdict "${wall%% *}" 1.15)" "$ins $(verdict "$ins" 0.5)" \
        "${rss[$c.runner]} KiB $(verdict "${rss[$c.runner]}" 1024)"
done
