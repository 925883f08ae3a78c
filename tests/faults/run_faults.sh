#!/usr/bin/env bash
# Breaks a silent installation at every change it makes: for each k the k-th change fails
# (fail:k), or the process ends at once just before it or just after it (end-before:k,
# end-after:k), as a power cut would; flush-fails:k tells the run that the flush of change k's
# journal line failed though the line is on the disk (the lines of the safety copies and those of
# the files are each written ahead in one batch: its flush failing refuses all of its changes). Two packages: an application (four files,
# a rename list and a copy list) and a server package with a "#" directory (the next RQ_nnnn.Exe,
# two surplus versions removed, a data file in the copy list). The suite knows where each package
# commits: a point before the commit must end in exactly the old installation, one after it in
# exactly the new one, byte for byte, with no journal and no ~pv file left; a failure before the
# commit ends with 3, one after it with 0; the recovering start (which finds no package) with 1.
# /VERIFY with the journal waiting says 9 before the commit and 0 after it. A few rows cut the
# recovering start too (its changes count the same way). About 150 starts of the exe, each
# costing about 0.35 s of CPU (Wine's start, its server's part and the installer's) and as much
# waiting on Wine's server: PARVEL_FAULT_JOBS workers (default 3) take the cases from one queue,
# each in a copy of the project's prefix with a server of its own and a folder of its own as F:,
# so that one worker's journal, lock and record never meet another's. Each case starts from the
# pristine folders, with no journal and no record; the output comes in the cases' order.
#
# Usage: run_faults.sh SETUP_EXE TXEPACK_EXE (an installer built with PARVEL_FAULT_POINTS)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../scripts/lib/wine.sh"
source "$here/../../scripts/lib/sign_package.sh"
setup_exe=$(readlink -f "$1")
txepack_exe=$(readlink -f "$2")

# PARVEL_KEEP_WORK_IN=DIR: the work folder is made in DIR and kept (scripts/soak.sh).
top=$(mktemp -d "${PARVEL_KEEP_WORK_IN:-${TMPDIR:-/tmp}}/parvel-faults.XXXXXX")
jobs=${PARVEL_FAULT_JOBS:-3}
cleanup() {
    local prefix
    for prefix in "$top"/prefix-*; do
        [ ! -d "$prefix" ] || WINEPREFIX="$prefix" "$WINESERVER" -k >/dev/null 2>&1 || true
    done
    [ -n "${KEEP_FAULTS_WORK:-}${PARVEL_KEEP_WORK_IN:-}" ] || rm -rf "$top"
}
parvel_traps cleanup
parvel_prefix_ready || parvel_fail "making the Wine prefix" "$PARVEL_LOGS/wineboot.log"
# Prefixes of their own: their journal folders and locks meet no other run. Silent runs need no
# display.
for ((i = 1; i <= jobs; i++)); do
    parvel_prefix_copy "$top/prefix-$i" || parvel_fail "copying the Wine prefix for worker $i"
    mkdir -p "$top/w$i"
    ln -sfn "$top/w$i" "$top/prefix-$i/dosdevices/f:"
done
unset DISPLAY
# use_worker N: the worker's prefix (its server kept running between starts), its folder as F:
# ($work) and the installer's own folder there, where the journal lies (scripts/lib/wine.sh).
use_worker() {
    export WINEPREFIX="$top/prefix-$1"
    work="$top/w$1"
    journal=$(parvel_own_dir)
    "$WINESERVER" -p 30 >/dev/null 2>&1 || true
}
# The other workers' servers and system programs start meanwhile (a few seconds each), their
# output going nowhere.
for ((i = 2; i <= jobs; i++)); do
    (use_worker "$i" && "$PARVEL_WINE" cmd /c exit) </dev/null >/dev/null 2>&1 &
done
use_worker 1

mkdir -p "$work/src" "$top/pristine/prg" "$top/pristine/srv"
printf 'old dorne' >"$top/pristine/prg/DORNE.Exe"
printf 'old help' >"$top/pristine/prg/HELP.Txt"
printf 'old data' >"$top/pristine/prg/DATA.Ini"
printf 'new dorne' >"$work/src/dorne.bin"
printf 'new help' >"$work/src/help.bin"
printf 'new data' >"$work/src/data.bin"
printf 'new dll' >"$work/src/new.bin"
for n in 5 6 7 8 9; do printf "server $n" >"$top/pristine/srv/RQ_000$n.Exe"; done
printf 'old settings' >"$top/pristine/srv/RQ5.Ini"
printf 'server 10' >"$work/src/server.bin"
printf 'new settings' >"$work/src/settings.bin"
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
cat >"$work/src/server.manifest" <<MANIFEST
title = SERVER
mode = U
file = #F:\\srv\\RQ_0001.Exe | server.bin
file = F:\\srv\\RQ5.Ini | settings.bin
copy = F:\\srv\\RQ5.Ini
MANIFEST
# Signed with the test key, which the test build trusts.
keys="$PARVEL_ROOT/tests/keys/parvel-TEST-ONLY-key"
for package in faults server; do
    upper=${package^^}
    "$PARVEL_WINE" "$txepack_exe" build "F:\\src\\$package.manifest" -o "F:\\$upper.TXE" >"$work/txepack.log" 2>&1 ||
        { cat "$work/txepack.log"; parvel_fail "building the package $upper"; }
    parvel_sign_package "$work/$upper.TXE" 1 "$keys.key" "$keys.passphrase" "$(cut -d' ' -f2 "$keys.pub")" ||
        parvel_fail "signing the package $upper"
    for ((i = 2; i <= jobs; i++)); do cp "$work/$upper".TXE* "$top/w$i/"; done
