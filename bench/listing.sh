#!/usr/bin/env bash
# The listing at scale: `argrun TR data.txt apple pear`, whose `dir *.txt`
# is the one step that grows with the folder, in folders of 100,000, 300,000
# and 1,000,000 text files among half as many others, against bench/listing.c,
# which starts the same tools and writes the same listing in plain C. Not a
# test: it prints figures, and never fails on them.
#   bench/listing.sh BUILD_DIR     BUILD_DIR holds argrun/argrun
# SIZES (default "100000 300000 1000000") are the numbers of text files; at
# each, ROUNDS rounds (default 5) of RUNS runs of each (default 3, after
# WARMUP, default 1), the two in turn, as bench/run.sh does; the peak memory
# is the highest of PEAKS runs of each (default 3). The folders are made in a
# scratch folder one at a time and removed after. Needs a C compiler (CC,
# default cc).
set -euo pipefail

die() {
    echo "bench: $*" >&2
    exit 2
}

here=$(cd "$(dirname "$0")" && pwd)
[ $# -eq 1 ] || die "usage: bench/$(basename "$0") BUILD_DIR"
argrun=$(cd "$1" && pwd)/argrun/argrun
[ -x "$argrun" ] || die "not built: $argrun"
command -v "${CC:-cc}" >/dev/null || die "needs ${CC:-cc}"
read -r -a sizes <<<"${SIZES:-100000 300000 1000000}"
rounds=${ROUNDS:-5}
runs=${RUNS:-3}
warmup=${WARMUP:-1}
peaks=${PEAKS:-3}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/bin"

# The largest folder takes an inode for each file and some 50 bytes of
# directory for each name; the listing of the C floor is written once, to
# compare. Leave a margin of 2 GiB and twice the inodes.
largest=0
for n in "${sizes[@]}"; do
    [ "$n" -gt "$largest" ] && largest=$n
done
read -r free_kib free_inodes < <(df -k --output=avail,iavail "$scratch" | tail -n 1)
need_kib=$((2 * 1024 * 1024 + largest * 3 * 200 / 2 / 1024))
[ "$free_kib" -ge "$need_kib" ] || die "needs $need_kib KiB free beside $scratch, has $free_kib"
[ "$free_inodes" -ge $((largest * 3)) ] || die "needs $((largest * 3)) free inodes, has $free_inodes"

build_c() {
    "${CC:-cc}" -O2 -std=c11 -D_GNU_SOURCE -static "$1" -o "$2" 2>/dev/null ||
        "${CC:-cc}" -O2 -std=c11 -D_GNU_SOURCE "$1" -o "$2"
}
build_c "$here/stub.c" "$scratch/bin/cleanup"
for tool in ref ez tr; do
    ln "$scratch/bin/cleanup" "$scratch/bin/$tool"
done
build_c "$here/listing.c" "$scratch/listing"
build_c "$here/alternate.c" "$scratch/alternate"
build_c "$here/peakrss.c" "$scratch/peakrss"
export PATH="$scratch/bin:$PATH"
unset COMSPEC CHAIN_LOG

runner=("$argrun" TR data.txt apple pear)
floor=("$scratch/listing" cleanup 20 -- ref data.txt apple -- tr temp.txt apple pear)

# The listing in what a program wrote, from its head to its total: the bytes
# free change as others write beside the bench.
listing_of() {
    sed -n '/^ Directory of /,/ file(s) /p' "$1"
}

median() { # of the numbers on standard input
    sort -g | awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

peak_kib() { # the highest of $peaks runs of the command
    local kb max=0
    for _ in $(seq "$peaks"); do
        "$scratch/peakrss" "$scratch/rss" "$@" </dev/null >/dev/null 2>&1 || true
        read -r kb _ <"$scratch/rss" # the peak, then the anonymous part at exit
        [ "$kb" -gt "$max" ] && max=$kb
    done
    echo "$max"
}

declare -A wall wall_range ms rss
for n in "${sizes[@]}"; do
    folder=$scratch/folder
    echo "== $n text files: making the folder" >&2
    mkdir "$folder"
    cd "$folder"
    printf 'an apple a day\npear and apple\nplum\n' >data.txt
    awk -v n="$n" 'BEGIN { for (i = 1; i < n; i++) printf "%s%07d.txt\n", i % 3 ? "f" : "F", i }' |
        xargs touch
    awk -v n="$n" 'BEGIN { for (i = 1; i <= n / 2; i++) printf "o%07d.dat\n", i }' | xargs touch

    # A check run first: both write the same listing of all n files, and
    # nothing on standard error.
    for prog in runner floor; do
        declare -n cmd=$prog
        "${cmd[@]}" </dev/null >"$scratch/out.$prog" 2>"$scratch/err" || true
        [ ! -s "$scratch/err" ] || die "$prog wrote to standard error: $(head -c 300 "$scratch/err")"
        unset -n cmd
    done
    listing_of "$scratch/out.runner" >"$scratch/listing.runner"
    listing_of "$scratch/out.floor" >"$scratch/listing.floor"
    grep -q "^ *$n file(s) " "$scratch/listing.floor" || die "the floor did not list $n files"
    cmp -s "$scratch/listing.runner" "$scratch/listing.floor" ||
        die "at $n files the listings differ: $(diff "$scratch/listing.runner" "$scratch/listing.floor" | head -n 5)"
    rm "$scratch"/out.* "$scratch"/listing.*

    for round in $(seq "$rounds"); do
        echo "== $n text files: wall time, round $round of $rounds" >&2
        "$scratch/alternate" "$warmup" "$runs" /dev/null :: :: "${runner[@]}" :: "${floor[@]}" \
            >"$scratch/times.$round"
        a=$(awk '$1 == 0 { print $2 }' "$scratch/times.$round" | median)
        b=$(awk '$1 == 1 { print $2 }' "$scratch/times.$round" | median)
        awk -v a="$a" -v b="$b" 'BEGIN { printf "%.4f\n", a / b }' >>"$scratch/ratios"
        echo "$a" >>"$scratch/seconds.runner"
        echo "$b" >>"$scratch/seconds.floor"
    done
    sort -g "$scratch/ratios" -o "$scratch/ratios"
    wall[$n]=$(median <"$scratch/ratios" | awk '{ printf "%.2f", $1 }')
    wall_range[$n]=$(awk 'NR == 1 { lo = $1 } { hi = $1 } END { printf "%.2f-%.2f", lo, hi }' \
        "$scratch/ratios")
    for prog in runner floor; do
        ms[$n.$prog]=$(median <"$scratch/seconds.$prog" | awk '{ printf "%.1f", $1 * 1000 }')
    done
    rm "$scratch"/times.* "$scratch/ratios" "$scratch"/seconds.*

    echo "== $n text files: peak memory" >&2
    rss[$n.runner]=$(peak_kib "${runner[@]}")
    rss[$n.floor]=$(peak_kib "${floor[@]}")

    echo "== $n text files: removing the folder" >&2
    cd "$scratch"
    rm -rf "$folder"
done

echo
echo "Listing benchmark: $("${CC:-cc}" --version | sed -n 1p); in each folder, n text files among n / 2 others"
echo "runner: argrun TR data.txt apple pear; floor: bench/listing.c, the same tools and listing in plain C"
echo "wall: median of $rounds rounds of $runs runs of each in turn (lowest-highest round), output to /dev/null;"
echo "peak RSS: own process (bench/peakrss.c), the highest of $peaks runs"
echo
row='%-8s %-17s %9s %9s %9s %12s %12s %6s %9s\n'
printf "$row" files "wall / floor" "runner" "floor" "us/file" "runner peak" "floor peak" "ratio" "B/file"
for n in "${sizes[@]}"; do
    printf "$row" "$n" "${wall[$n]} (${wall_range[$n]})" "${ms[$n.runner]} ms" "${ms[$n.floor]} ms" \
        "$(awk -v t="${ms[$n.runner]}" -v n="$n" 'BEGIN { printf "%.2f", t * 1000 / n }')" \
        "${rss[$n.runner]} KiB" "${rss[$n.floor]} KiB" \
        "$(awk -v a="${rss[$n.runner]}" -v b="${rss[$n.floor]}" 'BEGIN { printf "%.2f", a / b }')" \
        "$(awk -v a="${rss[$n.runner]}" -v n="$n" 'BEGIN { printf "%.0f", a * 1024 / n }')"
done
echo
echo "us/file and B/file: the runner's wall time and peak memory for each text file listed"
echo "targets: wall / floor <= 1.15, peak / floor <= 1.5, both per file about the same at each size"
