#!/usr/bin/env bash
# Sets up what is missing, builds every preset and runs every test: the portable suites natively
# (with sanitizers), the Windows suites and the end-to-end runs under Wine on a virtual display,
# for the 64-bit build and the shipped 32-bit build, and the headless demo. Ends with one summary
# line "N passed, N failed" (N counts test runners).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/wine.sh"
cd "$PARVEL_ROOT"
started=$SECONDS

"$PARVEL_ROOT/scripts/setup.sh" || parvel_fail "setting up the machine (scripts/setup.sh)"
mkdir -p "$PARVEL_LOGS"
parvel_build host
parvel_build win32
parvel_build win64

parvel_prefix_ready || parvel_fail "making the Wine prefix" "$PARVEL_LOGS/wineboot.log"
parvel_traps parvel_release_display
parvel_take_display virtual || parvel_fail "starting the virtual display" "$PARVEL_LOGS/xvfb.log"

passed=0
failed=0
# run_suite PRESET [CTEST ARGS]: runs one test preset and adds the counts of CTest's own summary
# line; a run without that line counts as one failure.
run_suite() {
    local preset="$1"
    shift
    local out="$PARVEL_LOGS/ctest-$preset.log"
    log "running the $preset suites"
    ctest --preset "$preset" "$@" 2>&1 | tee "$out" || true
    local line
    line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$out" | tail -n 1 || true)
    if [ -z "$line" ]; then
        log "FAILED: the $preset suites gave no summary (log: $out)"
        failed=$((failed + 1))
        return
    fi
    local f total
    f=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$line")
    total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$line")
    passed=$((passed + total - f))
    failed=$((failed + f))
    [ "$f" -eq 0 ] || log "FAILED: $f of the $preset suites (log: $out)"
}
run_suite host
run_suite win64
# Under qemu, 32-bit runners that start threads of their own crash or hang (qemu: "uncaught
# target signal 11"): the dialog suite's helper thread, the parallel package build of the package
# and tool suites; the window layer's and the main window's runners now and then do not end after
# all their tests passed. Those run on the 64-bit build there.
if parvel_i386_through_qemu; then
    run_suite win32 -E '^(dialogs_tests|winui_tests|main_window_tests|package_tests|txepack_tests|txepack_under_wine)$'
else
    run_suite win32
fi
parvel_release_display

# The README's first command as a user runs it, headless, with what the user would see checked.
log "running the demo"
if bash tests/demo/check_demo.sh >"$PARVEL_LOGS/demo-suite.log" 2>&1; then
    passed=$((passed + 1))
    tail -n 1 "$PARVEL_LOGS/demo-suite.log"
else
    tail -n 40 "$PARVEL_LOGS/demo-suite.log"
    log "FAILED: the demo (log: $PARVEL_LOGS/demo-suite.log)"
    failed=$((failed + 1))
fi

log "whole run: $((SECONDS - started)) s"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
