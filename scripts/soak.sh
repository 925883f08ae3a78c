#!/usr/bin/env bash
# Runs one Windows suite of a built preset again and again under the load a whole run puts beside
# it, to catch a failure that shows once in many runs together with what explains it.
#
# Usage: soak.sh SUITE RUNS [PRESET]
#   SUITE   a CTest test name, or several as a regular expression (texts_tests|dates_tests)
#   PRESET  win64 (default) or win32; the preset must be built (and host for the load)
# Settings (environment):
#   PARVEL_SOAK_LOAD=whole|none  whole (default): as in scripts/test.sh, the host suites run again
#       and again beside a win64 suite, and the bench and fuzz presets' targets are built from
#       nothing again and again at the lowest priority beside either; none: the suite alone
#   PARVEL_SOAK_LOAD_EXCLUDE=REGEX  host suites left out of the load (release_script while the
#       win32 preset builds: it builds there too)
#   PARVEL_SOAK_PARALLEL=N       suites run at once when SUITE names several (CTest's --parallel)
#   PARVEL_SOAK_WINEDEBUG=CHANNELS  Wine's debug channels for the suite's programs (+seh where a
#       crash is suspected: the exception's code and address land in Wine's output)
#   PARVEL_E2E_SCENARIOS="full cancel_open"  only these end-to-end scenarios
#
# Each run's CTest output goes to RUN.log in the soak's folder, with the load (uptime) before and
# after it in soak.log. A failing run's work folder (Wine's output, the records, the audit trail,
# each scenario's script and driver output; the prefix copies without their system folders) is
# kept as failed-RUN/. The last line: runs, failures by kind, the load, the folder.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/wine.sh"
cd "$PARVEL_ROOT"

