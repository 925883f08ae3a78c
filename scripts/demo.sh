#!/usr/bin/env bash
# Builds the installer (the shipped 32-bit exe) and the package tool, lays out an old installation
# in C:\ParvelDemo of the project's Wine prefix, makes the demo package C:\DEMO.TXE and starts the
# installer with it on its command line. With a display (DISPLAY set) the operator works the
# window. Without one the same demo runs by itself on a virtual display, driven through the
# window's messages: it prints the progress text and saves a screenshot of each stage under
# build/demo/.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/wine.sh"
cd "$PARVEL_ROOT"

"$PARVEL_ROOT/scripts/setup.sh" || parvel_fail "setting up the machine (scripts/setup.sh)"
mkdir -p "$PARVEL_LOGS"
parvel_can_run_i386 || parvel_fail "32-bit programs do not run here (scripts/setup.sh routes them through qemu)"
# The 32-bit exe is started with the package on its command line: under qemu the common
# file-open dialog fails to start more often than not.
preset=win32
bin="$PARVEL_BUILD/$preset"
parvel_build "$preset" parvel_setup parvel_e2e_driver
# The package is made by the 64-bit txepack: under qemu the 32-bit tool's build threads crash.
parvel_build win64 txepack

setup_exe="$bin/setup/ParvelSetup.exe"
shots="$PARVEL_BUILD/demo"
driver=""
cleanup() {
    [ -z "$driver" ] || kill "$driver" 2>/dev/null || true
    parvel_release_display
    rm -f "$shots"/*.go
}
parvel_traps cleanup
parvel_prefix_ready || parvel_fail "making the Wine prefix" "$PARVEL_LOGS/wineboot.log"
# The demo works in a copy of the project's prefix, kept in build/demo-prefix until the next demo:
# what its run leaves (the installer's folder and trail, its registry keys, the demo's installed
# sequences) must never reach the prefix that the test suites copy.
parvel_prefix_copy "$PARVEL_DEMO_PREFIX" || parvel_fail "copying the Wine prefix for the demo"
export WINEPREFIX="$PARVEL_DEMO_PREFIX"
drive_c="$WINEPREFIX/drive_c"
# The display comes first: every Wine program of the demo, the package tool too, must talk to
# the wineserver of this display.
headless=0
[ -n "${DISPLAY:-}" ] || headless=1
parvel_take_display || parvel_fail "starting the virtual display" "$PARVEL_LOGS/xvfb.log"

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
rm -f "$drive_c/DEMO.TXE"
parvel_logged "$PARVEL_LOGS/demo-txepack.log" "making the demo package with txepack" \
    "$PARVEL_WINE" "$PARVEL_BUILD/win64/txepack/txepack.exe" build "$(parvel_winpath demo/demo.manifest)" -o 'C:\DEMO.TXE'
# Signed with the test key that the development builds trust, so that the demo shows a verified
# installation; the sequence is the UTC time, as the README advises makers.
source "$PARVEL_ROOT/scripts/lib/sign_package.sh"
parvel_sign_package "$drive_c/DEMO.TXE" "$(date -u +%Y%m%d%H%M)" "$PARVEL_ROOT/tests/keys/parvel-TEST-ONLY-key.key" \
    "$PARVEL_ROOT/tests/keys/parvel-TEST-ONLY-key.passphrase" "$(cut -d' ' -f2 "$PARVEL_ROOT/tests/keys/parvel-TEST-ONLY-key.pub")" ||
    parvel_fail "signing the demo package"

if [ $headless -eq 0 ]; then
    log "starting the installer with C:\\DEMO.TXE"
    rc=0
    "$PARVEL_WINE32" "$setup_exe" 'C:\DEMO.TXE' || rc=$?
    log "the installer ended (exit code $rc); the demo files are in $demo_dir"
    # Installed (0) or closed by the operator (2) are both ends of a demo.
    [ $rc -eq 0 ] || [ $rc -eq 2 ] || parvel_fail "the installer ended with exit code $rc"
    exit 0
fi

# No display: the same demo on a virtual display, steered by the end-to-end driver.
rm -rf "$shots"
mkdir -p "$shots"
stage_dir="$(parvel_winpath "$shots")"
# The controls by their names in setup/window/main_window_ids.h, which the driver knows.
cat >"$shots/demo-script.txt" <<SCRIPT
start "$(parvel_winpath "$setup_exe")" "C:\\DEMO.TXE"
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
"$PARVEL_WINE32" "$bin/tests/e2e/parvel_e2e_driver.exe" "$(parvel_winpath "$shots/demo-script.txt")" \
    >"$driver_log" 2>&1 &
driver=$!
# At each stage the driver waits until its picture is taken.
for stage in 1-package-read 2-plan-german 3-progress 4-result; do
    while ! grep -q "STAGE $stage" "$driver_log" 2>/dev/null; do
        kill -0 "$driver" 2>/dev/null || break 2
        sleep 0.1
    done
    import -window root "$shots/$stage.png"
    touch "$shots/$stage.go"
done
rc=0
wait "$driver" || rc=$?
driver=""
echo
echo "Progress of the installation as the window showed it:"
sed -n '/^ -------------- /,/^message: /p' "$driver_log" | tr -d '\r' | grep -v '^STAGE ' | sed 's/^message: //' || true
echo
if [ $rc -ne 0 ]; then
    tr -d '\r' <"$driver_log"
    parvel_fail "the demo's installer run (driver exit code $rc)" "$driver_log"
fi
log "screenshots of each stage: $(ls "$shots"/*.png | tr '\n' ' ')"
log "installed files: $(cd "$demo_dir" && find . -type f | sort | tr '\n' ' ')"
