#!/usr/bin/env bash
# The runners against the same chain as a dash script and against two floors
# (floor.c): a C program that only starts the tools, and one that makes the
# chain's own visible steps too. Not a test: it prints figures, and never
# fails on them.
#   bench/run.sh BUILD_DIR     BUILD_DIR holds argrun/argrun and sheetrun/sheetrun
# The wall times come from ROUNDS rounds (default 10) of RUNS runs of each
# command (default 100, after WARMUP runs, default 10), the four in turn: a
# busy machine changes speed over seconds, and so each sees it alike.
# Needs valgrind, dash and a C compiler (CC, default cc).
# shellcheck disable=SC2034,SC2059 # arrays read by name (`line`); row formats
set -euo pipefail

# The chain, set up in a scratch directory: the stand-in tools first on PATH,
# the floors, the cases and the four commands of each, checked by a first run.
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
for tool in valgrind dash "${CC:-cc}"; do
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

# Each case: its name, the form-making step (or none), then the four
# commands, each one word list joined by tabs.
tab=$'\t'
join() {
    local IFS=$tab
    echo "$*"
}
cases=(argrun sheetrun)
programs=(runner script floor steps)
declare -A prepare runner script floor steps
prepare[argrun]=""
runner[argrun]=$(join "$argrun" TR data.txt apple pear)
script[argrun]=$(join dash "$here/argrun.sh" TR data.txt apple pear)
floor[argrun]=$(join "$scratch/floor" spawn cleanup 20 -- spawn ref data.txt apple \
    -- spawn tr temp.txt apple pear)
steps[argrun]=$(join "$scratch/floor" cleanup 20 -- say Before files sweeped. -- pause \
    -- ref data.txt apple -- tr temp.txt apple pear -- say Process Finished. -- del temp.txt \
    -- dir -- pause)
prepare[sheetrun]=$(join cp "$scratch/form.txt" odrform.txt)
runner[sheetrun]=$(join "$sheetrun")
script[sheetrun]=$(join dash "$here/sheetrun.sh")
floor[sheetrun]=$(join "$scratch/floor" spawn cleanup 30 -- spawn ref data.txt apple \
    -- spawn tr temp.txt apple pear)
steps[sheetrun]=$(join "$scratch/floor" cleanup 30 -- say Before files sweeped. -- form odrform.txt \
    -- say ref data.txt apple -- pause -- ref data.txt apple \
    -- say tr temp.txt apple pear -- pause -- tr temp.txt apple pear -- del odrform.txt \
    -- say Process Finished. -- del temp.txt -- dir -- pause)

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
    for prog in "${programs[@]}"; do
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

rounds=${ROUNDS:-10}
runs=${RUNS:-100}
warmup=${WARMUP:-10}

# Wall time, the four in turn: each round of alternate.c runs the runner,
# the script and the two floors one after the other, RUNS times over.
build_c "$here/alternate.c" "$scratch/alternate"
for c in "${cases[@]}"; do
    words "${prepare[$c]}"
    prep=("${cmd[@]}")
    for round in $(seq "$rounds"); do
        echo "== $c: wall time, round $round of $rounds" >&2
        run=()
        for prog in "${programs[@]}"; do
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

# The resident memory of the program's own process, the highest of five
# runs: "PEAK ANON", its VmHWM and its RssAnon at exit.
memory_kib() { # case
    local peak anon max=0 max_anon=0
    for _ in 1 2 3 4 5; do
        prepare_for "$1"
        "$scratch/peakrss" "$scratch/rss" "${cmd[@]}" </dev/null >"$scratch/out" 2>&1 || true
        read -r peak anon <"$scratch/rss"
        max=$((peak > max ? peak : max))
        max_anon=$((anon > max_anon ? anon : max_anon))
    done
    echo "$max $max_anon"
}

declare -A instr peak anon
for c in "${cases[@]}"; do
    for prog in "${programs[@]}"; do
        declare -n line=$prog
        echo "== $c, $prog: instructions and memory" >&2
        prepare_for "$c"
        words "${line[$c]}"
        instr[$c.$prog]=$(instructions)
        read -r "peak[$c.$prog]" "anon[$c.$prog]" <<<"$(memory_kib "$c")"
        unset -n line
    done
done

median() { # of the numbers on standard input
    sort -g | awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
# A wall-time ratio: in each round that of the medians, then the median of
# the rounds and their range.
ratio() { # case, program, reference program
    local round a b
    local -A index=([runner]=0 [script]=1 [floor]=2 [steps]=3)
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
echo "runner: the program; script: dash running bench/<case>.sh;"
echo "floor: bench/floor.c, the spawns alone; steps: bench/floor.c, the chain's visible steps too"
echo "wall: median of $rounds rounds of $runs runs of each in turn (lowest-highest round);"
echo "instructions: callgrind, own process only; peak RSS and anonymous RSS at exit: own"
echo "process (bench/peakrss.c), the highest of five runs"
echo
row='%-9s %-7s %-18s %-18s %-18s %12s %9s %9s\n'
printf "$row" case program "wall / floor" "wall / steps" "wall / script" instructions "peak RSS" \
    "anon RSS"
for c in "${cases[@]}"; do
    for prog in "${programs[@]}"; do
        printf "$row" "$c" "$prog" "$(ratio "$c" "$prog" floor)" "$(ratio "$c" "$prog" steps)" \
            "$(ratio "$c" "$prog" script)" "${instr[$c.$prog]}" "${peak[$c.$prog]} KiB" \
            "${anon[$c.$prog]} KiB"
    done
done
echo
row='%-9s %-26s %-26s %s\n'
printf "$row" target "wall / steps <= 1.05" "instr / script <= 0.3" "anon / steps' <= 1.10"
for c in "${cases[@]}"; do
    wall=$(ratio "$c" runner steps)
    ins=$(quotient "${instr[$c.runner]}" "${instr[$c.script]}")
    mem=$(quotient "${anon[$c.runner]}" "${anon[$c.steps]}")
    printf "$row" "$c" "${wall%% *} $(verdict "${wall%% *}" 1.05)" "$ins $(verdict "$ins" 0.3)" \
        "$mem $(verdict "$mem" 1.10)"
done
