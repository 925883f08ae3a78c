#!/usr/bin/env bash
# Builds a fuzz target (preset fuzz: clang, libFuzzer, ASan, UBSan) and runs it for the given time
# with one worker. The package reader's target is seeded with the tool's packages in fuzz/seeds, the
# signature reader's with the signature and key files in fuzz/signature_seeds.
# Usage: scripts/fuzz.sh [SECONDS] [TARGET]
#   SECONDS  default 600
#   TARGET   read_package_fuzzer (default), unpack_in_place_fuzzer, read_signature_fuzzer,
#            read_journal_fuzzer or read_command_line_fuzzer
# The corpus grows in $PARVEL_BUILD/fuzz-corpus/TARGET; crashes land in $PARVEL_BUILD/fuzz-crashes.
# Copy each crash of the package reader into fuzz/regressions/ (the package tests read every file
# there), each of the signature reader into fuzz/signature_regressions/ (the signature tests do),
# of the journal's reader into fuzz/journal_regressions/ and of the command line's into
# fuzz/command_line_regressions/ (the setup logic's tests do).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
cd "$PARVEL_ROOT"

seconds=${1:-600}
target=${2:-read_package_fuzzer}
build_dir=${PARVEL_FUZZ_BUILD:-$PARVEL_BUILD/fuzz}
corpus=$PARVEL_BUILD/fuzz-corpus/$target
crashes=$PARVEL_BUILD/fuzz-crashes
mkdir -p "$corpus" "$crashes"

parvel_logged "$PARVEL_LOGS/configure-fuzz.log" "configuring preset fuzz" cmake --preset fuzz -B "$build_dir"
parvel_logged "$PARVEL_LOGS/build-fuzz.log" "building $target" cmake --build "$build_dir" --target "$target" -j "$PARVEL_JOBS"
case "$target" in
read_signature_fuzzer)
    cp -n fuzz/signature_seeds/* fuzz/signature_regressions/* "$corpus"/ 2>/dev/null || true
    ;;
read_journal_fuzzer | read_command_line_fuzzer)
    kind=${target#read_}
    kind=${kind%_fuzzer}
    cp -n fuzz/"$kind"_seeds/* fuzz/"$kind"_regressions/* "$corpus"/ 2>/dev/null || true
    ;;
*)
    # The seed packages also serve the in-place target as contents of every kind and size.
    cp -n fuzz/seeds/* "$corpus"/ 2>/dev/null || true
    if [ "$target" = read_package_fuzzer ]; then
        cp -n fuzz/regressions/* "$corpus"/ 2>/dev/null || true
    fi
    ;;
esac

log "fuzzing $target for $seconds s (log: $PARVEL_BUILD/fuzz-last.log)"
status=0
"$build_dir/fuzz/$target" "$corpus" \
    -max_total_time="$seconds" -timeout=10 -max_len=16384 -print_final_stats=1 \
    -artifact_prefix="$crashes/$target-" 2>&1 | tee "$PARVEL_BUILD/fuzz-last.log" |
    { grep -E '^#[0-9]+[[:space:]]+(INITED|DONE)|ERROR|stat::number_of_executed_units|Test unit written' || true; } ||
    status=$?
found=$(find "$crashes" -type f -name "$target-*" | wc -l)
log "fuzzer exit status $status; $found file(s) of $target in $crashes"
[ "$status" -eq 0 ] && [ "$found" -eq 0 ] || parvel_fail "the fuzzer found $found input(s) or stopped with $status" "$PARVEL_BUILD/fuzz-last.log"
