# Wine prefix and virtual display of the project; sourced, never run.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

PARVEL_PREFIX_REG="$PARVEL_ROOT/scripts/wine-prefix.reg"

# True where 32-bit programs run: natively, or through the qemu route that scripts/setup.sh
# registers where the kernel runs no 32-bit code.
parvel_can_run_i386() {
    [ -x "$PARVEL_WINE32" ] && "$PARVEL_WINE32" --version >/dev/null 2>&1
}

# True where 32-bit programs run through qemu (the binfmt_misc entry of scripts/setup.sh).
parvel_i386_through_qemu() {
    grep -qx enabled /proc/sys/fs/binfmt_misc/qemu-i386 2>/dev/null
}

# Makes the prefix once and reuses it. A prefix that a crashed or killed run left half made, or
# one made before 32-bit programs could run (its 32-bit half empty), is made anew; a changed
# registry file is applied again. flock keeps parallel callers apart.
parvel_prefix_ready() {
    mkdir -p "$PARVEL_BUILD" "$PARVEL_LOGS"
    (
        flock 9
        local marker="$WINEPREFIX/.parvel-ready"
        local want
        want=$(sha1sum "$PARVEL_PREFIX_REG" | cut -d' ' -f1)
        local whole=1
        [ -f "$marker" ] && [ -f "$WINEPREFIX/system.reg" ] || whole=0
        if parvel_can_run_i386 && [ ! -f "$WINEPREFIX/drive_c/windows/syswow64/kernel32.dll" ]; then
            whole=0
        fi
        if [ $whole -eq 1 ] && [ "$(cat "$marker")" = "$want" ]; then
            exit 0
        fi
        # An interrupted wineboot or regedit must not leave its server behind (nothing else runs
        # in a prefix that is being made or changed).
        trap '"$WINESERVER" -k >/dev/null 2>&1 || true' EXIT
        trap 'exit 130' INT
        trap 'exit 143' TERM
        if [ $whole -eq 0 ]; then
            log "creating Wine prefix $WINEPREFIX (about a minute where 32-bit programs run through qemu)"
            "$WINESERVER" -k >/dev/null 2>&1 || true
            "$WINESERVER" -w >/dev/null 2>&1 || true
            rm -rf "$WINEPREFIX"
            mkdir -p "$WINEPREFIX"
            # No display: wineboot's server must end before any program opens a window.
            DISPLAY= "$PARVEL_WINE" wineboot -u >"$PARVEL_LOGS/wineboot.log" 2>&1 || true
            "$WINESERVER" -w
            [ -f "$WINEPREFIX/system.reg" ] || { log "wineboot made no prefix (log: $PARVEL_LOGS/wineboot.log)"; exit 1; }
            if parvel_can_run_i386 && [ ! -f "$WINEPREFIX/drive_c/windows/syswow64/kernel32.dll" ]; then
                log "the prefix got no 32-bit half (log: $PARVEL_LOGS/wineboot.log)"
                exit 1
            fi
            # This Wine build does not find its own fonts: put them where Windows keeps fonts.
            cp -f /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
        fi
        DISPLAY= "$PARVEL_WINE" regedit /S "$(parvel_winpath "$PARVEL_PREFIX_REG")" >"$PARVEL_LOGS/regedit.log" 2>&1 ||
            { log "the registry settings could not be applied (log: $PARVEL_LOGS/regedit.log)"; exit 1; }
        "$WINESERVER" -w
        echo "$want" >"$marker"
        trap - EXIT
    ) 9>"$PARVEL_BUILD/.wine-prefix.lock"
}