if [ $# -lt 2 ] || ! [[ $2 =~ ^[1-9][0-9]*$ ]]; then
    echo "usage: soak.sh SUITE RUNS [PRESET]" >&2
    exit 2
fi
suite=$1
runs=$2
preset=${3:-win64}
load=${PARVEL_SOAK_LOAD:-whole}
[ -f "$PARVEL_BUILD/$preset/CTestTestfile.cmake" ] || parvel_fail "preset $preset is not built (scripts/test.sh or cmake --build --preset $preset)"
ctest --preset "$preset" -N -R "^($suite)\$" | grep 'Test *#' >/dev/null || parvel_fail "no suite of preset $preset matches \"$suite\""
if [ "$load" = whole ] && [ "$preset" = win64 ]; then
    [ -f "$PARVEL_BUILD/host/CTestTestfile.cmake" ] || parvel_fail "the load runs the host suites: build preset host first"
fi

soak="$PARVEL_BUILD/soak/$(tr -c 'A-Za-z0-9_\n-' _ <<<"$suite")-$preset-$(date +%Y%m%d-%H%M%S)"
mkdir -p "$soak"
[ -z "${PARVEL_SOAK_WINEDEBUG:-}" ] || export PARVEL_WINEDEBUG="$PARVEL_SOAK_WINEDEBUG"
ctest_args=(--preset "$preset" -R "^($suite)\$" --output-on-failure)
[ -z "${PARVEL_SOAK_PARALLEL:-}" ] || ctest_args+=(--parallel "$PARVEL_SOAK_PARALLEL")

load_group=""
stop_load() {
    [ -z "$load_group" ] || kill -- "-$load_group" 2>/dev/null || true
    parvel_release_display
}
parvel_traps stop_load
parvel_prefix_ready || parvel_fail "making the Wine prefix" "$PARVEL_LOGS/wineboot.log"
parvel_take_display virtual || parvel_fail "starting the virtual display" "$PARVEL_LOGS/xvfb.log"
parvel_anchor_prefix

# The load, a process group of its own ended with the soak. The side builds go into folders of
# their own, emptied before each round, without the compiler cache: a whole run's are compiles.
if [ "$load" = whole ]; then
    setsid bash -c '
        source scripts/lib/common.sh
        side="$PARVEL_BUILD/soak/load"
        if [ "$1" = win64 ]; then
            while :; do ctest --preset host ${2:+-E "$2"} >"$side-host.log" 2>&1 || true; done &
        fi
        while :; do
            for p in bench fuzz; do
                rm -rf "$side/$p"
                CCACHE_DISABLE=1 nice -n 19 cmake --preset "$p" -B "$side/$p" >"$side-$p.log" 2>&1 &&
                    CCACHE_DISABLE=1 nice -n 19 cmake --build "$side/$p" -j "$PARVEL_JOBS" --target "$p/all" \
                        >>"$side-$p.log" 2>&1 || sleep 10
            done
        done' soak-load "$preset" "${PARVEL_SOAK_LOAD_EXCLUDE:-}" </dev/null >/dev/null 2>&1 {PARVEL_DISPLAY_LOCK}>&- &
    load_group=$!
fi

# kinds RUN_LOG: the kinds of failure the run's output names, one a line. The driver's and the
# suites' own deadlines passing under load are one kind, a program's wrong exit code another, a
# program that could not be started a third.
kinds() {
    local log=$1 found=0
    if grep -qE 'deadline passed|\*\*\*Timeout|driver exit code 4$' "$log"; then echo deadline; found=1; fi
    if grep -qE 'ended with [0-9]+, expected [0-9]+|the program ended with code|driver exit code [67]$' "$log"; then
        echo wrong-exit-code
        found=1
    fi
    if grep -qE 'txepack failed \(exit code|CreateProcessW failed|cannot be started' "$log"; then echo start; found=1; fi
    if grep -qE 'CHECK FAILED|not exactly the (old|new) installation' "$log"; then echo check; found=1; fi
    [ $found -eq 1 ] || echo other
}

declare -A by_kind=()
failures=0
low="" high=""
log "soaking $suite ($preset) $runs times, load: $load; folder: $soak"
for ((run = 1; run <= runs; run++)); do
    name=$(printf 'run-%03d' "$run")
    before=$(uptime)
    mkdir -p "$soak/$name.work"
    started=$SECONDS
    rc=0
    # Not TMPDIR: Debian's Wine keeps its server's folder under it, and a suite's programs would
    # then meet another server than the anchor's in the same prefix.
    PARVEL_KEEP_WORK_IN="$soak/$name.work" ctest "${ctest_args[@]}" >"$soak/$name.log" 2>&1 || rc=$?
    after=$(uptime)
    parvel_end_left_behind
    for l in "$before" "$after"; do
        l=$(sed -E 's/.*load average: ([0-9.]+),.*/\1/' <<<"$l")
        if [ -z "$low" ] || awk -v a="$l" -v b="$low" 'BEGIN { exit !(a < b) }'; then low=$l; fi
        if [ -z "$high" ] || awk -v a="$l" -v b="$high" 'BEGIN { exit !(a > b) }'; then high=$l; fi
    done
    if [ "$rc" -eq 0 ]; then
        outcome=passed
        rm -rf "$soak/$name.work"
    else
        failures=$((failures + 1))
        outcome="FAILED ($(kinds "$soak/$name.log" | tee "$soak/$name.kinds" | paste -sd, -))"
        while read -r kind; do by_kind[$kind]=$((${by_kind[$kind]:-0} + 1)); done <"$soak/$name.kinds"
        # The prefix copies' system folders are hard links of the project's prefix: not kept.
        find "$soak/$name.work" -mindepth 2 -maxdepth 4 -path '*/drive_c/windows' -prune -exec rm -rf {} + 2>/dev/null || true
        mv "$soak/$name.work" "$soak/failed-$name"
        mv "$soak/$name.log" "$soak/failed-$name/ctest.log"
    fi
    line="$name: $outcome in $((SECONDS - started)) s; before: ${before#*load average: }; after: ${after#*load average: }"
    echo "$line" >>"$soak/soak.log"
    log "$line"
done

summary=""
for kind in "${!by_kind[@]}"; do summary+="${summary:+, }$kind ${by_kind[$kind]}"; done
echo "soak $suite ($preset): $runs runs, $failures failed${summary:+ ($summary)}, load $low-$high; diagnostics: $soak" |
    tee -a "$soak/soak.log"
[ "$failures" -eq 0 ]
