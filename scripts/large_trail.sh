#!/usr/bin/env bash
# The installer with a large sealed audit trail, under Wine (opt-in: minutes and a file of the
# trail's size; no suite runs it): a trail of MB megabytes of genuinely sealed blocks (the
# installer seals its first block and writes the trail's mark, then blocks of a run's size are
# sealed here with that prefix's audit key, and the tail and the mark moved on, as that many runs
# would have left them); then a fresh installation of the benchmark package (8 files) must end
# with 0, and /AUDIT (win64) must end with 0 within its bound (docs/rollout.md). Prints each run's time,
# its peak memory (the installer process's highest resident set) and the load beside it.
# Usage: scripts/large_trail.sh [win64|win32] [MB]   (default win64 1024; win32 300)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/wine.sh"
cd "$PARVEL_ROOT"
preset=${1:-win64}
megabytes=${2:-$([ "$preset" = win32 ] && echo 300 || echo 1024)}
[[ $preset =~ ^win(32|64)$ ]] && [[ $megabytes =~ ^[1-9][0-9]*$ ]] || { echo "usage: large_trail.sh [win64|win32] [MB]" >&2; exit 2; }
[ -x /usr/bin/time ] || parvel_fail "GNU time (/usr/bin/time) is needed for the peak memory"

work_parent=${TMPDIR:-/tmp}
free_mb=$(df -Pm "$work_parent" | awk 'NR == 2 {print $4}')
[ "$free_mb" -gt $((megabytes * 2 + 2048)) ] ||
    parvel_fail "$work_parent has $free_mb MB free; the trail and the prefix need $((megabytes * 2 + 2048))"

parvel_logged "$PARVEL_LOGS/configure-$preset.log" "configuring preset $preset" cmake --preset "$preset"
parvel_logged "$PARVEL_LOGS/build-$preset.log" "building the installer" \
    cmake --build --preset "$preset" --target parvel_setup -j "$PARVEL_JOBS"
parvel_logged "$PARVEL_LOGS/configure-win64.log" "configuring preset win64" cmake --preset win64
parvel_logged "$PARVEL_LOGS/build-win64.log" "building txepack" cmake --build --preset win64 --target txepack -j "$PARVEL_JOBS"
setup_exe=$PARVEL_BUILD/$preset/setup/ParvelSetup.exe
txepack_exe=$PARVEL_BUILD/win64/txepack/txepack.exe
parvel_prefix_ready || parvel_fail "making the Wine prefix" "$PARVEL_LOGS/wineboot.log"

source "$PARVEL_ROOT/scripts/lib/bench_package.sh"
parvel_bench_work parvel-large-trail "$work_parent"
parvel_bench_package
setup_win=$(parvel_winpath "$setup_exe")
audit_key='HKLM\Software\Parvel\Setup\Audit'
trail="$(parvel_own_dir)/ParvelSetup.log"

# One run with the arguments given: "SECONDS PEAK_MB EXIT_CODE". The peak: the larger of GNU
# time's and the highest VmHWM of the installer's process seen while it runs (through qemu, time
# sees the emulator's launcher only).
measured_run() {
    local rc=0 pid peak=0 hwm p
    /usr/bin/time -f '%e %M' -o "$work/time.txt" "$PARVEL_WINE" "$setup_win" "$@" >/dev/null 2>&1 &
    pid=$!
    while kill -0 "$pid" 2>/dev/null; do
        for p in $(pgrep -f "ParvelSetup.exe.*$(basename "$work")" || true); do
            hwm=$(awk '/^VmHWM:/ {print $2}' "/proc/$p/status" 2>/dev/null || echo 0)
            [ "${hwm:-0}" -gt "$peak" ] && peak=$hwm
        done
        sleep 0.5
    done
    wait "$pid" || rc=$?
    # Its last line (a line before it says when the program ended with another code than 0).
    read -r seconds kilobytes < <(tail -n 1 "$work/time.txt") || true
    [ "${kilobytes:-0}" -gt "$peak" ] && peak=$kilobytes
    # GNU time's own exit code is the program's.
    echo "${seconds:-?} $((peak / 1024)) $rc"
}

# The installer's own first block, key, tail and mark; then the blocks sealed here.
"$PARVEL_WINE" "$setup_win" /SILENT /NOSUCHSWITCH >/dev/null 2>&1 || true
value() { "$PARVEL_WINE" reg query "$audit_key" /v "$1" /reg:32 2>/dev/null | tr -d '\r' | awk -v n="$1" '$1 == n {print $3}'; }
started=$SECONDS
read -r tail_hex mark_hex < <(python3 "$PARVEL_ROOT/scripts/lib/seal_blocks.py" "$trail" "$(value Key)" "$(value Tail)" \
    "$(value Trail)" --bytes $((megabytes << 20)))
"$PARVEL_WINE" reg add "$audit_key" /v Tail /t REG_BINARY /d "$tail_hex" /f /reg:32 >/dev/null
"$PARVEL_WINE" reg add "$audit_key" /v Trail /t REG_BINARY /d "$mark_hex" /f /reg:32 >/dev/null
blocks=$((16#${tail_hex:0:16}))
echo "trail: $(stat -c %s "$trail") bytes, $blocks sealed blocks (made in $((SECONDS - started)) s); $preset exe $(stat -c %s "$setup_exe") bytes"

mkdir -p "$work/target"
echo "load before the installation: $(cut -d' ' -f1-3 /proc/loadavg)"
read -r seconds peak rc < <(measured_run /SILENT "/LOG=$W\\install.log" "/DIR=$W\\target\\" "$W\\BENCH.TXE")
echo "installation: exit code $rc, $seconds s, peak $peak MB; load after $(cut -d' ' -f1-3 /proc/loadavg)"
[ "$rc" = 0 ] || parvel_fail "the installation with the large trail ended with $rc" "$work/install.log"
read -r seconds peak rc < <(measured_run /AUDIT "/LOG=$W\\audit.log")
echo "/AUDIT: exit code $rc, $seconds s, peak $peak MB; load after $(cut -d' ' -f1-3 /proc/loadavg)"
tr -d '\r' <"$work/audit.log" | grep -E '^(Sealed blocks|First break|Result|Audit):' | head -5
# Under qemu a 32-bit program gets about 114 MB of heap here (Windows gives it 2 GB): the 32-bit
# /AUDIT of a large trail is shown, not required.
[ "$rc" = 0 ] || [ "$preset" = win32 ] || parvel_fail "/AUDIT of the large trail ended with $rc" "$work/audit.log"
