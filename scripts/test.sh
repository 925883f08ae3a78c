#!/usr/bin/env bash
# Sets up what is missing, builds every preset (of the benchmarks and fuzz targets only their own
# targets, not run) and runs every test: the portable suites natively
# (with sanitizers), the Windows suites and the end-to-end runs under Wine on a virtual display,
# for the 64-bit build and the shipped 32-bit build, and the headless demo. Ends with one summary
# line "N passed, N failed" (N counts test runners).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/wine.sh"
cd "$PARVEL_ROOT"
started=$SECONDS

"$PARVEL_ROOT/scripts/setup.sh" || parvel_fail "setting up the machine (scripts/setup.sh)"
mkdir -p "$PARVEL_LOGS"

# parvel_timed KEY SECONDS: one line with a step's time beside its budget, so that a step that
# grows shows up (a line, not a failing check). The budgets are the table "| `KEY` | SECONDS |" in
# docs/developing.md.
parvel_timed() {
    local budget
    budget=$(awk -v key="$1" -F'|' '{
            k = $2; gsub(/^ *`|` *$/, "", k)
            if (k == key && $3 ~ /^ *[0-9]+ *$/) { print $3 + 0; exit }
        }' "$PARVEL_ROOT/docs/developing.md" 2>/dev/null || true)
    if [ -z "$budget" ]; then
        log "$1: $2 s (no budget yet: docs/developing.md)"
    elif [ "$2" -gt "$budget" ]; then
        log "$1: $2 s (budget $budget s, OVER BUDGET)"
    else
        log "$1: $2 s (budget $budget s)"
    fi
}

# Under qemu, 32-bit runners that start threads of their own crash or hang (qemu: "uncaught
# target signal 11"): the dialog suite's helper thread, the parallel package build of the package
# and tool suites; the window layer's and the main window's runners now and then do not end after
# all their tests passed; the installation suite's runner now and then stops at its start
# ("Condition thread != nullptr failed": GoogleTest's watcher thread could not be started). Those
# run on the 64-bit build there, and are not built for 32 bits.
win32_not_run=()
if parvel_i386_through_qemu; then
    win32_not_run=(dialogs_tests winui_tests main_window_tests package_tests txepack_tests txepack_under_wine
                   installation_tests)
fi
# The Wine prefix is made beside the builds (no build step runs Wine; a program that does waits
# on the prefix's lock).
prefix_started=$SECONDS
( parvel_prefix_ready >"$PARVEL_LOGS/prefix-ready.log" 2>&1 &&
    echo "$((SECONDS - prefix_started))" >"$PARVEL_LOGS/prefix-ready.seconds" ) &
prefix_job=$!
# The host preset builds beside the two Windows presets, one after the other: each build's tail
# (its last unity batches, its links) keeps only one core busy, and the other build fills the
# second. Its output goes to its log and is shown when it failed.
( step=$SECONDS
  parvel_build host >"$PARVEL_LOGS/build-host.out" 2>&1
  echo "$((SECONDS - step))" >"$PARVEL_LOGS/build-host.seconds" ) &
host_build=$!
trap 'pkill -TERM -P "$host_build" 2>/dev/null; kill "$host_build" "$prefix_job" 2>/dev/null || true' EXIT
for preset in win32 win64; do
    step=$SECONDS
    if [ "$preset" = win32 ]; then
        parvel_build win32 -DPARVEL_SUITES_NOT_RUN="$(IFS=';' && echo "${win32_not_run[*]}")"
    else
        parvel_build "$preset"
    fi
    parvel_timed "build $preset" $((SECONDS - step))
done
if ! wait "$host_build"; then
    tail -n 40 "$PARVEL_LOGS/build-host.out"
    parvel_fail "building preset host" "$PARVEL_LOGS/build-host.log"
fi
parvel_timed "build host" "$(cat "$PARVEL_LOGS/build-host.seconds")"

wait "$prefix_job" || parvel_fail "making the Wine prefix" "$PARVEL_LOGS/wineboot.log"
parvel_timed "wine prefix" "$(cat "$PARVEL_LOGS/prefix-ready.seconds")"
host_suites=""
side_builds=""
stop_host_suites() {
    [ -z "$host_suites" ] || kill -- "$host_suites" 2>/dev/null || true
    [ -z "$side_builds" ] || kill -- "-$side_builds" 2>/dev/null || true
    parvel_release_display
}
parvel_traps stop_host_suites
parvel_take_display virtual || parvel_fail "starting the virtual display" "$PARVEL_LOGS/xvfb.log"
parvel_anchor_prefix

