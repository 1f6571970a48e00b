#!/usr/bin/env bash
# A bounded fuzz run of each harness, side by side: a fixed number of runs
# from the seed corpus, with a fixed seed. Any finding fails the run, and its
# input is kept in BUILD_DIR/tests/fuzz/findings for the harness to replay.
#   tests/fuzz/run.sh BUILD_DIR      a tree configured with clang and FORMCHAIN_FUZZ=ON
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
findings=$build/tests/fuzz/findings
mkdir -p "$findings"

# fuzz HARNESS RUNS: the corpus grows in the build tree, never among the seeds.
fuzz() {
    local corpus=$build/tests/fuzz/corpus-$1
    rm -rf "$corpus"
    mkdir -p "$corpus"
    "$build/tests/fuzz/$1" -runs="$2" -seed=1 -timeout=10 -print_final_stats=1 \
        -artifact_prefix="$findings/$1-" "$corpus" "$here/corpus/${1%_fuzz}" \
        >"$build/tests/fuzz/$1.log" 2>&1
}

fuzz form_fuzz "${FORM_RUNS:-900000}" &
form=$!
fuzz cmdtail_fuzz "${CMDTAIL_RUNS:-480000}" &
cmdtail=$!

failed=0
for harness in form_fuzz cmdtail_fuzz; do
    pid=$form
    [ "$harness" = form_fuzz ] || pid=$cmdtail
    if wait "$pid"; then
        echo "$harness: $(grep '^Done' "$build/tests/fuzz/$harness.log"), no findings;" \
            "$(grep -o 'cov: [0-9]*' "$build/tests/fuzz/$harness.log" | tail -1)"
    else
        echo "$harness: FINDING (see $findings):"
        grep -E 'property broken|ERROR|SUMMARY|^artifact|Test unit written' \
            "$build/tests/fuzz/$harness.log" || tail -20 "$build/tests/fuzz/$harness.log"
        failed=1
    fi
done
exit $failed
