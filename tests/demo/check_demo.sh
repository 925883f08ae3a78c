#!/usr/bin/env bash
# The README's first command as a new user runs it without a display: scripts/demo.sh must end
# well, print the installation's progress ending in the success message, leave four real
# screenshots of the window, and leave the demo folder updated.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../scripts/lib/wine.sh"

failures=0
fail() {
    echo "CHECK FAILED: $*"
    failures=$((failures + 1))
}

out="$PARVEL_LOGS/demo-output.log"
mkdir -p "$PARVEL_LOGS"
rc=0
env -u DISPLAY bash "$PARVEL_ROOT/scripts/demo.sh" >"$out" 2>&1 || rc=$?
if [ $rc -ne 0 ]; then
    tail -n 40 "$out"
    echo "CHECK FAILED: scripts/demo.sh exited with $rc (output: $out)"
    exit 1
fi

# The progress text: the plan's sections done, then the success message as its last line.
progress=$(sed -n '/^Progress of the installation/,$p' "$out" | sed '1d' | sed '/^$/d' | grep -v '^\[parvel\]' || true)
grep -q '^ 2. Austauschen der folgenden Programmdateien' <<<"$progress" || fail "no exchange section in the progress text"
[ "$(tail -n 1 <<<"$progress")" = "Installation erfolgreich abgeschlossen !" ] ||
    fail "the progress text ends with \"$(tail -n 1 <<<"$progress")\", not the success message"

# The pictures: each a screenshot of the whole virtual screen with the window on it, never a
# black or blank one; the plan shows the memo's blue-green (aqua) background over a large area.
shots="$PARVEL_BUILD/demo"
for stage in 1-package-read 2-plan-german 3-progress 4-result; do
    pic="$shots/$stage.png"
    if [ ! -s "$pic" ]; then
        fail "$stage.png is missing"
        continue
    fi
    size=$(identify -format '%wx%h' "$pic")
    [ "$size" = 1024x768 ] || fail "$stage.png is $size, not the screen's 1024x768"
    colours=$(identify -format '%k' "$pic")
    [ "$colours" -ge 8 ] || fail "$stage.png holds only $colours colours: no window on it"
done
if [ -s "$shots/2-plan-german.png" ]; then
    aqua=$(convert "$shots/2-plan-german.png" -fill black +opaque '#00FFFF' -fill white -opaque '#00FFFF' \
        -format '%[fx:int(mean*w*h)]' info:)
    [ "$aqua" -ge 20000 ] || fail "the plan's picture holds $aqua aqua pixels, the memo would give more than 20000"
fi

# The demo folder: the new files in place, the old readme and settings kept as today's safety
# copies, the copy of three days ago kept, the two older than a week gone.
demo_dir="$PARVEL_DEMO_PREFIX/drive_c/ParvelDemo"
today=$(date +%d_%m_%Y)
same() { cmp -s "$PARVEL_ROOT/demo/files/$2" "$demo_dir/$1" || fail "$1 is not the new $2"; }
same LIESMICH.Txt LIESMICH.Txt
same MESSWERT.Ini MESSWERT.Ini
same Daten/KALIBER.Dat KALIBER.Dat
grep -q 'version 2.0' "$demo_dir/LIESMICH_bis_$today.Txt" 2>/dev/null || fail "no safety copy of the old readme"
grep -q 'Version=2.0' "$demo_dir/MESSWERT_bis_$today.Ini" 2>/dev/null || fail "no safety copy of the old settings"
[ -f "$demo_dir/MESSWERT_bis_$(date -d '-3 days' +%d_%m_%Y).Ini" ] || fail "the safety copy of three days ago is gone"
for days in 30 40; do
    old="MESSWERT_bis_$(date -d "-$days days" +%d_%m_%Y).Ini"
    [ ! -e "$demo_dir/$old" ] || fail "the old safety copy $old is still there"
done

# With a display the demo opens the window for the operator and waits for it: seen on a display
# of this check's own, then closed as an operator would (Alt+F4); the demo must then end by itself.
operator_out="$PARVEL_LOGS/demo-operator.log"
demo_pid=""
finish() {
    [ -z "$demo_pid" ] || kill "$demo_pid" 2>/dev/null || true
    [ -z "$demo_pid" ] || wait "$demo_pid" 2>/dev/null || true
    parvel_stop_xvfb
}
parvel_traps finish
parvel_start_xvfb || parvel_fail "starting the operator's display" "$PARVEL_LOGS/xvfb.log"
bash "$PARVEL_ROOT/scripts/demo.sh" >"$operator_out" 2>&1 &
demo_pid=$!
window=$(timeout 180 xdotool search --sync --onlyvisible --name '^Parvel Setup' 2>/dev/null | head -n 1 || true)
if [ -z "$window" ]; then
    fail "with a display, no installer window appeared (output: $operator_out)"
else
    xdotool windowfocus --sync "$window" key alt+F4 || true
    for _ in $(seq 1 300); do
        kill -0 "$demo_pid" 2>/dev/null || break
        sleep 0.2
    done
    if kill -0 "$demo_pid" 2>/dev/null; then
        fail "with a display, the demo did not end when its window was closed (output: $operator_out)"
    else
        wait "$demo_pid" || fail "with a display, the demo failed (output: $operator_out)"
    fi
    demo_pid=""
fi

if [ $failures -ne 0 ]; then
    echo "demo: $failures check(s) failed (output: $out)"
    exit 1
fi
echo "demo: passed (screenshots in $shots)"