passed=0
failed=0
# The benchmarks and the fuzz targets are built, not run (scripts/bench.sh, scripts/fuzz.sh), so
# that a warning only -O3 or clang shows stops this run and not a later benchmark: only their own
# folders' targets and what those link, at the lowest priority beside the suites, which mostly wait
# on Wine (about 90 s of CPU each from nothing; a group of its own, ended with the run).
setsid -w bash -c 'source scripts/lib/common.sh
    for preset in bench fuzz; do
        step=$SECONDS
        nice -n 19 cmake --preset "$preset" >"$PARVEL_LOGS/configure-$preset.log" 2>&1 &&
            nice -n 19 cmake --build --preset "$preset" -j "$PARVEL_JOBS" --target "$preset/all" \
                >"$PARVEL_LOGS/build-$preset.log" 2>&1 || exit 1
        echo "$preset $((SECONDS - step))"
    done' >"$PARVEL_LOGS/side-builds.log" 2>&1 &
side_builds=$!
# count_suites PRESET: adds the counts of CTest's own summary line in the preset's log and gives
# each suite's time; a run without that line counts as one failure.
count_suites() {
    local preset="$1"
    local out="$PARVEL_LOGS/ctest-$preset.log"
    sed -nE 's/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: ([^ ]+) .* ([0-9.]+) sec$/\1 \2/p' "$out" |
        while read -r name seconds; do
            parvel_timed "suite $preset/$name" "$(printf '%.0f' "$seconds")"
        done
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
# run_suite PRESET [CTEST ARGS]: runs one test preset, its output shown and kept in its log.
run_suite() {
    local preset="$1"
    shift
    log "running the $preset suites"
    local step=$SECONDS
    ctest --preset "$preset" "$@" 2>&1 | tee "$PARVEL_LOGS/ctest-$preset.log" || true
    parvel_end_left_behind
    parvel_timed "suites $preset" $((SECONDS - step))
    count_suites "$preset"
}
# The host suites need neither Wine nor the display, and the 64-bit Windows suites mostly wait on
# the installer's pauses and Wine's starts: both run at once, the host's output shown after. The
# release script's test builds in build/win32, so the 32-bit suites wait for it. Each suite runs
# once: a suite that fails fails the run (scripts/soak.sh runs one again and again to explain a
# failure that shows now and then).
log "running the host suites beside the win64 suites (log: $PARVEL_LOGS/ctest-host.log)"
ctest --preset host >"$PARVEL_LOGS/ctest-host.log" 2>&1 &
host_suites=$!
run_suite win64
wait "$host_suites" || true
host_suites=""
cat "$PARVEL_LOGS/ctest-host.log"
host_seconds=$(sed -nE 's/^Total Test time \(real\) = *([0-9.]+) sec.*/\1/p' "$PARVEL_LOGS/ctest-host.log")
parvel_timed "suites host" "$(printf '%.0f' "${host_seconds:-0}")"
count_suites host
if [ ${#win32_not_run[@]} -gt 0 ]; then
    # Through qemu the runners go two at a time, as elsewhere: a runner that did not end after
    # its tests passed was waiting for the prefix's system programs, which the anchor now starts.
    run_suite win32 -E "^($(IFS='|' && echo "${win32_not_run[*]}"))\$"
else
    run_suite win32
fi
parvel_release_display
if wait "$side_builds"; then
    while read -r preset seconds; do
        parvel_timed "build $preset" "$seconds"
    done <"$PARVEL_LOGS/side-builds.log"
else
    log "FAILED: building the bench and fuzz presets' targets (logs: $PARVEL_LOGS/build-bench.log, $PARVEL_LOGS/build-fuzz.log)"
    failed=$((failed + 1))
fi
side_builds=""

# The README's first command as a user runs it, headless, with what the user would see checked.
log "running the demo"
step=$SECONDS
if bash tests/demo/check_demo.sh >"$PARVEL_LOGS/demo-suite.log" 2>&1; then
    passed=$((passed + 1))
    tail -n 1 "$PARVEL_LOGS/demo-suite.log"
else
    tail -n 40 "$PARVEL_LOGS/demo-suite.log"
    log "FAILED: the demo (log: $PARVEL_LOGS/demo-suite.log)"
    failed=$((failed + 1))
fi
parvel_timed "demo" $((SECONDS - step))

parvel_timed "whole run" $((SECONDS - started))
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