done

# Every entry under the program folders with its content, and whatever lies in the journal
# folder but the computer's audit trail, which every run appends to, with its seal lock, pending
# file, the unelevated runs' file, the trails set aside, and the lock's file.
state() {
    (cd "$work" && find prg srv -printf '%y %p\n' | sort && find prg srv -type f -exec md5sum {} + | sort -k2)
    { ls -A "$journal" 2>/dev/null || true; } | { grep -vxE 'ParvelSetup\.(log|seal|pending|lock|users\.log)|ParvelSetup\.log\.(cut|users)-[0-9]+' || true; } | sed "s/^/journal: /"
}
fresh() {
    rm -rf "$work/prg" "$work/srv" "$journal" "$work/rec.log" "$work/start.log" "$work/verify.log"
    cp -a "$top/pristine/prg" "$top/pristine/srv" "$work/"
}
# run FAULT ARGUMENTS...: one start of the installer; prints its exit code.
run() {
    local rc=0 fault=$1
    shift
    # What Wine itself says (the installer writes nothing there) is kept for a wrong exit code,
    # and the records' sizes before the start: a record that did not grow was never reached.
    (cd "$work" && stat -c '%n %s bytes' rec.log start.log verify.log 2>/dev/null) >"$work/run.before" || true
    rm -f "$work/run.wine-state"
    PARVEL_FAULT="$fault" "$PARVEL_WINE" "$setup_exe" "$@" >"$work/run.out" 2>&1 || rc=$?
    # A start that ended with 1, printed nothing and wrote no record never reached the lock, so it
    # changed nothing: Wine's loader ended it (the installer's own 1 always writes its record). Seen
    # about once in a few hundred starts under load; that start alone runs again, named each time.
    if [ "$rc" = 1 ] && [ ! -s "$work/run.out" ] &&
        [ "$(cd "$work" && stat -c '%n %s bytes' rec.log start.log verify.log 2>/dev/null)" = "$(cat "$work/run.before")" ]; then
        echo "[wine-start] $fault $*: ended with 1 before the installer wrote anything; started again" >>"$work/wine-starts.log"
        rc=0
        PARVEL_FAULT="$fault" "$PARVEL_WINE" "$setup_exe" "$@" >"$work/run.out" 2>&1 || rc=$?
    fi
    [ "$rc" != 1 ] || [ -s "$work/run.out" ] || parvel_wine_state >"$work/run.wine-state" 2>&1
    echo "$rc"
}
# install PACKAGE [FAULT]: one silent installation of faults or server.
install() {
    if [ "$1" = faults ]; then
        run "${2:-}" /SILENT '/LOG=F:\rec.log' 'F:\FAULTS.TXE'
    else
        run "${2:-}" /SILENT '/DIR=F:\srv' '/LOG=F:\rec.log' 'F:\SERVER.TXE'
    fi
}
# A start that finds no package: the recovery of the start runs, then the reading fails (1).
start_only() {
    run "${1:-}" /SILENT '/LOG=F:\start.log' 'F:\NONE.TXE'
}
verify() {
    if [ "$1" = faults ]; then
        run "" /VERIFY '/LOG=F:\verify.log' 'F:\FAULTS.TXE'
    else
        run "" /VERIFY '/DIR=F:\srv' '/LOG=F:\verify.log' 'F:\SERVER.TXE'
    fi
}

