#!/usr/bin/env bash
# Writes cmake/link-order.txt, the order in which the build has lld lay out
# the programs' functions and data: the symbols that the bench's two chains
# touch, in the order they are first touched, then the other variants of the
# string functions among them (C library start-up picks one for the
# processor it finds). The rest of the program follows, never touched, so
# that the few 64 KiB blocks a run faults in hold what it runs.
#   bench/order.sh BUILD_DIR     BUILD_DIR holds argrun/argrun and sheetrun/sheetrun
# Each runner runs twice. Under gdb, one instruction at a time, it runs as it
# does natively, but gdb follows only the runner itself; under valgrind's
# lackey, which logs every address read, written or executed, the part of
# posix_spawn that runs before each tool's exec is seen too, though start-up
# differs (valgrind gives the program no vDSO, and a processor of its own).
# Needs gdb, valgrind, nm, dash and a C compiler (CC, default cc). Rebuild
# afterwards: the list is an input of the link.
set -euo pipefail

needs=(gdb nm)
# shellcheck source=bench/chain.sh
source "$(dirname "$0")/chain.sh"
list=$(cd "$here/.." && pwd)/cmake/link-order.txt

# The symbol of each address, in the order first touched: the first input
# is `nm -n`, the others are lackey's logs.
symbolise='
function hex(s,   i, v) {
    v = 0
    s = tolower(s)
    for (i = 1; i <= length(s); i++)
        v = v * 16 + index("0123456789abcdef", substr(s, i, 1)) - 1
    return v
}
FNR == NR {
    if (NF != 3)
        next
    a = hex($1)
    if ($3 == "_end")
        end = a
    if (n > 0 && at[n] == a)
        name[n] = name[n] "\n" $3 # an alias: any one of them places the section
    else {
        at[++n] = a
        name[n] = $3
    }
    next
}
/^ ?[ILSM] / {
    split($2, field, ",")
    if (field[1] in looked)
        next
    looked[field[1]] = 1
    a = hex(field[1])
    if (a < at[1] || a >= end)
        next # the stack, the heap, valgrind itself
    lo = 1
    hi = n
    while (lo < hi) {
        mid = int((lo + hi + 1) / 2)
        if (at[mid] <= a)
            lo = mid
        else
            hi = mid - 1
    }
    if (!(lo in shown)) {
        shown[lo] = 1
        print name[lo]
    }
}'

# The list, then each variant of a listed string function (__memset_avx2 and
# __memset_evex, say) that the list lacks: the second input is `nm`.
variants='
function family(s) {
    if (s ~ /^__/ && match(s, /_(sse2|ssse3|sse4_1|sse4_2|sse42|avx2|avx512[a-z]*|avx|evex)(_|$)/))
        return substr(s, 1, RSTART - 1)
    return ""
}
FNR == NR {
    print
    listed[$0] = 1
    if (family($0) != "")
        wanted[family($0)] = 1
    next
}
NF == 3 && !($3 in listed) && (family($3) in wanted) {
    listed[$3] = 1
    print $3
}'

# gdb's part: every instruction's address, in lackey's format.
cat >"$scratch/stepi.py" <<'EOF'
import os
gdb.execute("set pagination off")
gdb.execute("starti </dev/null >/dev/null 2>&1")
seen = set()
with open(os.environ["STEPI_LOG"], "w") as log:
    while True:
        try:
            pc = int(gdb.parse_and_eval("$pc"))
        except gdb.error:
            break # the program has ended
        if pc not in seen:
            seen.add(pc)
            log.write("I %x,1\n" % pc)
        gdb.execute("stepi", to_string=True)
EOF

for c in "${cases[@]}"; do
    echo "== $c: traced (gdb takes a minute)" >&2
    words "${runner[$c]}"
    prepare_for "$c"
    STEPI_LOG=$scratch/stepi gdb -q -batch -x "$scratch/stepi.py" --args "${cmd[@]}" \
        </dev/null >/dev/null 2>&1 || true
    mkdir "$scratch/trace"
    prepare_for "$c"
    valgrind --tool=lackey --trace-mem=yes --log-file="$scratch/trace/%p" "${cmd[@]}" \
        </dev/null >"$scratch/out" 2>&1 || true
    nm -n --defined-only "${cmd[0]}" >"$scratch/$c.nm"
    awk "$symbolise" "$scratch/$c.nm" "$scratch/stepi" "$scratch"/trace/* >>"$scratch/touched"
    rm -r "$scratch/trace" "$scratch/stepi"
done
awk '!seen[$0]++' "$scratch/touched" >"$scratch/order"
{
    echo "# Written by bench/order.sh: the symbols the runners touch, in the order"
    echo "# first touched, then the other variants of their string functions."
    awk "$variants" "$scratch/order" <(cat "$scratch"/*.nm)
} >"$list"
echo "bench: $(grep -vc '^#' "$list") symbols in $list; rebuild to link in that order" >&2
