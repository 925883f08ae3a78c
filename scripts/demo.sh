#!/usr/bin/env bash
# Builds the installer and the package tool, makes the demo package C:\DEMO.TXE inside the
# project's Wine prefix and starts the installer. With a display (DISPLAY set) the operator picks
# the package from C:\ and works the window. Without one the same demo runs by itself on a
# virtual display, driven through the window's messages, and a screenshot of each stage is saved
# under build/demo/.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/wine.sh"
cd "$PARVEL_ROOT"

"$PARVEL_ROOT/scripts/setup.sh" || exit 1
mkdir -p "$PARVEL_BUILD"
# The 64-bit build runs on every machine; the 32-bit product only where the kernel runs 32-bit code.
if ! parvel_can_run_i386; then
    log "this kernel runs no 32-bit programs: the demo runs the 64-bit build of the same sources"
fi
bin="${PARVEL_WIN64_BUILD:-$PARVEL_BUILD/win64}"
cmake --preset win64 -B "$bin" >"$PARVEL_BUILD/configure-win64.log" 2>&1 ||
    { cat "$PARVEL_BUILD/configure-win64.log"; exit 1; }
cmake --build "$bin" -j 2 --target parvel_setup txepack parvel_e2e_driver || exit 1
parvel_prefix_ready || exit 1

setup_exe="$bin/setup/ParvelSetup.exe"
drive_c="$WINEPREFIX/drive_c"

# The programs as they were before the update: an old readme and settings, and three old safety
# copies of the settings, of which the installation erases the two older than a week.
demo_dir="$drive_c/ParvelDemo"
rm -rf "$demo_dir"
mkdir -p "$demo_dir"
printf 'Parvel measuring system - version 2.0\r\n' >"$demo_dir/LIESMICH.Txt"
printf '[Messung]\r\nVersion=2.0\r\nEinheit=mm\r\n' >"$demo_dir/MESSWERT.Ini"
for days in 3 30 40; do
    printf 'an older version\r\n' >"$demo_dir/MESSWERT_bis_$(date -d "-$days days" +%d_%m_%Y).Ini"
done

log "making the demo package C:\\DEMO.TXE"
"$PARVEL_WINE" "$bin/txepack/txepack.exe" build "$(parvel_winpath demo/demo.manifest)" -o 'C:\DEMO.TXE' ||
    exit 1

if [ -n "${DISPLAY:-}" ]; then
    log "starting the installer: choose C:\\DEMO.TXE in the file dialog"
    "$PARVEL_WINE" "$setup_exe"
    rc=$?
    log "the installer ended; the demo files are in $demo_dir"
    exit $rc
fi

# No display: the same demo on a virtual display, steered by the end-to-end driver.
shots="$PARVEL_BUILD/demo"
rm -rf "$shots"
mkdir -p "$shots"
parvel_start_xvfb || exit 1
trap parvel_stop_xvfb EXIT
stage_dir="$(parvel_winpath "$shots")"
# The controls by their names in setup/main_window_ids.h, which the driver knows.
cat >"$shots/demo-script.txt" <<SCRIPT
start "$(parvel_winpath "$setup_exe")"
open "C:\\DEMO.TXE"
main
text Label1 "PARVEL DEMO"
contains Memo1 " 3. Erasing of no longer used files:"
stage 1-package-read "$stage_dir"
select ComboBox1 1
contains Memo1 " Dieses Installationsprogrammm wird auf Ihrem Rechner die folgenden Änderungen durchführen:"
stage 2-plan-german "$stage_dir"
click Button2
contains Memo1 " 2. Austauschen der folgenden Programmdateien durch neuere Versionen:"
stage 3-progress "$stage_dir"
see_message "Installation erfolgreich abgeschlossen !"
print Memo1
stage 4-result "$stage_dir"
message "Installation erfolgreich abgeschlossen !"
exit 0
SCRIPT
log "no display: running the demo on a virtual display"
driver_log="$shots/driver.log"
"$PARVEL_WINE" "$bin/tests/e2e/parvel_e2e_driver.exe" "$(parvel_winpath "$shots/demo-script.txt")" \
    >"$driver_log" 2>&1 &
driver=$!
# At each stage the driver waits until its picture is taken.
for stage in 1-package-read 2-plan-german 3-progress 4-result; do
    while ! grep -q "STAGE $stage" "$driver_log" 2>/dev/null; do
        kill -0 $driver 2>/dev/null || break 2
        sleep 0.1
    done
    import -window root "$shots/$stage.png"
    touch "$shots/$stage.go"
done
wait $driver
rc=$?
rm -f "$shots"/*.go
echo
echo "Progress of the installation as the window showed it:"
sed -n '/^ -------------- /,/^message: /p' "$driver_log" | tr -d '\r' | grep -v -e '^STAGE ' -e '^message: '
echo
if [ $rc -ne 0 ]; then
    tr -d '\r' <"$driver_log"
    log "the demo failed (driver exit code $rc)"
    exit 1
fi
log "screenshots of each stage: $(ls "$shots"/*.png | tr '\n' ' ')"
log "installed files: $(cd "$demo_dir" && find . -type f | sort | tr '\n' ' ')"
