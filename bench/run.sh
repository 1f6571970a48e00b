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

needs=(hyperfine)
# shellcheck source=bench/chain.sh
source "$(dirname "$0")/chain.sh"
rounds=${ROUNDS:-10}
runs=${RUNS:-100}
warmup=${WARMUP:-10}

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
printf "$row" target "wall / floor <= 1.05" "instr / script <= 0.3" "peak / floor's <= 1.10"
for c in "${cases[@]}"; do
    wall=$(ratio "$c" runner floor)
    ins=$(quotient "${instr[$c.runner]}" "${instr[$c.script]}")
    peak=$(quotient "${rss[$c.runner]}" "${rss[$c.floor]}")
    printf "$row" "$c" "${wall%% *} $(verdict "${wall%% *}" 1.05)" "$ins $(verdict "$ins" 0.3)" \
        "$peak $(verdict "$peak" 1.10)"
done
