# Shared settings of the project's scripts; sourced, never run.
PARVEL_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
export PARVEL_ROOT
export PARVEL_BUILD="${PARVEL_BUILD:-$PARVEL_ROOT/build}"

# One Wine prefix of the project's own, inside the build folder; never ~/.wine.
export WINEPREFIX="${PARVEL_WINEPREFIX:-$PARVEL_BUILD/wine-prefix}"
# The prefix is 64-bit and is driven by the 64-bit loader directly: the Windows tests run a
# 64-bit build of the same sources, because this machine's kernel has no 32-bit execution
# (ia32 emulation is off). Debian's "wine" script would pick the 32-bit loader when present.
export WINEARCH=win64
export WINELOADER=/usr/lib/wine/wine64
export WINESERVER=/usr/lib/wine/wineserver64
PARVEL_WINE="$WINELOADER"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
# Wine takes its user locale from LANG: one fixed locale for every Wine command of a run.
export LANG=C.UTF-8
unset LC_ALL LC_MESSAGES

log() { printf '[parvel] %s\n' "$*" >&2; }
