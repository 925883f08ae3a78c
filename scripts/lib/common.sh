# Shared settings and helpers of the project's scripts; sourced, never run. Every script runs
# under "set -euo pipefail", stops at the first failing step and says in one line what failed
# and where its log is.
PARVEL_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
export PARVEL_ROOT
export PARVEL_BUILD="${PARVEL_BUILD:-$PARVEL_ROOT/build}"
export PARVEL_LOGS="$PARVEL_BUILD/logs"
# Parallel build jobs: one per core.
PARVEL_JOBS=$(nproc)

# One Wine prefix of the project's own, inside the build folder; never ~/.wine.
export WINEPREFIX="${PARVEL_WINEPREFIX:-$PARVEL_BUILD/wine-prefix}"
# The demo's copy of it (scripts/demo.sh), kept until the next demo so that its files can be looked at.
PARVEL_DEMO_PREFIX="$PARVEL_BUILD/demo-prefix"
# The prefix is 64-bit with a 32-bit half. Programs are started through the 64-bit loader, which
# hands 32-bit exes to the 32-bit one by itself (Debian's "wine" script would pick the 32-bit
# loader for everything).
export WINEARCH=win64
export WINELOADER=/usr/lib/wine/wine64
export WINESERVER=/usr/lib/wine/wineserver64
PARVEL_WINE="$WINELOADER"
PARVEL_WINE32=/usr/lib/wine/wine
# Wine says nothing of its own unless asked (PARVEL_WINEDEBUG=+seh: exceptions, for a crash).
export WINEDEBUG="${PARVEL_WINEDEBUG:--all}"
export WINEDLLOVERRIDES="mscoree,mshtml="
# Wine takes its user locale from LANG: one fixed locale for every Wine command of a run.
export LANG=C.UTF-8
unset LC_ALL LC_MESSAGES

log() { printf '[parvel] %s\n' "$*" >&2; }

# parvel_fail WHAT [LOG]: the one line that says what failed and where to look; ends the script.
parvel_fail() {
    if [ -n "${2:-}" ]; then
        log "FAILED: $1 (log: $2)"
    else
        log "FAILED: $1"
    fi
    exit 1
}

# parvel_logged LOG WHAT COMMAND...: runs COMMAND with its output in LOG; on failure shows the
# log's end and fails with WHAT.
parvel_logged() {
    local file="$1" what="$2"
    shift 2
    mkdir -p "$(dirname "$file")"
    if ! "$@" >"$file" 2>&1; then
        tail -n 30 "$file" >&2
        parvel_fail "$what" "$file"
    fi
}

# parvel_build PRESET [-DVAR=VALUE...] [TARGET...]: configures and builds one preset (all targets
# when none are named) with the cache settings given; the build's progress shows, its whole output
# is kept in the log.
parvel_build() {
    local preset="$1"
    shift
    local settings=()
    while [ $# -gt 0 ] && [[ $1 == -D* ]]; do
        settings+=("$1")
        shift
    done
    local targets=()
    [ $# -eq 0 ] || targets=(--target "$@")
    parvel_logged "$PARVEL_LOGS/configure-$preset.log" "configuring preset $preset" \
        cmake --preset "$preset" "${settings[@]}"
    log "building preset $preset${targets:+ (${*})}"
    if ! cmake --build --preset "$preset" -j "$PARVEL_JOBS" "${targets[@]}" 2>&1 | tee "$PARVEL_LOGS/build-$preset.log"; then
        parvel_fail "building preset $preset" "$PARVEL_LOGS/build-$preset.log"
    fi
}

# parvel_queue_next FILE COUNT: the next index below COUNT from a queue that workers share (FILE
# holds the next one, made with 0), or nothing once all are taken.
parvel_queue_next() {
    (
        flock 8
        local n
        n=$(cat "$1")
        echo $((n + 1)) >"$1"
        [ "$n" -lt "$2" ] && echo "$n"
    ) 8>"$1.lock"
}

# parvel_traps CLEANUP: CLEANUP runs on every way out (success, failure, Ctrl-C, kill).
parvel_traps() {
    # shellcheck disable=SC2064
    trap "$1" EXIT
    trap 'log "interrupted"; exit 130' INT
    trap 'log "terminated"; exit 143' TERM
    trap 'log "hung up"; exit 129' HUP
}