# parvel_prefix_copy DEST: a copy of the project's prefix at DEST, for a worker that runs its
# programs beside others: named objects (the installer's mutex) and the machine's registry are
# per prefix, so workers in copies of their own never meet. A copy takes seconds, making a prefix
# with its 32-bit half a minute or more. The caller sets WINEPREFIX=DEST for the worker and ends
# its server ("$WINESERVER" -k) before removing it.
# The system folders, nine tenths of the prefix's 1.3 GB, are never written once the prefix is
# made: they are hard-linked; everything else (the registry, the users' and program folders) is
# copied.
parvel_prefix_copy() {
    local dst=$1 d
    local system=(drive_c/windows/system32 drive_c/windows/syswow64 drive_c/windows/winsxs)
    rm -rf "$dst"
    mkdir -p "$dst"
    # Other suites' programs run in the prefix meanwhile, and Wine's server now and then makes and
    # removes a file of its own in it: tar then says a folder "changed as we read it" and ends
    # with 1, though every file it copied is whole (the registry's files are replaced by rename,
    # never written in place). Only its fatal errors (2) count.
    tar -C "$WINEPREFIX" "${system[@]/#/--exclude=./}" --warning=no-file-changed -cf - . |
        tar -C "$dst" -xf -
    local status=("${PIPESTATUS[@]}")
    [ "${status[0]}" -le 1 ] && [ "${status[1]}" -eq 0 ] || return 1
    for d in "${system[@]}"; do
        # Another file system (a /tmp of its own) takes no hard links: a copy then.
        [ ! -d "$WINEPREFIX/$d" ] || cp -al "$WINEPREFIX/$d" "$dst/$d" 2>/dev/null ||
            { rm -rf "${dst:?}/$d" && cp -a "$WINEPREFIX/$d" "$dst/$d"; } || return 1
    done
    rm -f "$dst/.parvel-ready"
}

# parvel_wine_state: the prefix's Wine server as a start that ended without a word left it: its
# folder (Debian's Wine names it in the prefix's file "wineserver", under TMPDIR), what lies there,
# and the server running from it. A Windows program that ends with 1 and prints nothing is one
# whose start of that server failed (Wine's loader then ends with the server's status).
parvel_wine_state() {
    local name dir pid
    name=$(cat "$WINEPREFIX/wineserver" 2>/dev/null || true)
    dir="${TMPDIR:-/tmp}/$name/server-$(stat -c %D "$WINEPREFIX")-$(printf %x "$(stat -c %i "$WINEPREFIX")")"
    echo "at $(date +%T.%N), the server's folder $dir:"
    ls -la --time-style=full-iso "$dir" 2>&1 | sed 's/^/  /'
    local running=0
    for pid in $(pgrep -x wineserver64 || true); do
        [ "$(readlink "/proc/$pid/cwd" 2>/dev/null)" = "$dir" ] || continue
        ps -o pid,lstart,etimes,stat,args -p "$pid" | sed 's/^/  /'
        running=1
    done
    [ $running -eq 1 ] || echo "  no server of this prefix runs"
}

# A Linux path as Wine sees it (Z: is the root); a string operation, no winepath call.
parvel_winpath() {
    local p
    p=$(readlink -f "$1")
    printf 'Z:%s' "${p//\//\\}"
}

