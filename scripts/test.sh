#!/usr/bin/env bash
# Sets up what is missing, builds both presets and runs every test: the portable suites natively
# (with sanitizers), the Windows suites and the end-to-end runs under Wine on a virtual display.
# Ends with one summary line "N passed, N failed".
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/wine.sh"
cd "$PARVEL_ROOT"

"$PARVEL_ROOT/scripts/setup.sh" || { log "setup failed"; exit 1; }

jobs=$(nproc)
build() {
    local preset="$1"
    shift
    cmake --preset "$preset" >"$PARVEL_BUILD/configure-$preset.log" 2>&1 ||
        { cat "$PARVEL_BUILD/configure-$preset.log"; return 1; }
    cmake --build --preset "$preset" -j "$jobs" "$@"
}
mkdir -p "$PARVEL_BUILD"
build host || { log "host build failed"; echo "0 passed, 1 failed"; exit 1; }
# The 32-bit product: where its test runners cannot run, build only what ships.
win32_targets=()
parvel_can_run_i386 || win32_targets=(--target parvel_setup txepack)
build win32 "${win32_targets[@]}" || { log "win32 build failed"; echo "0 passed, 1 failed"; exit 1; }
build win64 || { log "win64 build failed"; echo "0 passed, 1 failed"; exit 1; }

# A wineserver or display left behind by an earlier, crashed run must not disturb this one.
parvel_stop_wine
parvel_prefix_ready || { log "Wine prefix could not be made"; echo "0 passed, 1 failed"; exit 1; }
cleanup() { parvel_stop_wine; parvel_stop_xvfb; }
trap cleanup EXIT
parvel_start_xvfb || { echo "0 passed, 1 failed"; exit 1; }

passed=0
failed=0
# Runs one test preset and adds its counts from CTest's own summary line.
run_suite() {
    local preset="$1"
    shift
    local out="$PARVEL_BUILD/ctest-$preset.log"
    ctest --preset "$preset" "$@" 2>&1 | tee "$out"
    local line
    line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$out" | tail -n 1)
    if [ -z "$line" ]; then
        failed=$((failed + 1))
        return
    fi
    local f total
    f=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$line")
    total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$line")
    passed=$((passed + total - f))
    failed=$((failed + f))
}
run_suite host
run_suite win64
# The 32-bit product: its checks always; its Windows suites only where the kernel runs 32-bit code.
if parvel_can_run_i386; then
    run_suite win32
else
    log "this kernel does not run 32-bit programs: the 32-bit build is checked, its suites run as 64-bit"
    run_suite win32 -L host
fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
