#!/usr/bin/env bash
# The audit trail's cost against its length, under Wine with one wineserver kept running:
# - a fresh installation of the benchmark package (scripts/lib/bench_package.sh) with a trail of
#   10,000 sealed blocks / with an empty trail (goal: at most 1.05);
# - the sealing step alone: a run that ends at once with a usage error (its start and its one
#   sealed block), with the long trail / with the empty one;
# interleaved, and printed as the ratios of the medians. Each trail lies in a prefix of its own.
# The long trail is made once: the installer seals the first blocks (and writes the trail's
# mark), then blocks up to 10,000 are sealed here with that prefix's audit key, and the tail and
# the mark moved on, as that many runs would have left them.
# Usage: scripts/bench_trail.sh [REPETITIONS]   (default 5)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/wine.sh"
cd "$PARVEL_ROOT"
repetitions=${1:-5}

parvel_logged "$PARVEL_LOGS/configure-win64.log" "configuring preset win64" cmake --preset win64
parvel_logged "$PARVEL_LOGS/build-win64.log" "building the installer and txepack" \
    cmake --build --preset win64 --target parvel_setup txepack -j "$PARVEL_JOBS"
setup_exe=$PARVEL_BUILD/win64/setup/ParvelSetup.exe
txepack_exe=$PARVEL_BUILD/win64/txepack/txepack.exe
parvel_prefix_ready || parvel_fail "making the Wine prefix" "$PARVEL_LOGS/wineboot.log"

work=$(mktemp -d "${TMPDIR:-/tmp}/parvel-bench-trail.XXXXXX")
parvel_traps 'for p in empty long; do WINEPREFIX="$work/prefix-$p" "$WINESERVER" -k >/dev/null 2>&1 || true; done; rm -rf "$work"'
W=$(parvel_winpath "$work")
for p in empty long; do parvel_prefix_copy "$work/prefix-$p" || parvel_fail "copying the Wine prefix"; done
export WINEPREFIX="$work/prefix-empty"
"$WINESERVER" -p
WINEPREFIX="$work/prefix-long" "$WINESERVER" -p
source "$PARVEL_ROOT/scripts/lib/bench_package.sh"
parvel_bench_package
echo "benchmark package: ${#files[@]} files, $(stat -c %s "$work/BENCH.TXE") bytes"
setup_win=$(parvel_winpath "$setup_exe")
audit_key='HKLM\Software\Parvel\Setup\Audit'

# One run in prefix $1 with the arguments that follow; its time in ms on standard output.
timed_run() {
    local prefix=$1 start end rc=0
    shift
    start=$(date +%s%N)
    WINEPREFIX="$work/prefix-$prefix" "$PARVEL_WINE" "$setup_win" "$@" >/dev/null 2>&1 || rc=$?
    end=$(date +%s%N)
    echo "$(((end - start) / 1000000)) $rc"
}

install_fresh() {
    rm -rf "$work/target"
    mkdir -p "$work/target"
    timed_run "$1" /SILENT "/LOG=$W\\rec-$1.log" "/DIR=$W\\target\\" "$W\\BENCH.TXE"
}

# Both prefixes hold a trail of their own: one sealed block each, the mark written.
for p in empty long; do
    WINEPREFIX="$work/prefix-$p" "$PARVEL_WINE" reg delete "$audit_key" /f /reg:32 >/dev/null 2>&1 || true
    rm -f "$(WINEPREFIX="$work/prefix-$p" parvel_own_dir)/"ParvelSetup.*
    timed_run "$p" /SILENT /NOSUCHSWITCH >/dev/null
done

# The long trail: blocks up to 10,000, sealed with the prefix's key after its tail.
value() { WINEPREFIX="$work/prefix-${2:-long}" "$PARVEL_WINE" reg query "$audit_key" /v "$1" /reg:32 2>/dev/null | tr -d '\r' | awk -v n="$1" '$1 == n {print $3}'; }
read -r tail_hex mark_hex < <(echo "$(value Tail) $(value Trail)")
new_values=$(python3 "$PARVEL_ROOT/scripts/lib/seal_blocks.py" "$(WINEPREFIX="$work/prefix-long" parvel_own_dir)/ParvelSetup.log" \
    "$(value Key)" "$tail_hex" "$mark_hex" --blocks 10000)
read -r tail_hex mark_hex <<<"$new_values"
WINEPREFIX="$work/prefix-long" "$PARVEL_WINE" reg add "$audit_key" /v Tail /t REG_BINARY /d "$tail_hex" /f /reg:32 >/dev/null
WINEPREFIX="$work/prefix-long" "$PARVEL_WINE" reg add "$audit_key" /v Trail /t REG_BINARY /d "$mark_hex" /f /reg:32 >/dev/null
echo "long trail: $(stat -c %s "$(WINEPREFIX="$work/prefix-long" parvel_own_dir)/ParvelSetup.log") bytes, 10,000 sealed blocks"

# Warm-up, then interleaved rounds.
for p in empty long; do install_fresh "$p" >/dev/null; timed_run "$p" /SILENT /NOSUCHSWITCH >/dev/null; done
declare -A times=()
for ((round = 1; round <= repetitions; round++)); do
    # Each side first in every other round: neither gains from going second.
    order=(empty long)
    [ $((round % 2)) -eq 0 ] && order=(long empty)
    for p in "${order[@]}"; do
        read -r ms rc < <(install_fresh "$p")
        [ "$rc" = 0 ] || parvel_fail "the installation with the $p trail ended with $rc"
        times[install-$p]+="$ms "
        read -r ms rc < <(timed_run "$p" /SILENT /NOSUCHSWITCH)
        times[seal-$p]+="$ms "
    done
done
# The "empty" trail holds only what the timed runs sealed themselves (the sealing step's 0).
tail_number() { echo $((16#$(value Tail "$1" | cut -c1-16))); }
echo "sealed blocks at the end: empty trail $(tail_number empty), long trail $(tail_number long)"
median() { tr ' ' '\n' <<<"$1" | grep . | sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
for what in install seal; do
    e=$(median "${times[$what-empty]}")
    l=$(median "${times[$what-long]}")
    printf '%-44s %6d ms / %6d ms = %s\n' \
        "$([ $what = install ] && echo "installation, 10,000 blocks / empty (<= 1.05)" || echo "sealing step alone, 10,000 blocks / empty")" \
        "$l" "$e" "$(awk -v a="$l" -v b="$e" 'BEGIN {printf "%.3f", a / b}')"
done
[ "$(WINEPREFIX="$work/prefix-long" "$PARVEL_WINE" "$setup_win" /AUDIT "/LOG=$W\\audit.log" >/dev/null 2>&1; echo $?)" = 0 ] ||
    parvel_fail "/AUDIT of the long trail did not end with 0" "$work/audit.log"
echo "/AUDIT of the long trail: 0"
