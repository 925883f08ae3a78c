#!/usr/bin/env bash
# Runs one Windows program under Wine in the project's prefix; CMake uses it as the emulator of
# the Windows builds. Without DISPLAY it brings up a virtual display of its own for the run.
# Usage: wine-run.sh [--i386] PROGRAM [ARGS...]   (--i386: a 32-bit program, the 32-bit loader)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/wine.sh"

loader="$PARVEL_WINE"
if [ "${1:-}" = "--i386" ]; then
    loader="$PARVEL_WINE32"
    shift
    parvel_can_run_i386 || { log "32-bit programs do not run here: run scripts/setup.sh first"; exit 125; }
fi

parvel_prefix_ready || exit 125
# PARVEL_OWN_PREFIX=1 (a suite's ENVIRONMENT): the program runs in a copy of the project's prefix
# of its own, removed after it. What it leaves in the machine's registry and folders (journal
# registrations, installed sequences, temporary folders) then never reaches the prefix that the
# other suites copy, while it runs beside them or after it.
own_prefix=""
display=0
cleanup() {
    if [ -n "$own_prefix" ]; then
        WINEPREFIX="$own_prefix/prefix" "$WINESERVER" -k >/dev/null 2>&1 || true
        rm -rf "$own_prefix"
    fi
    [ $display -eq 0 ] || parvel_release_display
}
parvel_traps cleanup
if [ "${PARVEL_OWN_PREFIX:-}" = 1 ]; then
    own_prefix=$(mktemp -d "${TMPDIR:-/tmp}/parvel-prefix.XXXXXX")
    parvel_prefix_copy "$own_prefix/prefix" || { log "copying the Wine prefix failed"; exit 125; }
    export WINEPREFIX="$own_prefix/prefix"
fi
if [ -z "${DISPLAY:-}" ]; then
    display=1
    parvel_take_display virtual || exit 125
fi
rc=0
"$loader" "$@" || rc=$?
exit $rc