# A case's failures are counted from its output ("FAILED ..." lines) once all have run.
fault_failed() {
    echo "FAILED $1: $2"
}
# expect_code CASE WHAT GOT WANTED: on a wrong code the end of the records says why.
expect_code() {
    [ "$3" = "$4" ] && return 0
    fault_failed "$1" "$2 ended with $3, expected $4"
    local record
    if [ -s "$work/run.out" ]; then
        echo "    Wine's output:"
        tail -n 15 "$work/run.out" | sed 's/^/      /'
    fi
    if [ -s "$work/run.wine-state" ]; then
        echo "    nothing printed; Wine's server just after the start ended:"
        sed 's/^/      /' "$work/run.wine-state"
    fi
    echo "    the records before this start: $(paste -sd, "$work/run.before"); now:" \
        "$(cd "$work" && stat -c '%n %s bytes' rec.log start.log verify.log 2>/dev/null | paste -sd,)"
    for record in rec.log start.log verify.log; do
        [ -f "$work/$record" ] || continue
        echo "    the end of $record:"
        tr -d '\r' <"$work/$record" | tail -n 15 | sed 's/^/      /'
    done
}
# expect_state CASE WHAT old|new: the state is exactly that installation.
expect_state() {
    local now wanted
    now=$(state)
    if [ "$3" = old ]; then wanted=$old; else wanted=$new; fi
    [ "$now" = "$wanted" ] && return 0
    fault_failed "$1" "$2: not exactly the $3 installation"
    diff <(echo "$wanted") <(echo "$now") | sed 's/^/    /' | head -20 || true
}
# has FILE PATTERN: FILE (CR LF lines) holds a line that matches PATTERN. grep reads it whole:
# "tr | grep -q" under pipefail fails now and then on a match, when grep has stopped reading while
# tr still writes (a record past the pipe's 64 KiB) and tr ends by SIGPIPE.
has() {
    tr -d '\r' <"$1" 2>/dev/null | grep -- "$2" >/dev/null
}
journal_has_commit() {
    has "$journal/ParvelSetup.journal" '^commit'
}

# The changes of each package's run and the number of its commit: the run journals and makes
# its folder, safety copies and files (a new file two changes, a replaced one three), then commits,
# then deletes what its clean-up named. The files' changes begin at change $files. Its old and
# new installation, as state() gives them, are made once by worker 1.
facts() {
    package=$1
    if [ "$package" = faults ]; then commit=14 changes=16 files=3; else commit=7 changes=10 files=2; fi
    old=$(cat "$top/$package.old" 2>/dev/null || true)
    new=$(cat "$top/$package.new" 2>/dev/null || true)
}

# The cases, each run by one worker from the pristine folders.
# Where the commit lies: the journal holds it after change $commit, not before.
case_commit() {
    facts "$1"
    fresh
    rc=$(install $package "end-before:$commit")
    expect_code "$package end-before:$commit" "the run" "$rc" 86
    journal_has_commit && fault_failed "$package end-before:$commit" "the journal holds a commit"
    expect_code "$package end-before:$commit" "/VERIFY before the commit" "$(verify $package)" 9
    fresh
    rc=$(install $package "end-after:$commit")
    expect_code "$package end-after:$commit" "the run" "$rc" 86
    journal_has_commit || fault_failed "$package end-after:$commit" "the journal holds no commit"
    expect_code "$package end-after:$commit" "/VERIFY after the commit" "$(verify $package)" 0
    has "$work/verify.log" 'its clean-up pends' ||
        fault_failed "$package end-after:$commit" "the record of /VERIFY does not note the pending clean-up"
    fresh
    rc=$(install $package "end-before:$((changes + 1))")
    expect_code "$package end-before:$((changes + 1))" "a run of $changes changes" "$rc" 0
}
# case_end PACKAGE KIND K: the process ends before or after change K; the recovering start.
case_end() {
    facts "$1"
    local kind=$2 k=$3
    fresh
    rc=$(install $package "$kind:$k")
    expect_code "$package $kind:$k" "the run" "$rc" 86
    [ "$rc" = 86 ] || return 0
    rc=$(start_only)
    expect_code "$package $kind:$k" "the recovering start" "$rc" 1
    if [ "$k" -lt "$commit" ] || { [ "$k" = "$commit" ] && [ "$kind" = end-before ]; }; then
        expect_state "$package $kind:$k" "after the recovering start" old
    else
        expect_state "$package $kind:$k" "after the recovering start" new
    fi
}
case_fail() {
    facts "$1"
    local k=$2
    fresh
    rc=$(install $package "fail:$k")
    if [ "$k" -le "$commit" ]; then
        expect_code "$package fail:$k" "the run" "$rc" 3
        expect_state "$package fail:$k" "after the failure" old
    else
        # A clean-up step that failed after the commit: installed; the next start removes what is left.
        expect_code "$package fail:$k" "the run" "$rc" 0
        if [ -f "$journal/ParvelSetup.journal" ]; then
            if ! has "$work/rec.log" 'the next run removes it'; then
                fault_failed "$package fail:$k" "the record does not name what the clean-up left"
                { tr -d '\r' <"$work/rec.log" | tail -n 30; tr -d '\r' <"$journal/ParvelSetup.journal" | cut -f 1-4; } |
                    sed 's/^/    /'
            fi
        fi
        expect_code "$package fail:$k" "the next start" "$(start_only)" 1
        expect_state "$package fail:$k" "after the next start" new
    fi
}
# A batch's lines written, their flush failed (at the safety copies' first change, the files'
# first and last): none of its changes is made, and the run is undone. The commit line
# written, its flush failed: the journal is taken back and the run undone.
case_flush() {
    facts "$1"
    local k=$2
    fresh
    expect_code "$package flush-fails:$k" "the run" "$(install $package "flush-fails:$k")" 3
    expect_state "$package flush-fails:$k" "after the failure" old
    if [ "$k" -ge "$files" ] && [ "$k" -lt "$commit" ] && has "$work/rec.log" 'File written: '; then
        fault_failed "$package flush-fails:$k" "a file of the refused batch was written"
    fi
}
# The recovering start cut too (RUN_FAULT RECOVERY_FAULT RESULT), then a plain start.
case_recovery() {
    facts "$1"
    local run_fault=$2 recovery_fault=$3 result=$4
    fresh
    expect_code "$package $run_fault" "the run" "$(install $package "$run_fault")" 86
    expect_code "$package $run_fault, $recovery_fault" "the recovering start" "$(start_only "$recovery_fault")" 86
    expect_code "$package $run_fault, $recovery_fault" "the next start" "$(start_only)" 1
    expect_state "$package $run_fault, $recovery_fault" "after the next start" "$result"
}