# Starts Xvfb on a free display of its own choosing and exports DISPLAY; PARVEL_XVFB_PID names
# it. A display that does not come up within 20 s is killed.
parvel_start_xvfb() {
    local fifo
    fifo=$(mktemp -u)
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$fifo" >"$PARVEL_LOGS/xvfb.log" 2>&1 &
    PARVEL_XVFB_PID=$!
    export PARVEL_XVFB_PID
    local num=""
    read -r -t 20 num <"$fifo" || true
    rm -f "$fifo"
    if [ -z "$num" ]; then
        parvel_stop_xvfb
        log "the virtual display did not come up within 20 s (log: $PARVEL_LOGS/xvfb.log)"
        return 1
    fi
    export DISPLAY=":$num"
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

# parvel_take_display [virtual]: this script alone shows Wine windows from the prefix until it
# ends. A wineserver keeps the display it was started with, so none started for another display
# may be reused: whatever runs in the prefix is ended first. With "virtual" (or without DISPLAY)
# a virtual display of its own is started. parvel_release_display undoes both.
parvel_take_display() {
    mkdir -p "$PARVEL_BUILD" "$PARVEL_LOGS"
    exec {PARVEL_DISPLAY_LOCK}>"$PARVEL_BUILD/.wine-display.lock"
    if ! flock -n "$PARVEL_DISPLAY_LOCK"; then
        log "waiting for another run in this prefix to end"
        flock -w 900 "$PARVEL_DISPLAY_LOCK" || {
            log "another run in this prefix held it for 15 minutes ($PARVEL_BUILD/.wine-display.lock)"
            return 1
        }
    fi
    parvel_stop_wine
    if [ "${1:-}" = virtual ] || [ -z "${DISPLAY:-}" ]; then
        parvel_start_xvfb || return 1
    fi
}

# parvel_anchor_prefix: an idle program keeps the prefix's server and its system programs
# (services.exe, explorer.exe and the rest) running until parvel_release_display. Wine starts
# those from whichever program comes first, and they keep that program's output open until the
# prefix has been idle: without the anchor, a test runner that happened to come first ended for
# CTest only with the last suite beside it (win64's dates_tests took 33-51 s for its 0.3 s), and
# every runner that came after an idle moment started them all again. The anchor waits for a line
# on a pipe whose only writer is a sleep of its own (a writer that the suites' programs inherited
# would keep it open): ending the sleep ends the anchor.
parvel_anchor_prefix() {
    local fifo
    fifo=$(mktemp -u)
    mkfifo "$fifo"
    "$PARVEL_WINE" cmd /c "set /p anchor=" <"$fifo" >/dev/null 2>&1 &
    sleep infinity >"$fifo" &
    PARVEL_ANCHOR_WRITER=$!
    # Once a second program has run, the anchor has started the system programs.
    "$PARVEL_WINE" cmd /c exit </dev/null >/dev/null 2>&1 || true
    rm -f "$fifo"
}

parvel_release_anchor() {
    if [ -n "${PARVEL_ANCHOR_WRITER:-}" ]; then
        kill "$PARVEL_ANCHOR_WRITER" 2>/dev/null || true
        wait "$PARVEL_ANCHOR_WRITER" 2>/dev/null || true
        # The anchor ends at the end of its input; one that did not is ended with the prefix's
        # programs (parvel_stop_wine), never waited for here.
        PARVEL_ANCHOR_WRITER=
    fi
}

parvel_release_display() {
    parvel_release_anchor
    if [ -n "${PARVEL_DISPLAY_LOCK:-}" ]; then
        parvel_stop_wine
    fi
    parvel_stop_xvfb
    if [ -n "${PARVEL_DISPLAY_LOCK:-}" ]; then
        exec {PARVEL_DISPLAY_LOCK}>&-
        PARVEL_DISPLAY_LOCK=
    fi
}

# parvel_end_left_behind: the Wine processes of a suite's own prefix (a copy of the project's), and
# an Xvfb that a suite started, that still hold this script's display lock once CTest has ended:
# CTest ends a suite at its timeout without its clean-up, and what that suite started would hold
# the lock and the cores for the suites after it. Each such prefix's server is ended (what then
# remains, killed), and named in one line with its folder, which is kept for its diagnostics.
parvel_end_left_behind() {
    local lock="$PARVEL_BUILD/.wine-display.lock" fd pid exe prefix
    local -A prefixes=()
    for fd in /proc/[0-9]*/fd/*; do
        [ "$(readlink "$fd" 2>/dev/null)" = "$lock" ] || continue
        pid=${fd#/proc/}
        pid=${pid%%/*}
        exe=$(readlink "/proc/$pid/exe" 2>/dev/null) || continue
        case $exe in
        */Xvfb)
            [ "$pid" = "${PARVEL_XVFB_PID:-}" ] && continue
            log "ended the virtual display $pid that a suite left running"
            kill "$pid" 2>/dev/null || true
            ;;
        /usr/lib/wine/* | */qemu-i386-static)
            prefix=$(tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | sed -n 's/^WINEPREFIX=//p')
            [ -n "$prefix" ] && [ "$prefix" != "$WINEPREFIX" ] || continue
            prefixes[$prefix]+=" $pid"
            ;;
        esac
    done
    for prefix in "${!prefixes[@]}"; do
        WINEPREFIX="$prefix" "$WINESERVER" -k >/dev/null 2>&1 || true
        sleep 1
        # shellcheck disable=SC2086
        kill -KILL ${prefixes[$prefix]} 2>/dev/null || true
        log "ended $(wc -w <<<"${prefixes[$prefix]}") Wine processes that a suite left running in its prefix $prefix (its folder kept)"
    done
}

# The installer's own folder (an elevated run's journal, lock and audit trail) as Windows names it,
# for the end-to-end and fault suites; parvel_own_dir: the same on the Linux side of $WINEPREFIX.
# Matched as a fixed string, never as a pattern ("(x86)").
OWN_FOLDER='C:\Program Files (x86)\Parvel Setup'
parvel_own_dir() {
    local relative=${OWN_FOLDER#C:\\}
    printf '%s/drive_c/%s' "$WINEPREFIX" "${relative//\\//}"
}
