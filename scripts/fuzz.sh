#!/usr/bin/env bash
# Builds the package reader's fuzz target (preset fuzz: clang, libFuzzer, ASan, UBSan) and runs
# it for the given time with one worker, seeded with the tool's packages in fuzz/seeds.
# Usage: scripts/fuzz.sh [SECONDS]   (default 600)
# The corpus grows in $PARVEL_BUILD/fuzz-corpus; crashes land in $PARVEL_BUILD/fuzz-crashes.
# Copy each crash into fuzz/regressions/: the package tests read every file there.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
cd "$PARVEL_ROOT"

seconds=${1:-600}
build_dir=${PARVEL_FUZZ_BUILD:-$PARVEL_BUILD/fuzz}
corpus=$PARVEL_BUILD/fuzz-corpus
crashes=$PARVEL_BUILD/fuzz-crashes
mkdir -p "$corpus" "$crashes"

cmake --preset fuzz -B "$build_dir" >"$PARVEL_BUILD/configure-fuzz.log" 2>&1 ||
    { cat "$PARVEL_BUILD/configure-fuzz.log"; exit 1; }
cmake --build "$build_dir" --target read_package_fuzzer -j 2 || exit 1
cp -n fuzz/seeds/* fuzz/regressions/* "$corpus"/ 2>/dev/null

log "fuzzing the package reader for $seconds s"
"$build_dir/fuzz/read_package_fuzzer" "$corpus" \
    -max_total_time="$seconds" -timeout=10 -max_len=16384 -print_final_stats=1 \
    -artifact_prefix="$crashes/" 2>&1 | tee "$PARVEL_BUILD/fuzz-last.log" | grep -E '^#[0-9]+ +(INITED|DONE)|ERROR|stat::number_of_executed_units|Test unit written'
status=${PIPESTATUS[0]}
found=$(find "$crashes" -type f | wc -l)
log "fuzzer exit status $status; $found file(s) in $crashes"
[ "$status" -eq 0 ] && [ "$found" -eq 0 ]
