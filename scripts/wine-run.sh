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
if [ -z "${DISPLAY:-}" ]; then
    parvel_traps parvel_release_display
    parvel_take_display virtual || exit 125
fi
rc=0
"$loader" "$@" || rc=$?
exit $rc
