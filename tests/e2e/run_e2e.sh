#!/usr/bin/env bash
# Drives the real installer end to end under Wine: every scenario makes its packages with the
# package tool into a folder that Wine sees as its own drive letter, lets the driver work the
# window, and then checks the files on disk.
#
# Usage: run_e2e.sh SETUP_EXE DRIVER_EXE TXEPACK_EXE DRIVE_LETTER [SCENARIO...]
# Without scenarios those PARVEL_E2E_SCENARIOS names run (scripts/soak.sh), or else every one.
# PARVEL_E2E_JOBS workers run scenarios at once (default 3: they mostly wait on the installer's
# one-second pauses), each in a copy of the project's prefix with a server of its own, so that one
# worker's installer never meets another's lock or record.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../scripts/lib/wine.sh"
source "$here/../../scripts/lib/sign_package.sh"
# The key pair that the development builds trust, and the reserve that a rotation's exe trusts too.
test_key="$here/../keys/parvel-TEST-ONLY-key"
reserve_key="$here/../keys/parvel-TEST-ONLY-reserve-key"
# Their ids, as the signature files and the records name them.
test_key_id=$(cut -d' ' -f2 "$test_key.pub")
reserve_key_id=$(cut -d' ' -f2 "$reserve_key.pub")
source "$here/scenarios.sh"

