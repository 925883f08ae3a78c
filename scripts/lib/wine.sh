# Wine prefix and virtual display of the project; sourced, never run.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

PARVEL_PREFIX_REG="$PARVEL_ROOT/scripts/wine-prefix.reg"

# Makes the prefix once and reuses it. A prefix that a crashed or killed run left half made is
# made anew; a changed registry file is applied again. flock keeps parallel callers apart.
parvel_prefix_ready() {
    mkdir -p "$PARVEL_BUILD"
    (
        flock 9
        local marker="$WINEPREFIX/.parvel-ready"
        local want
        want=$(sha1sum "$PARVEL_PREFIX_REG" | cut -d' ' -f1)
        if [ -f "$marker" ] && [ -f "$WINEPREFIX/system.reg" ] && [ "$(cat "$marker")" = "$want" ]; then
            exit 0
        fi
        if [ ! -f "$marker" ] || [ ! -f "$WINEPREFIX/system.reg" ]; then
            log "creating Wine prefix $WINEPREFIX"
            "$WINESERVER" -k >/dev/null 2>&1 || true
            rm -rf "$WINEPREFIX"
            mkdir -p "$WINEPREFIX"
            DISPLAY= "$PARVEL_WINE" wineboot -u >/dev/null 2>&1 || true
            "$WINESERVER" -w
            # This Wine build does not find its own fonts: put them where Windows keeps fonts.
            cp -f /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
        fi
        DISPLAY= "$PARVEL_WINE" regedit /S "$(parvel_winpath "$PARVEL_PREFIX_REG")" >/dev/null 2>&1
        "$WINESERVER" -w
        echo "$want" >"$marker"
    ) 9>"$PARVEL_BUILD/.wine-prefix.lock"
}

# A Linux path as Wine sees it (Z: is the root); a string operation, no winepath call.
parvel_winpath() {
    local p
    p=$(readlink -f "$1")
    printf 'Z:%s' "${p//\//\\}"
}

# Starts Xvfb on a free display of its own choosing and exports DISPLAY; PARVEL_XVFB_PID names it.
parvel_start_xvfb() {
    local fifo
    fifo=$(mktemp -u)
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
    PARVEL_XVFB_PID=$!
    local num
    read -r -t 20 num <"$fifo" || true
    rm -f "$fifo"
    if [ -z "${num:-}" ]; then
        log "Xvfb did not start"
        return 1
    fi
    export DISPLAY=":$num"
    export PARVEL_XVFB_PID
}

parvel_stop_xvfb() {
    if [ -n "${PARVEL_XVFB_PID:-}" ]; then
        kill "$PARVEL_XVFB_PID" 2>/dev/null || true
        wait "$PARVEL_XVFB_PID" 2>/dev/null || true
        PARVEL_XVFB_PID=
    fi
}

# Ends every Wine process of the prefix (a crashed test may have left some behind).
parvel_stop_wine() {
    "$WINESERVER" -k >/dev/null 2>&1 || true
    "$WINESERVER" -w >/dev/null 2>&1 || true
}

# True where this kernel runs 32-bit programs, so that the 32-bit build can run under Wine too.
parvel_can_run_i386() {
    [ -x /usr/lib/wine/wine ] && /usr/lib/wine/wine --version >/dev/null 2>&1
}
