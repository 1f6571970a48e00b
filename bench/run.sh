#!/usr/bin/env bash
# The runners against the same chain as a dash script and against the floor,
# a C program that only starts the tools (floor.c). Not a test: it prints
# figures, and never fails on them.
#   bench/run.sh BUILD_DIR     BUILD_DIR holds argrun/argrun and sheetrun/sheetrun
# The wall times come from ROUNDS rounds (default 10) of RUNS runs of each
# command (default 100, after WARMUP runs, default 10), the three in turn: a
# busy machine changes speed over seconds, and so each sees it alike.
# Needs valgrind, dash and a C compiler (CC, default cc).
set -euo pipefail

needs=()
# shellcheck source=bench/chain.sh
source "$(dirname "$0")/chain.sh"
rounds=${ROUNDS:-10}
runs=${RUNS:-100}
warmup=${WARMUP:-10}

# Wall time, the three in turn: each round of alternate.c runs the runner,
# the script and the floor one after the other, RUNS times over.
build_c "$here/alternate.c" "$scratch/alternate"
for c in "${cases[@]}"; do
    words "${prepare[$c]}"
    prep=("${cmd[@]}")
    for round in $(seq "$rounds"); do
        echo "== $c: wall time, round $round of $rounds" >&2
        run=()
        for prog in runner script floor; do
            declare -n line=$prog
            words "${line[$c]}"
            run+=(:: "${cmd[@]}")
            unset -n line
        done
        "$scratch/alternate" "$warmup" "$runs" "$scratch/out" :: "${prep[@]}" "${run[@]}" \
            >"$scratch/$c.$round.times"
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

# Peak resident memory of the program's own process, the highest of five
# runs; that run's mappings at exit are kept in maps.CASE.PROG.
peak_kib() { # case, program
    local kb max=0
    for _ in 1 2 3 4 5; do
        prepare_for "$1"
        "$scratch/peakrss" -m "$scratch/maps" "$scratch/rss" "${cmd[@]}" </dev/null \
            >"$scratch/out" 2>&1 || true
        kb=$(cat "$scratch/rss")
        if [ "$kb" -gt "$max" ]; then
            max=$kb
            mv "$scratch/maps" "$scratch/maps.$1.$2"
        fi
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
        rss[$c.$prog]=$(peak_kib "$c" "$prog")
        unset -n line
    done
done

# Where a peak is: the resident kB of the program file's text, its
# read-only part and its data, heap, stack, and all else (the vDSO; for the
# script, dash is the file and its shared libraries are all else).
by_mapping() { # case, program, the program's file
    awk -v file="$3" '
        $3 == file && $2 ~ /x/ { text += $1; next }
        $3 == file && $2 ~ /w/ || $3 == "" && $2 ~ /w/ { data += $1; next }
        $3 == file { ro += $1; next }
        $3 == "[heap]" { heap += $1; next }
        $3 == "[stack]" { stack += $1; next }
        { other += $1 }
        END { printf "%6d %9d %6d %6d %6d %6d", text, ro, data, heap, stack, other }' \
        "$scratch/maps.$1.$2"
}

median() { # of the numbers on standard input
    sort -g | awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
# A wall-time ratio: in each round that of the medians, then the median of
# the rounds and their range.
ratio() { # case, program, reference program
    local round a b
    local -A index=([runner]=0 [script]=1 [floor]=2)
    for round in $(seq "$rounds"); do
        a=$(awk -v c="${index[$2]}" '$1 == c { print $2 }' "$scratch/$1.$round.times" | median)
        b=$(awk -v c="${index[$3]}" '$1 == c { print $2 }' "$scratch/$1.$round.times" | median)
        awk -v a="$a" -v b="$b" 'BEGIN { printf "%.4f\n", a / b }'
    done | sort -g >"$scratch/ratios"
    printf "%.2f (%.2f-%.2f)" "$(median <"$scratch/ratios")" "$(head -n 1 "$scratch/ratios")" \
        "$(tail -n 1 "$scratch/ratios")"
}
quotient() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
verdict() { awk -v v="$1" -v t="$2" 'BEGIN { print (v + 0 <= t ? "met" : "missed") }'; }

echo
echo "Chain benchmark: $(valgrind --version), $("${CC:-cc}" --version | sed -n 1p)"
echo "runner: the program; script: dash running bench/<case>.sh; floor: bench/floor.c"
echo "wall: median of $rounds rounds of $runs runs of each in turn (lowest-highest round);"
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
echo "peak RSS by mapping, KiB, in the run with the highest peak (bench/peakrss.c -m):"
printf '%-9s %-7s %6s %9s %6s %6s %6s %6s\n' case program text read-only data heap stack other
for c in "${cases[@]}"; do
    for prog in runner script floor; do
        declare -n line=$prog
        words "${line[$c]}"
        file=$(readlink -f "$(command -v "${cmd[0]}")")
        printf '%-9s %-7s %s\n' "$c" "$prog" "$(by_mapping "$c" "$prog" "$file")"
        unset -n line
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