if [ $# -lt 4 ]; then
    echo "usage: run_e2e.sh SETUP_EXE DRIVER_EXE TXEPACK_EXE DRIVE_LETTER [SCENARIO...]" >&2
    exit 2
fi
setup_exe=$(readlink -f "$1")
driver_exe=$(readlink -f "$2")
txepack_exe=$(readlink -f "$3")
drive=$(tr 'A-Z' 'a-z' <<<"$4")
DRIVE=$(tr 'a-z' 'A-Z' <<<"$drive")
shift 4
wanted=("$@")
# PARVEL_E2E_SCENARIOS="full cancel_open": only these, where the test command names none.
[ ${#wanted[@]} -eq 0 ] && read -ra wanted <<<"${PARVEL_E2E_SCENARIOS:-}"
[ ${#wanted[@]} -eq 0 ] && wanted=("${ALL_SCENARIOS[@]}")
jobs=${PARVEL_E2E_JOBS:-3}

# PARVEL_KEEP_WORK_IN=DIR: the work folder is made in DIR and kept (scripts/soak.sh).
work=$(mktemp -d "${PARVEL_KEEP_WORK_IN:-${TMPDIR:-/tmp}}/parvel-e2e.XXXXXX")
own_display=0
cleanup() {
    local m p
    for p in "$work"/prefix-*; do
        [ -d "$p" ] && WINEPREFIX="$p" "$WINESERVER" -k >/dev/null 2>&1 || true
    done
    for m in $(awk -v w="$work/" 'index($2, w) == 1 {print $2}' /proc/mounts); do umount "$m" 2>/dev/null || true; done
    [ -n "${KEEP_E2E_WORK:-}${PARVEL_KEEP_WORK_IN:-}" ] || rm -rf "$work"
    [ $own_display -eq 0 ] || parvel_release_display
}
parvel_traps cleanup

parvel_prefix_ready || parvel_fail "making the Wine prefix" "$PARVEL_LOGS/wineboot.log"
if [ -z "${DISPLAY:-}" ]; then
    own_display=1
    parvel_take_display virtual || parvel_fail "starting the virtual display" "$PARVEL_LOGS/xvfb.log"
fi
copies_started=$SECONDS
for ((i = 1; i <= jobs; i++)); do
    parvel_prefix_copy "$work/prefix-$i" || parvel_fail "copying the Wine prefix for worker $i"
    ln -sfn "$work" "$work/prefix-$i/dosdevices/$drive:"
done
echo "prefix copies for $jobs workers: $((SECONDS - copies_started))s"
# The test keys without their passphrases, made once for the whole run: with its passphrase each
# signature would derive the key's encryption key anew (600,000 rounds of PBKDF2, most of the CPU
# the signatures of a run cost). Only this run's folder holds them.
( umask 077 &&
    openssl pkey -in "$test_key.key" -passin "file:$test_key.passphrase" -out "$work/test-key.pem" &&
    openssl pkey -in "$reserve_key.key" -passin "file:$reserve_key.passphrase" -out "$work/reserve-key.pem" ) ||
    parvel_fail "reading the test keys"
# The installer's path as Wine sees it; a scenario that starts another exe (setup_exe of its own)
# has that one's path worked out at each start.
main_setup_exe=$setup_exe
main_setup_winpath=$(parvel_winpath "$setup_exe")
# Local noon today: a whole number of days before it falls on the day asked for, whatever a
# change to or from summer time did between.
today_noon=$(date -d 'today 12:00' +%s)

# --- helpers the scenarios use ------------------------------------------------------------

# The Windows path of a place under the work folder: win full/prg/DORNE.Exe -> P:\full\prg\DORNE.Exe
win() { local p="${1//\//\\}"; printf '%s:\\%s' "$DRIVE" "$p"; }

# DD_MM_YYYY of today minus N days, as the installer writes it into safety copies.
dated() { printf '%(%d_%m_%Y)T' $((today_noon - ${1:-0} * 86400)); }

# sign_package FILE [SEQUENCE] [KEY_FILE] [KEY_ID]: FILE.sig for the bytes FILE holds now, made
# with the openssl command line; by default with the test key, sequence 1. KEY_FILE has no
# passphrase; KEY_ID defaults to the test key's id.
sign_package() {
    parvel_sign_package "$1" "${2:-1}" "${3:-$work/test-key.pem}" "" "${4:-$test_key_id}"
}

# sign_with_reserve FILE SEQUENCE: FILE.sig made with the reserve test key.
sign_with_reserve() {
    parvel_sign_package "$1" "$2" "$work/reserve-key.pem" "" "$reserve_key_id"
}

# make_package DIR NAME MANIFEST_TEXT: the package DIR/NAME.TXE, sources relative to DIR/src,
# signed with the test key (sequence 1).
make_package() {
    local dir="$1" name="$2"
    mkdir -p "$work/$dir/src"
    printf '%s\n' "$3" >"$work/$dir/src/$name.manifest"
    local rc=0
    "$PARVEL_WINE" "$txepack_exe" build "$(win "$dir/src/$name.manifest")" -o "$(win "$dir/$name.TXE")" \
        >"$work/$dir/txepack.log" 2>&1 || rc=$?
    # txepack says why whenever it fails; 1 with no word and no package is Wine's loader ending the
    # start before txepack ran (as the fault suite sees it too): that start alone runs again, named.
    if [ "$rc" -eq 1 ] && [ ! -s "$work/$dir/txepack.log" ] && [ ! -e "$work/$dir/$name.TXE" ]; then
        echo "[wine-start] txepack build $name: ended with 1 before txepack wrote anything; started again"
        rc=0
        "$PARVEL_WINE" "$txepack_exe" build "$(win "$dir/src/$name.manifest")" -o "$(win "$dir/$name.TXE")" \
            >"$work/$dir/txepack.log" 2>&1 || rc=$?
    fi
    if [ "$rc" -ne 0 ]; then
        echo "txepack failed (exit code $rc):"
        cat "$work/$dir/txepack.log"
        # txepack says why whenever it fails. Wine's loader ends with 1 and no word when a server
        # it had to start for the prefix failed: the state of that server then tells more.
        if [ "$rc" -eq 1 ] && [ ! -s "$work/$dir/txepack.log" ]; then
            echo "nothing printed; Wine's server just after the start ended:"
            parvel_wine_state | sed 's/^/    /'
        fi
        return 1
    fi
    sign_package "$work/$dir/$name.TXE"
}

# drive DIR SCRIPT_TEXT [ARGUMENTS]: runs the driver on the script; the exe line comes first by
# itself, with ARGUMENTS (quotation marks allowed) on the installer's command line. With
# PARVEL_E2E_PACKAGE_ON_COMMAND_LINE=1 the script's first "open PATH" names the package on the
# command line instead, and the lines before it run before the start. E2E_BEFORE: script lines
# to run before the start; E2E_START=start_hidden starts on a window station nobody sees.
drive() {
    local dir="$1" arguments="${3:-}" before="" after="$2" exe=$main_setup_winpath
    [ "$setup_exe" = "$main_setup_exe" ] || exe=$(parvel_winpath "$setup_exe")
    if [ "${PARVEL_E2E_PACKAGE_ON_COMMAND_LINE:-}" = 1 ] && [ -z "$arguments" ]; then
        local line seen=0 lines=""
        while IFS= read -r line; do
            if [ $seen -eq 0 ] && [[ $line =~ ^open\ \"(.*)\"$ ]]; then
                arguments="\"${BASH_REMATCH[1]}\""
                before="$lines"
                lines=""
                seen=1
                continue
            fi
            lines+="$line"$'\n'
        done <<<"$2"
        [ $seen -eq 0 ] || after="$lines"
    fi
    {
        printf '%s' "${E2E_BEFORE:+$E2E_BEFORE$'\n'}$before"
        if [ -n "$arguments" ]; then
            printf '%s "%s" "%s"\n' "${E2E_START:-start}" "$exe" "${arguments//\"/\{Q\}}"
        else
            printf '%s "%s"\n' "${E2E_START:-start}" "$exe"
        fi
        printf '%s\n' "$after"
    } >"$work/$dir/script.txt"
    # Into a file, not a pipe: Wine's helper processes inherit the output and keep a pipe open.
    "$PARVEL_WINE" "$driver_exe" "$(win "$dir/script.txt")" >"$work/$dir/driver.log" 2>&1
    local rc=$?
    tr -d '\r' <"$work/$dir/driver.log"
    [ "$rc" -eq 0 ] || echo "driver exit code $rc"
    return "$rc"
}

fail_count=0
check_failed() {
    echo "CHECK FAILED: $*"
    fail_count=$((fail_count + 1))
}
# The checks read files with the shell's own read: a scenario makes hundreds of checks, and a
# process for each was a tenth of the run's CPU.
# expect_content FILE TEXT: FILE under the work folder holds exactly TEXT (line ends at its end
# aside).
expect_content() {
    local have=""
    if [ ! -f "$work/$1" ]; then
        check_failed "$1 is missing"
        return
    fi
    # read stops at a NUL byte and then says so: such a file is read whole, as before.
    if IFS= read -r -d '' have <"$work/$1"; then have=$(cat "$work/$1"); fi
    while [[ $have == *$'\n' ]]; do have=${have%$'\n'}; done
    [ "$have" = "$2" ] || check_failed "$1 holds \"${have:0:80}\", expected \"$2\""
}
# expect_record FILE LINES...: each line stands in the record FILE (CR LF lines) as given.
expect_record() {
    local file="$work/$1" line
    shift
    if [ ! -f "$file" ]; then
        check_failed "the record ${file#$work/} is missing"
        return
    fi
    local -A present=()
    while IFS= read -r line || [ -n "$line" ]; do
        present["_${line//$'\r'/}"]=1
    done <"$file"
    for line in "$@"; do
        [ -n "${present["_$line"]:-}" ] || check_failed "the record lacks \"$line\""
    done
}
# needs_file_dialog: ends a scenario as skipped where packages come on the command line.
needs_file_dialog() {
    if [ "${PARVEL_E2E_PACKAGE_ON_COMMAND_LINE:-}" = 1 ]; then
        echo "works the file-open dialog, which this run leaves out"
        return 77
    fi
}
expect_missing() { [ ! -e "$work/$1" ] || check_failed "$1 exists"; }
# expect_listing DIR NAMES...: exactly these entries are in DIR (no temporary files left).
expect_listing() {
    local dir="$1"
    shift
    local want have
    want=$(printf '%s\n' "$@" | sort)
    have=$(ls -A "$work/$dir" | sort)
    [ "$want" = "$have" ] || check_failed "$dir holds [$(echo $have)], expected [$(echo $want)]"
}

# mount_small_disk DIR KBYTES: a tmpfs of that size at DIR (needs root); false where impossible.
mount_small_disk() {
    mkdir -p "$work/$1"
    mount -t tmpfs -o "size=${2}k" parvel-e2e "$work/$1" 2>/dev/null
}

# Runs one scenario function in its own folder; its output goes to its log.
run_scenario() {
    local name="$1"
    mkdir -p "$work/$name"
    local start=$SECONDS
    fail_count=0
    local rc=0
    (
        set +e
        "scenario_$name" "$name"
        rc=$?
        [ $rc -eq 0 ] && [ $fail_count -eq 0 ] && exit 0
        [ $rc -eq 77 ] && exit 77
        exit 1
    ) >"$work/$name.log" 2>&1 || rc=$?
    local took=$((SECONDS - start))
    case $rc in
    0) echo "PASS $name (${took}s)" ;;
    77) echo "SKIP $name: $(tail -n 1 "$work/$name.log")" ;;
    *)
        echo "FAIL $name (${took}s)"
        sed 's/^/    /' "$work/$name.log"
        # The runs without /LOG keep their record in the worker's prefix: its last block says why
        # a program ended that the driver saw end.
        local record
        for record in "$WINEPREFIX"/drive_c/users/*/Temp/ParvelSetup.log; do
            [ -f "$record" ] || continue
            echo "    the last lines of the record in this worker's prefix:"
            tail -n 30 "$record" | tr -d '\r' | sed 's/^/      /'
        done
        ;;
    esac
    return $((rc == 77 ? 0 : rc))
}

# --- the run ------------------------------------------------------------------------------

started=$SECONDS
results="$work/results"
mkdir -p "$results"
queue="$work/queue"
echo 0 >"$queue"
# worker N: runs scenarios from the queue one after the other in prefix copy N, with one server
# for all of them, so that each program start costs little.
worker() {
    export WINEPREFIX="$work/prefix-$1"
    "$WINESERVER" -p 20 >/dev/null 2>&1 || true
    local n name
    while n=$(parvel_queue_next "$queue" ${#wanted[@]}) && [ -n "$n" ]; do
        name=${wanted[$n]}
        if ! declare -F "scenario_$name" >/dev/null; then
            echo "unknown scenario $name" >"$results/$name.out"
            echo 1 >"$results/$name.rc"
            continue
        fi
        rc=0
        run_scenario "$name" >"$results/$name.out" || rc=$?
        echo $rc >"$results/$name.rc"
    done
    "$WINESERVER" -k >/dev/null 2>&1 || true
}
pids=()
for ((i = 1; i <= jobs; i++)); do
    worker "$i" &
    pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid" || true; done

failed=0
for name in "${wanted[@]}"; do
    cat "$results/$name.out" 2>/dev/null || echo "$name did not run"
    rc=$(cat "$results/$name.rc" 2>/dev/null || echo 1)
    [ "$rc" -eq 0 ] || failed=$((failed + 1))
done
echo "end-to-end: ${#wanted[@]} scenarios, $failed failed, $((SECONDS - started))s"
[ $failed -eq 0 ]