started=$SECONDS
points=0
cases=()
for package in faults server; do
    facts $package
    fresh
    state >"$top/$package.old"
    rc=$(install $package)
    [ "$rc" = 0 ] || parvel_fail "the installation of $package without a fault" "$work/rec.log"
    state >"$top/$package.new"
    cmp -s "$top/$package.old" "$top/$package.new" && parvel_fail "the installation of $package changed nothing"
    grep -q '~pv' "$top/$package.new" && parvel_fail "a temporary or kept-aside file stayed after a clean run of $package"

    cases+=("case_commit $package")
    for ((k = 1; k <= changes; k++)); do
        # The end after every change; the end before it only where it differs in kind (the first
        # change of each batch of lines written ahead, the commit and the first change after it):
        # elsewhere it leaves what the end after the change before leaves, which the host's
        # matrix cuts at every byte.
        if [ "$k" = 1 ] || [ "$k" = "$files" ] || [ "$k" = "$commit" ] || [ "$k" = $((commit + 1)) ]; then
            cases+=("case_end $package end-before $k")
        fi
        cases+=("case_end $package end-after $k" "case_fail $package $k")
        points=$((points + 1))
    done
    for k in 1 "$files" $((commit - 1)) "$commit"; do cases+=("case_flush $package $k"); done
    while read -r run_fault recovery_fault result; do
        [ -z "$run_fault" ] || cases+=("case_recovery $package $run_fault $recovery_fault $result")
    done <<ROWS
end-after:$((commit - 1)) end-after:1 old
end-after:$((commit - 1)) end-after:3 old
end-after:$((commit - 2)) end-before:2 old
end-after:$commit end-after:1 new
end-before:$((commit + 1)) end-before:2 new
ROWS
done

# The queue: each worker takes the next case until none is left; a case's output goes to its file.
mkdir -p "$top/results"
echo 0 >"$top/queue"
worker() {
    use_worker "$1"
    local n
    while n=$(parvel_queue_next "$top/queue" ${#cases[@]}) && [ -n "$n" ]; do
        ${cases[$n]} >"$top/results/$n.out" 2>&1 || true
    done
    [ -z "$(ls "$work/prg" "$work/srv" 2>/dev/null | grep '~pv' || true)" ] ||
        fault_failed "end" "a ~pv file remained in worker $1's folders"
    "$WINESERVER" -k >/dev/null 2>&1 || true
}
pids=()
for ((i = 1; i <= jobs; i++)); do
    worker "$i" >"$top/worker-$i.out" 2>&1 &
    pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid" || true; done

for ((n = 0; n < ${#cases[@]}; n++)); do
    [ -f "$top/results/$n.out" ] || fault_failed "${cases[$n]}" "did not run" >"$top/results/$n.out"
    cat "$top/results/$n.out"
done
cat "$top"/worker-*.out
failures=$(cat "$top"/results/*.out "$top"/worker-*.out | grep -c '^FAILED ' || true)
cat "$top"/w*/wine-starts.log >"$top/wine-starts.log" 2>/dev/null || true
if [ -s "$top/wine-starts.log" ]; then
    cat "$top/wine-starts.log"
    echo "[wine-start] $(wc -l <"$top/wine-starts.log") start(s) that Wine's loader ended with 1 before the installer ran were started again"
fi
echo "fault points: $points points, 3 kinds each, both packages, ${#cases[@]} cases in $jobs workers, $failures failed, $((SECONDS - started))s"
[ $failures -eq 0 ]
