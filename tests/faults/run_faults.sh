#!/usr/bin/env bash
# Breaks a silent installation at every change it makes: for each k the k-th change fails
# (fail:k), or the process ends at once just before it or just after it (end-before:k,
# end-after:k), as a power cut would. The package has four files, a rename list and a copy list.
# After a failure every file must be as before (exit code 3); after an end, the next start must
# leave every file as before, or, when the run had committed, as after a whole installation; then
# the same installation must succeed. No temporary or kept-aside file and no journal may remain.
#
# Usage: run_faults.sh SETUP_EXE TXEPACK_EXE (an installer built with PARVEL_FAULT_POINTS)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../scripts/lib/wine.sh"
source "$here/../../scripts/lib/sign_package.sh"
setup_exe=$(readlink -f "$1")
txepack_exe=$(readlink -f "$2")

work=$(mktemp -d "${TMPDIR:-/tmp}/parvel-faults.XXXXXX")
cleanup() {
    WINEPREFIX="$work/prefix" "$WINESERVER" -k >/dev/null 2>&1 || true
    [ -n "${KEEP_FAULTS_WORK:-}" ] || rm -rf "$work"
}
parvel_traps cleanup
parvel_prefix_ready || parvel_fail "making the Wine prefix" "$PARVEL_LOGS/wineboot.log"
# A prefix of its own: its journal folder and lock meet no other run. Silent runs need no display.
parvel_prefix_copy "$work/prefix" || parvel_fail "copying the Wine prefix"
export WINEPREFIX="$work/prefix"
unset DISPLAY
ln -sfn "$work" "$WINEPREFIX/dosdevices/f:"
journal="$WINEPREFIX/drive_c/ProgramData/Parvel/Setup"
"$WINESERVER" -p 30 >/dev/null 2>&1 || true

mkdir -p "$work/src" "$work/pristine/prg"
printf 'old dorne' >"$work/pristine/prg/DORNE.Exe"
printf 'old help' >"$work/pristine/prg/HELP.Txt"
printf 'old data' >"$work/pristine/prg/DATA.Ini"
printf 'new dorne' >"$work/src/dorne.bin"
printf 'new help' >"$work/src/help.bin"
printf 'new data' >"$work/src/data.bin"
printf 'new dll' >"$work/src/new.bin"
cat >"$work/src/faults.manifest" <<MANIFEST
title = FAULTS
mode = U
file = F:\\prg\\DORNE.Exe | dorne.bin
file = F:\\prg\\HELP.Txt | help.bin
file = F:\\prg\\DATA.Ini | data.bin
file = F:\\prg\\sub\\NEW.Dll | new.bin
rename = F:\\prg\\DORNE.Exe
copy = F:\\prg\\DATA.Ini
MANIFEST
"$PARVEL_WINE" "$txepack_exe" build 'F:\src\faults.manifest' -o 'F:\FAULTS.TXE' >"$work/txepack.log" 2>&1 ||
    { cat "$work/txepack.log"; parvel_fail "building the package"; }
# Signed with the test key, which the test build trusts.
keys="$PARVEL_ROOT/tests/keys/parvel-TEST-ONLY-key"
parvel_sign_package "$work/FAULTS.TXE" 1 "$keys.key" "$keys.passphrase" "$(cut -d' ' -f2 "$keys.pub")" ||
    parvel_fail "signing the package"

# Every entry under the program folder with its content, and whatever lies in the journal folder
# but the computer's audit trail, which every run appends to.
state() {
    (cd "$work/prg" && find . -mindepth 1 -printf '%y %p\n' | sort && find . -type f -exec md5sum {} + | sort -k2)
    { ls -A "$journal" 2>/dev/null || true; } | { grep -vx 'ParvelSetup.log' || true; } | sed "s/^/journal: /"
}
fresh() {
    rm -rf "$work/prg" "$journal"
    cp -a "$work/pristine/prg" "$work/prg"
}
# install [FAULT]: one silent installation; prints its exit code.
install() {
    local rc=0
    PARVEL_FAULT="${1:-}" "$PARVEL_WINE" "$setup_exe" /SILENT '/LOG=F:\rec.log' 'F:\FAULTS.TXE' >/dev/null 2>&1 || rc=$?
    echo "$rc"
}
# A start that finds no package: the recovery of the start runs, then the reading fails (1).
start_only() {
    local rc=0
    "$PARVEL_WINE" "$setup_exe" /SILENT '/LOG=F:\rec.log' 'F:\NONE.TXE' >/dev/null 2>&1 || rc=$?
    echo "$rc"
}

fresh
old=$(state)
[ "$(install)" = 0 ] || parvel_fail "the installation without a fault" "$work/rec.log"
new=$(state)
[ "$old" != "$new" ] || parvel_fail "the installation changed nothing"
grep -q '~pv' <<<"$new" && parvel_fail "a temporary or kept-aside file stayed after a clean run"

failures=0
fault_failed() {
    echo "FAILED $1: $2"
    failures=$((failures + 1))
}
# expect_state CASE WHAT ALLOWED...: the state is wholly one of the allowed ones.
expect_state() {
    local case=$1 what=$2 now
    shift 2
    now=$(state)
    local s
    for s in "$@"; do [ "$now" = "$s" ] && return 0; done
    fault_failed "$case" "$what: files differ"
    diff <(echo "$old") <(echo "$now") | sed 's/^/    /' | head -20 || true
}

started=$SECONDS
k=1
changes=0
while :; do
    # end-before:k that does not end the process: the run has fewer than k changes.
    fresh
    rc=$(install "end-before:$k")
    if [ "$rc" = 0 ]; then
        expect_state "end-before:$k" "a run past its last change" "$new"
        break
    fi
    changes=$k
    for kind in end-before end-after; do
        if [ "$kind" = end-after ]; then
            fresh
            rc=$(install "end-after:$k")
        fi
        [ "$rc" = 86 ] || { fault_failed "$kind:$k" "exit code $rc, expected the process's end (86)"; continue; }
        rc=$(start_only)
        [ "$rc" = 1 ] || fault_failed "$kind:$k" "the next start ended with $rc, expected 1"
        expect_state "$kind:$k" "after the next start's recovery" "$old" "$new"
        rc=$(install)
        [ "$rc" = 0 ] || fault_failed "$kind:$k" "the installation afterwards ended with $rc"
        expect_state "$kind:$k" "after the installation afterwards" "$new"
    done
    fresh
    rc=$(install "fail:$k")
    case $rc in
    3) expect_state "fail:$k" "after the failure" "$old" ;;
    # A clean-up step that failed after the commit: installed; what it left, the next start removes.
    0)
        rc=$(start_only)
        expect_state "fail:$k" "a failure after the commit, after the next start" "$new"
        ;;
    *) fault_failed "fail:$k" "exit code $rc" ;;
    esac
    rc=$(install)
    [ "$rc" = 0 ] || fault_failed "fail:$k" "the installation afterwards ended with $rc"
    expect_state "fail:$k" "after the installation afterwards" "$new"
    k=$((k + 1))
done
echo "fault points: $changes changes, 3 kinds each, $failures failed, $((SECONDS - started))s"
[ "$changes" -ge 10 ] || parvel_fail "the run made only $changes changes: are the fault points built in?"
[ $failures -eq 0 ]
