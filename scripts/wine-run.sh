#!/usr/bin/env bash
# Runs one Windows program under Wine in the project's prefix; CMake uses it as the
# emulator of the win32 build. Without DISPLAY it brings up a virtual display of its own.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/wine.sh"

# --i386: the 32-bit loader, for the 32-bit build (only where the kernel runs 32-bit code).
loader="$PARVEL_WINE"
if [ "${1:-}" = "--i386" ]; then
    loader=/usr/lib/wine/wine
    shift
fi

parvel_prefix_ready || exit 125
own_display=0
if [ -z "${DISPLAY:-}" ]; then
    parvel_start_xvfb || exit 125
    own_display=1
fi
"$loader" "$@"
rc=$?
if [ $own_display -eq 1 ]; then
    parvel_stop_xvfb
fi
exit $rc
