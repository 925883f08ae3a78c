#!/usr/bin/env bash
# Sets up, builds and starts the installer under Wine. With a display (DISPLAY set) the operator
# works the window; without one the program runs on a virtual display.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/wine.sh"
cd "$PARVEL_ROOT"

"$PARVEL_ROOT/scripts/setup.sh" || exit 1
mkdir -p "$PARVEL_BUILD"
# The 64-bit build runs on every machine; the 32-bit product only where the kernel runs 32-bit code.
cmake --preset win64 >"$PARVEL_BUILD/configure-win64.log" 2>&1 || { cat "$PARVEL_BUILD/configure-win64.log"; exit 1; }
cmake --build --preset win64 --target parvel_setup || exit 1
parvel_prefix_ready || exit 1

own_display=0
if [ -z "${DISPLAY:-}" ]; then
    parvel_start_xvfb || exit 1
    own_display=1
fi
"$PARVEL_WINE" "$PARVEL_BUILD/win64/setup/ParvelSetup.exe" &
pid=$!
if [ $own_display -eq 1 ]; then
    sleep 5
    log "no display: the window ran on a virtual display and is closed again"
    kill $pid 2>/dev/null
fi
wait $pid
parvel_stop_wine
parvel_stop_xvfb
