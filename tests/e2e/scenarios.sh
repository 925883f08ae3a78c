# The end-to-end scenarios; sourced by run_e2e.sh, which provides win, dated, make_package,
# drive, expect_* and mount_small_disk. Each scenario gets its folder name as $1 and works in
# $work/$1, which the installer sees as $(win "$1"). The driver's scripts name the main window's
# controls as setup/window/main_window_ids.h does (Label1, ComboBox1, Button2, Memo1, ...).

ALL_SCENARIOS=(full language exit_before_install cancel_open unreadable_package dorne server_three server_four server_five
    server_wrap checksum damaged_block read_only held_open disk_full copy_failed_undone copy_failed_no
    copy_failed_yes argument_spaces argument_missing argument_checksum held_open_no silent_full silent_german
    silent_server silent_damaged silent_held silent_running two_records unwritable_record bad_switches
    window_record window_running window_dir_proposal silent_safety_error quoted_folders folder_with_dot
    record_folder_made no_desktop wait_for_lock second_installation verify verify_marked crash_recorded
    handler_errors old_lock_name verify_interrupted all_or_nothing signed_good signed_refusals signed_rollback unsigned_ask
    keyless planted_dlls record_links record_under_link rollback_spellings planted_journals planted_journal_folder
    unelevated_journal journal_held_foreign journal_read_during_run
    package_read_once rollback_after_commit unelevated_rollback rotation_rollback audit_trail
    audit_previous_line audit_linked_trail audit_stuffed_trail audit_lost_key audit_lost_block earlier_journal earlier_trail
    earlier_lock_held own_folder_made_first own_folder_replaced_journal)

# The plan's last heading: once shown, the package has been read. A click that comes before (the
# window can be visible before Wine activates it, and activation reads a package named on the
# command line) would start an installation of nothing.
PLAN_END=' 3. Erasing of no longer used files:'

SUCCESS='Installation successful !'
FAILURE='Installation not successful !!!{CR}{LF}Please clear reason of the error and try again !'

# put DIR/FILE TEXT: a file with exactly TEXT (no line end).
put() {
    local dir="$work/$1"
    dir=${dir%/*}
    [ -d "$dir" ] || mkdir -p "$dir"
    printf '%s' "$2" >"$work/$1"
}

# A full installation: safety copies by rename and by copy, a silent ".xy" item, a new
# directory, and the clean-up of copies dated 1/2/3/20, 10/20/30/40 days and two of any age.
scenario_full() {
    local d=$1 P T
    P=$(win "$d")
    T=$(dated 0)
    put "$d/prg/DORNE.Exe" "old dorne"
    put "$d/prg/HELP.Txt" "old help"
    put "$d/prg/CONF.xyz" "old conf"
    local n
    for n in 1 2 3 20; do put "$d/prg/OLD1_up_to_$(dated $n).Exe" copy; done
    for n in 10 20 30 40; do put "$d/prg/OLD2_up_to_$(dated $n).Exe" copy; done
    for n in 500 900; do put "$d/prg/OLD3_up_to_$(dated $n).Exe" copy; done
    put "$d/src/dorne.bin" "new dorne"
    put "$d/src/help.bin" "new help"
    put "$d/src/new.bin" "new dll"
    make_package "$d" full "title = FULL TEST
mode = U
welcome = Welcome to the full test~Willkommen zum vollen Test
file = $P\\prg\\DORNE.Exe | dorne.bin
file = $P\\prg\\HELP.Txt | help.bin
file = $P\\prg\\sub\\NEW.Dll | new.bin
rename = $P\\prg\\DORNE.Exe
rename = $P\\prg\\CONF.xyz
copy = $P\\prg\\HELP.Txt
copy = $P\\prg\\OLD1.Exe
copy = $P\\prg\\OLD2.Exe
copy = $P\\prg\\OLD3.Exe" || return 1
    drive "$d" "open \"$P\\full.TXE\"
main
text Label1 \"FULL TEST\"
text Label3 \"Welcome to the full test\"
text ComboBox1 \"English\"
contains Memo1 \" 1. Creating safety copies{CR}{LF}{CR}{LF}   - Rename of {Q}$P\\prg\\DORNE.Exe{Q} to {Q}$P\\prg\\DORNE_up_to_$T.Exe{Q}{CR}{LF}   - Copy of {Q}$P\\prg\\HELP.Txt{Q} to {Q}$P\\prg\\HELP_up_to_$T.Txt{Q}{CR}{LF}\"
lacks Memo1 \"CONF\"
plan_layout
contains Memo1 \"   - $P\\prg\\sub\\NEW.Dll{CR}{LF}{CR}{LF} 3. Erasing of no longer used files:\"
click Button2
contains Memo1 \"   - Copy of {Q}$P\\prg\\HELP.Txt{Q} to {Q}$P\\prg\\HELP_up_to_$T.Txt{Q}    -      OK !\"
contains Memo1 \"   - $P\\prg\\sub\\NEW.Dll    -     OK !\"
contains Memo1 \" 3. Erasing of no longer used files:{CR}{LF}{CR}{LF}$P\\prg\\OLD1_up_to_$(dated 20).Exe{CR}{LF}$P\\prg\\OLD2_up_to_$(dated 40).Exe{CR}{LF}$P\\prg\\OLD2_up_to_$(dated 30).Exe\"
print Memo1
message \"$SUCCESS\"
exit 0" || return 1
    expect_content "$d/prg/DORNE.Exe" "new dorne"
    expect_content "$d/prg/DORNE_up_to_$T.Exe" "old dorne"
    expect_content "$d/prg/HELP.Txt" "new help"
    expect_content "$d/prg/HELP_up_to_$T.Txt" "old help"
    expect_content "$d/prg/CONF_up_to_$T.xyz" "old conf"
    expect_content "$d/prg/sub/NEW.Dll" "new dll"
    expect_listing "$d/prg" DORNE.Exe "DORNE_up_to_$T.Exe" HELP.Txt "HELP_up_to_$T.Txt" "CONF_up_to_$T.xyz" sub \
        "OLD1_up_to_$(dated 1).Exe" "OLD1_up_to_$(dated 2).Exe" "OLD1_up_to_$(dated 3).Exe" \
        "OLD2_up_to_$(dated 10).Exe" "OLD2_up_to_$(dated 20).Exe" \
        "OLD3_up_to_$(dated 500).Exe" "OLD3_up_to_$(dated 900).Exe"
}

# A package with one program A.Exe saved by renaming, for the scenarios of the window.
small_package() {
    local d=$1 P
    P=$(win "$d")
    put "$d/app/A.Exe" "old a"
    put "$d/src/a.bin" "new a"
    make_package "$d" small "title = SMALL
welcome = Welcome line~Willkommenszeile
file = $P\\app\\A.Exe | a.bin
rename = $P\\app\\A.Exe"
}

# The plan is rebuilt in German and back; the welcome line stays; "Exit / Abbruch" writes nothing.
scenario_language() {
    local d=$1 P T
    P=$(win "$d")
    T=$(dated 0)
    small_package "$d" || return 1
    drive "$d" "open \"$P\\small.TXE\"
main
text Label3 \"Welcome line\"
contains Memo1 \" This installation program will execute the following changes on your computer:\"
select ComboBox1 1
contains Memo1 \" Dieses Installationsprogrammm wird auf Ihrem Rechner die folgenden Änderungen durchführen:\"
contains Memo1 \"   - Umbenennen von {Q}$P\\app\\A.Exe{Q} nach {Q}$P\\app\\A_bis_$T.Exe{Q}\"
contains Memo1 \" 2. Austauschen der folgenden Programmdateien durch neuere Versionen:\"
contains Memo1 \" 3. Nicht mehr benötigte Dateien löschen\"
plan_layout
text Label3 \"Welcome line\"
select ComboBox1 0
contains Memo1 \"   - Rename of {Q}$P\\app\\A.Exe{Q} to {Q}$P\\app\\A_up_to_$T.Exe{Q}\"
text Label3 \"Welcome line\"
click Button3
exit 2" || return 1
    expect_content "$d/app/A.Exe" "old a"
    expect_listing "$d/app" A.Exe
}

scenario_exit_before_install() {
    local d=$1 P
    P=$(win "$d")
    small_package "$d" || return 1
    drive "$d" "open \"$P\\small.TXE\"
main
contains Memo1 \"$PLAN_END\"
plan_layout
click Button3
exit 2" || return 1
    expect_listing "$d/app" A.Exe
}

# No file chosen: the program ends without a message.
scenario_cancel_open() {
    needs_file_dialog || return
    drive "$1" "cancel_open
exit 2"
}

# A package file that cannot be opened (another program holds it): the message, then the end.
scenario_unreadable_package() {
    local d=$1 P
    P=$(win "$d")
    small_package "$d" || return 1
    drive "$d" "hold \"$P\\small.TXE\"
open \"$P\\small.TXE\"
message \"Kann Datei nicht öffnen\"
exit 1
release \"$P\\small.TXE\"" || return 1
    expect_listing "$d/app" A.Exe
}

# The single-program kind: cancelled once ("OK - Abbruch", window stays), then confirmed.
scenario_dorne() {
    local d=$1 P
    P=$(win "$d")
    put "$d/src/dorne.bin" "new dorne"
    put "$d/src/help.bin" "new help"
    make_package "$d" dorne "title = DORNE
file = #C:\\DORNE4\\DORNE.Exe | dorne.bin
file = $P\\D4\\HELP.Txt | help.bin" || return 1
    drive "$d" "open \"$P\\dorne.TXE\"
main
contains Memo1 \"   - #C:\\DORNE4\\DORNE.Exe{CR}{LF}\"
click Button2
input_cancel \"Dorne4-Verzeichnis\" \"C:\\DORNE4\\\"
message \"OK - Abbruch\"
text Label1 \"DORNE\"
click Button2
input \"Dorne4-Verzeichnis\" \"C:\\DORNE4\\\" \"$P\\D4\"
contains Memo1 \"   - $P\\D4\\DORNE.Exe    -     OK !\"
message \"$SUCCESS\"
exit 0" || return 1
    expect_content "$d/D4/DORNE.Exe" "new dorne"
    expect_content "$d/D4/HELP.Txt" "new help"
    expect_listing "$d/D4" DORNE.Exe HELP.Txt
}

# server_package DIR NUMBERS...: a server directory with RQ_<number>.Exe and a package for it.
server_package() {
    local d=$1 P n
    shift
    P=$(win "$d")
    mkdir -p "$work/$d/Other"
    for n in "$@"; do put "$d/Server/RQ_$n.Exe" "version $n"; done
    put "$d/src/rq.bin" "new server"
    make_package "$d" server "title = SERVER
file = #D:\\RQ5\\Server\\RQ.Exe | rq.bin"
}

# RQ_0007 and RQ_0008: cancelled once; a rejected directory is asked again with the package's proposal; a file
# name is accepted; RQ_0009 is added and nothing deleted.
scenario_server_three() {
    local d=$1 P
    P=$(win "$d")
    server_package "$d" 0007 0008 || return 1
    drive "$d" "open \"$P\\server.TXE\"
main
contains Memo1 \"$PLAN_END\"
click Button2
input_cancel \"RQ5-Server-Verzeichnis\" \"D:\\RQ5\\Server\\\"
message \"OK - Abbruch\"
click Button2
input \"RQ5-Server-Verzeichnis\" \"D:\\RQ5\\Server\\\" \"$P\\Other\"
message \"Pfad zur RQ5-Server-Verzeichnis nicht korrekt !\"
input \"RQ5-Server-Verzeichnis\" \"D:\\RQ5\\Server\\\" \"$P\\Server\\RQ_0008.Exe\"
contains Memo1 \"   - $P\\Server\\RQ_0009.Exe    -     OK !\"
message \"$SUCCESS\"
exit 0" || return 1
    expect_content "$d/Server/RQ_0009.Exe" "new server"
    expect_listing "$d/Server" RQ_0007.Exe RQ_0008.Exe RQ_0009.Exe
}

# server_case DIR NEW REPORT EXPECTED_LEFT... with the numbers present given in PRESENT.
server_case() {
    local d=$1 new=$2 report=$3
    shift 3
    local P
    P=$(win "$d")
    server_package "$d" "${PRESENT[@]}" || return 1
    drive "$d" "open \"$P\\server.TXE\"
main
contains Memo1 \"$PLAN_END\"
click Button2
input \"RQ5-Server-Verzeichnis\" \"D:\\RQ5\\Server\\\" \"$P\\Server\"
contains Memo1 \"   - $P\\Server\\RQ_$new.Exe    -     OK !{CR}{LF}$report\"
message \"$SUCCESS\"
exit 0" || return 1
    expect_content "$d/Server/RQ_$new.Exe" "new server"
    expect_listing "$d/Server" "$@"
}

scenario_server_four() {
    local P
    P=$(win "$1")
    PRESENT=(0007 0008 0009)
    server_case "$1" 0010 "{CR}{LF} 3. Erasing of no longer used files:{CR}{LF}{CR}{LF}$P\\Server\\RQ_0007.Exe" \
        RQ_0008.Exe RQ_0009.Exe RQ_0010.Exe
}

scenario_server_five() {
    local P
    P=$(win "$1")
    PRESENT=(0007 0008 0009 0010)
    server_case "$1" 0011 \
        "{CR}{LF} 3. Erasing of no longer used files:{CR}{LF}{CR}{LF}$P\\Server\\RQ_0007.Exe{CR}{LF}$P\\Server\\RQ_0008.Exe" \
        RQ_0009.Exe RQ_0010.Exe RQ_0011.Exe
}

# After RQ_9999 the new program is RQ_0000, the lowest number: it must stay.
scenario_server_wrap() {
    local P
    P=$(win "$1")
    PRESENT=(9997 9998 9999)
    server_case "$1" 0000 "{CR}{LF} 3. Erasing of no longer used files:{CR}{LF}{CR}{LF}$P\\Server\\RQ_9997.Exe" \
        RQ_9998.Exe RQ_9999.Exe RQ_0000.Exe
}

# damage_first_data_line PACKAGE FIX_CHECKSUM: changes the 11th byte of the first body line;
# with FIX_CHECKSUM 1 the line's checksum is made right again. Prints the line's stored and
# computed checksum as the installer writes them.
damage_first_data_line() {
    local f=$1 fix=$2 start length at old new sum stored
    start=$(LC_ALL=C head -n 1 "$f" | wc -c)
    length=$(LC_ALL=C sed -n 2p "$f" | tr -d '\r\n' | wc -c)
    at=$((start + 10))
    old=$(dd if="$f" bs=1 skip=$at count=1 2>/dev/null | od -An -tu1 | tr -d ' ')
    new=$((old == 120 ? 121 : 120))
    printf "\\$(printf '%03o' $new)" | dd of="$f" bs=1 seek=$at conv=notrunc 2>/dev/null
    sum=$(dd if="$f" bs=1 skip="$start" count=$((length - 4)) 2>/dev/null | od -An -tu1 -v |
        awk '{for (i = 1; i <= NF; i++) s += $i} END {print s % 65536}')
    stored=$(dd if="$f" bs=1 skip=$((start + length - 4)) count=4 2>/dev/null | tr 'a-f' 'A-F')
    if [ "$fix" = 1 ]; then
        printf '%04X' "$sum" | dd of="$f" bs=1 seek=$((start + length - 4)) conv=notrunc 2>/dev/null
    fi
    # Signed as it now is: these scenarios are about the reader, not the signature.
    sign_package "$f"
    printf '%s %04X' "$stored" "$sum"
}

# A package of one file PROG.Exe (random bytes, several lines) for a damaged-package scenario.
damaged_package() {
    local d=$1 P
    P=$(win "$d")
    put "$d/app/PROG.Exe" "old prog"
    mkdir -p "$work/$d/src"
    head -c 3000 /dev/urandom >"$work/$d/src/prog.bin"
    make_package "$d" damaged "title = DAMAGED
file = $P\\app\\PROG.Exe | prog.bin"
}

scenario_checksum() {
    local d=$1 P sums
    P=$(win "$d")
    damaged_package "$d" || return 1
    sums=($(damage_first_data_line "$work/$d/damaged.TXE" 0))
    drive "$d" "open \"$P\\damaged.TXE\"
text Label1 \"DAMAGED\"
message \"Checksummenfehler in Zeile 1Soll: ${sums[0]} Ist: ${sums[1]}{CR}{LF}Datei kann nicht konvertiert werden !\"
exit 1" || return 1
    expect_content "$d/app/PROG.Exe" "old prog"
    expect_listing "$d/app" PROG.Exe
}

scenario_damaged_block() {
    local d=$1 P
    P=$(win "$d")
    damaged_package "$d" || return 1
    damage_first_data_line "$work/$d/damaged.TXE" 1 >/dev/null
    drive "$d" "open \"$P\\damaged.TXE\"
text Label1 \"DAMAGED\"
message_contains \"Block 1 kann nicht entpackt werden\"
exit 1" || return 1
    expect_content "$d/app/PROG.Exe" "old prog"
    expect_listing "$d/app" PROG.Exe
}

# unwritable_case DIR TARGET_REL MESSAGE [DRIVER_LINES_BEFORE] [AFTER]: PROG is not written, the
# next file is; the result is the failure message and the old file stays as it was.
unwritable_case() {
    local d=$1 target=$2 message=$3 before=${4:-} after=${5:-} P
    P=$(win "$d")
    local target_win="$P\\${target//\//\\}"
    drive "$d" "open \"$P\\unwritable.TXE\"
main
contains Memo1 \"$PLAN_END\"
$before
click Button2
message \"$message\"
contains Memo1 \"   - $target_win    -     ERROR !!!!{CR}{LF}   - $P\\app\\NEXT.Exe    -     OK !\"
lacks Memo1 \" 3. \"
message \"$FAILURE\"
$after
exit 3"
}

unwritable_package() {
    local d=$1 target=$2 P
    P=$(win "$d")
    put "$d/src/next.bin" "new next"
    make_package "$d" unwritable "title = UNWRITABLE
file = $P\\${target//\//\\} | prog.bin
file = $P\\app\\NEXT.Exe | next.bin"
}

scenario_read_only() {
    local d=$1 P
    P=$(win "$d")
    put "$d/app/PROG.Exe" "old prog"
    chmod a-w "$work/$d/app/PROG.Exe"
    put "$d/src/prog.bin" "new prog"
    unwritable_package "$d" app/PROG.Exe || return 1
    drive "$d" "open \"$P\\unwritable.TXE\"
main
click Button2
message \"$IN_USE{CR}{LF}$P\\app\\PROG.Exe  -  cannot be written (access denied){CR}{LF}$CHECK_AGAIN\" 7
text Label1 \"UNWRITABLE\"
lacks Memo1 \"Installation in progress\"
click Button3
exit 2" || return 1
    expect_content "$d/app/PROG.Exe" "old prog"
    expect_listing "$d/app" PROG.Exe
}

# Another program keeps the target open without sharing it (the driver holds it).
scenario_held_open() {
    local d=$1 P
    P=$(win "$d")
    put "$d/app/PROG.Exe" "old prog"
    put "$d/src/prog.bin" "new prog"
    unwritable_package "$d" app/PROG.Exe || return 1
    drive "$d" "open \"$P\\unwritable.TXE\"
main
hold \"$P\\app\\PROG.Exe\"
click Button2
message_contains \"$P\\app\\PROG.Exe  -  in use by another program\" 7
lacks Memo1 \"Installation in progress\"
click Button2
message_contains \"$P\\app\\PROG.Exe  -  in use by another program\" 0
release \"$P\\app\\PROG.Exe\"
message_contains \"$IN_USE\" 6
contains Memo1 \"   - $P\\app\\PROG.Exe    -     OK !{CR}{LF}   - $P\\app\\NEXT.Exe    -     OK !\"
message \"$SUCCESS\"
exit 0" || return 1
    expect_content "$d/app/PROG.Exe" "new prog"
    expect_content "$d/app/NEXT.Exe" "new next"
    expect_listing "$d/app" PROG.Exe NEXT.Exe
}

# The target lies on a disk too small for it (a small tmpfs mounted inside the scenario's folder,
# a volume of its own): the free-space check refuses before anything changes.
scenario_disk_full() {
    local d=$1 P
    P=$(win "$d")
    if ! mount_small_disk "$d/disk" 200; then
        echo "a tmpfs cannot be mounted here (needs root): the full disk is not tested"
        return 77
    fi
    put "$d/disk/PROG.Exe" "old prog"
    mkdir -p "$work/$d/src"
    head -c 400000 /dev/urandom >"$work/$d/src/prog.bin"
    unwritable_package "$d" disk/PROG.Exe || return 1
    drive "$d" "open \"$P\\unwritable.TXE\"
main
contains Memo1 \"$PLAN_END\"
click Button2
message \"Not enough free space on $P\\disk (2 MB needed, 0 MB free).\"
message \"$FAILURE\"
exit 3" || return 1
    expect_content "$d/disk/PROG.Exe" "old prog"
    expect_listing "$d/disk" PROG.Exe
    expect_missing "$d/app/NEXT.Exe"
    umount "$work/$d/disk"
}

# unrenamable FILE TEXT: FILE with TEXT, which the file system refuses to rename (a mount point:
# the file bound onto itself), so that its safety copy fails after every check before the run
# has passed (Wine: code 33). False where that cannot be made (needs root).
unrenamable() {
    put "$1" "$2"
    mount --bind "$work/$1" "$work/$1" 2>/dev/null
}
NEEDS_ROOT="a mount cannot be made here (needs root): the failed safety copy is not tested"

# copy_failure_package DIR DATA [LIST]: PROG.Exe is to be exchanged and DATA saved first, by
# copying (LIST "copy", the default) or renaming ("rename").
copy_failure_package() {
    local d=$1 data=$2 list=${3:-copy} P
    P=$(win "$d")
    put "$d/app/PROG.Exe" "old prog"
    put "$d/src/prog.bin" "new prog"
    make_package "$d" copyfail "title = COPY FAILURE
file = $P\\app\\PROG.Exe | prog.bin
$list = $P\\${data//\//\\}"
}

QUESTION='Errors occured during the creation of safety copies !{CR}{LF} Go on ?'
RESTORED="$FAILURE{CR}{LF}The previous version was restored."
IN_USE='These files are in use or cannot be written:'
CHECK_AGAIN='Close these programs and check again ?'

# copy_failure_case DIR DATA_REL CODE ANSWER RESULT [BEFORE] [AFTER]
copy_failure_case() {
    local d=$1 data=$2 code=$3 answer=$4 result=$5 before=${6:-} after=${7:-} P code_at_end=0
    P=$(win "$d")
    [ "$result" = "$SUCCESS" ] || code_at_end=3
    drive "$d" "open \"$P\\copyfail.TXE\"
main
contains Memo1 \"$PLAN_END\"
$before
click Button2
contains Memo1 \"   - ${SAVE_WORD:-Copy} of {Q}$P\\${data//\//\\}{Q} to {Q}\"
contains Memo1 \"  -  Error No.: $code{CR}{LF}\"
message \"$QUESTION\" $answer
message \"$result\"
$after
exit $code_at_end"
}

scenario_copy_failed_no() {
    local d=$1 P
    P=$(win "$d")
    put "$d/data/DATA.Ini" "data"
    copy_failure_package "$d" data/DATA.Ini || return 1
    drive "$d" "open \"$P\\copyfail.TXE\"
main
hold \"$P\\data\\DATA.Ini\"
click Button2
message_contains \"$P\\data\\DATA.Ini  -  in use by another program\" 7
click Button3
exit 2
release \"$P\\data\\DATA.Ini\"" || return 1
    expect_content "$d/app/PROG.Exe" "old prog"
    expect_listing "$d/data" DATA.Ini
}

scenario_copy_failed_yes() {
    local d=$1
    unrenamable "$d/data/DATA.Ini" "data" || { echo "$NEEDS_ROOT"; return 77; }
    copy_failure_package "$d" data/DATA.Ini rename || return 1
    SAVE_WORD=Rename copy_failure_case "$d" data/DATA.Ini 33 6 "$SUCCESS" || return 1
    expect_content "$d/app/PROG.Exe" "new prog"
    expect_listing "$d/data" DATA.Ini
}

# "No" after a failed safety copy: the run is undone and says so.
scenario_copy_failed_undone() {
    local d=$1
    unrenamable "$d/data/DATA.Ini" "data" || { echo "$NEEDS_ROOT"; return 77; }
    copy_failure_package "$d" data/DATA.Ini rename || return 1
    SAVE_WORD=Rename copy_failure_case "$d" data/DATA.Ini 33 7 "$RESTORED" || return 1
    expect_content "$d/app/PROG.Exe" "old prog"
    expect_listing "$d/data" DATA.Ini
    expect_listing "$d/app" PROG.Exe
}

# The package named on the command line, in a folder with spaces: no file-open dialog, the plan
# at once, and the installation as from the dialog.
scenario_argument_spaces() {
    local d=$1 P
    P=$(win "$d")
    small_package "$d" || return 1
    mkdir -p "$work/$d/Path With Spaces"
    mv "$work/$d/small.TXE" "$work/$d/Path With Spaces/U.TXE"
    mv "$work/$d/small.TXE.sig" "$work/$d/Path With Spaces/U.TXE.sig"
    drive "$d" "main
text Label1 \"SMALL\"
contains Memo1 \"   - Rename of {Q}$P\\app\\A.Exe{Q}\"
click Button2
message \"$SUCCESS\"
exit 0" "\"$P\\Path With Spaces\\U.TXE\"" || return 1
    expect_content "$d/app/A.Exe" "new a"
    expect_listing "$d/app" A.Exe "A_up_to_$(dated 0).Exe"
}

# A named package that cannot be opened or read ends as it does when chosen in the dialog.
scenario_argument_missing() {
    local P
    P=$(win "$1")
    drive "$1" "message \"Kann Datei nicht öffnen\"
exit 1" "$P\\NONE.TXE"
}

scenario_argument_checksum() {
    local d=$1 P sums
    P=$(win "$d")
    damaged_package "$d" || return 1
    sums=($(damage_first_data_line "$work/$d/damaged.TXE" 0))
    drive "$d" "text Label1 \"DAMAGED\"
message \"Checksummenfehler in Zeile 1Soll: ${sums[0]} Ist: ${sums[1]}{CR}{LF}Datei kann nicht konvertiert werden !\"
exit 1" "$P\\damaged.TXE" || return 1
    expect_listing "$d/app" PROG.Exe
}

# The window run with a target held open: "No" changes nothing and the window stays.
scenario_held_open_no() {
    local d=$1 P
    P=$(win "$d")
    put "$d/app/PROG.Exe" "old prog"
    put "$d/src/prog.bin" "new prog"
    unwritable_package "$d" app/PROG.Exe || return 1
    drive "$d" "open \"$P\\unwritable.TXE\"
main
hold \"$P\\app\\PROG.Exe\"
click Button2
message_contains \"$IN_USE{CR}{LF}$P\\app\\PROG.Exe  -  in use by another program\" 7
release \"$P\\app\\PROG.Exe\"
text Label1 \"UNWRITABLE\"
lacks Memo1 \"Installation in progress\"
click Button3
exit 2" || return 1
    expect_content "$d/app/PROG.Exe" "old prog"
    expect_listing "$d/app" PROG.Exe
}

# silent DIR CODE ARGUMENTS: an unattended run that must end with CODE and show no window.
silent() {
    drive "$1" "exit $2" "$3"
}

# A package that saves by renaming and by copying, writes into a new directory and erases old
# copies, for the unattended runs.
silent_package() {
    local d=$1 P n
    P=$(win "$d")
    put "$d/prg/DORNE.Exe" "old dorne"
    put "$d/prg/HELP.Txt" "old help"
    for n in 10 20 30; do put "$d/prg/HELP_up_to_$(dated $n).Txt" copy; done
    for n in 10 20 30; do put "$d/prg/HELP_bis_$(dated $n).Txt" copy; done
    put "$d/src/dorne.bin" "new dorne"
    put "$d/src/help.bin" "new help"
    put "$d/src/new.bin" "new dll"
    make_package "$d" full "title = SILENT FULL
mode = U
file = $P\\prg\\DORNE.Exe | dorne.bin
file = $P\\prg\\HELP.Txt | help.bin
file = $P\\prg\\sub\\NEW.Dll | new.bin
rename = $P\\prg\\DORNE.Exe
copy = $P\\prg\\HELP.Txt"
}

scenario_silent_full() {
    local d=$1 P T
    P=$(win "$d")
    T=$(dated 0)
    silent_package "$d" || return 1
    silent "$d" 0 "/silent /log=$P\\rec.log \"$P\\full.TXE\"" || return 1
    expect_content "$d/prg/DORNE.Exe" "new dorne"
    expect_content "$d/prg/DORNE_up_to_$T.Exe" "old dorne"
    expect_content "$d/prg/HELP.Txt" "new help"
    expect_content "$d/prg/HELP_up_to_$T.Txt" "old help"
    expect_content "$d/prg/sub/NEW.Dll" "new dll"
    expect_missing "$d/prg/HELP_up_to_$(dated 30).Txt"
    expect_record "$d/rec.log" "Mode: silent" "Package: $P\\full.TXE" "Title: SILENT FULL" \
        "Progress:  -------------- Installation in progress ------------------" \
        "Progress:    - Rename of \"$P\\prg\\DORNE.Exe\" to \"$P\\prg\\DORNE_up_to_$T.Exe\"    -      OK !" \
        "Renamed: $P\\prg\\DORNE.Exe  -  OK" "Copied: $P\\prg\\HELP.Txt  -  OK" \
        "Written: $P\\prg\\DORNE.Exe  -  OK" "Written: $P\\prg\\HELP.Txt  -  OK" \
        "Written: $P\\prg\\sub\\NEW.Dll  -  OK" \
        "Progress:    - $P\\prg\\sub\\NEW.Dll    -     OK !" \
        "Erased: $P\\prg\\HELP_up_to_$(dated 30).Txt  -  OK" "Erased: $P\\prg\\HELP_up_to_$(dated 20).Txt  -  OK" \
        "Message: Installation successful !" "Result: installed" "Exit code: 0"
    expect_audit "Command line: " "/silent /log=$P\\rec.log \"$P\\full.TXE\""
}

# /LANG=D: the progress, the safety copies' names and the result in German.
scenario_silent_german() {
    local d=$1 P T
    P=$(win "$d")
    T=$(dated 0)
    silent_package "$d" || return 1
    silent "$d" 0 "$P\\full.TXE /LANG=d /SILENT /LOG=$P\\rec.log" || return 1
    expect_content "$d/prg/DORNE_bis_$T.Exe" "old dorne"
    expect_content "$d/prg/HELP_bis_$T.Txt" "old help"
    expect_missing "$d/prg/HELP_bis_$(dated 30).Txt"
    expect_content "$d/prg/HELP_up_to_$(dated 30).Txt" "copy"
    expect_record "$d/rec.log" "Language: D" "Progress:  -------------- Installation läuft ------------------" \
        "Progress:  1. Erstellen von Sicherheitskopien" \
        "Message: Installation erfolgreich abgeschlossen !" "Exit code: 0"
}

# The server kind unattended, one case a line: NAME EXIT_CODE DIR LEFT... (DIR "-": no /DIR; "@"
# stands for the case's folder). Numbering and pruning as in the window run; without /DIR or
# with a refused one nothing changes.
scenario_silent_server() {
    local d=$1 P name code dir left
    P=$(win "$d")
    while read -r name code dir left; do
        [ -z "$name" ] && continue
        if [ "$dir" = - ]; then dir=; else dir="/DIR=${dir//@/$P\\$name}"; fi
        server_package "$d/$name" 0007 0008 0009 || return 1
        silent "$d/$name" "$code" "/SILENT /LOG=$P\\$name\\rec.log $dir $P\\$name\\server.TXE" || return 1
        expect_listing "$d/$name/Server" $left
        expect_record "$d/$name/rec.log" "Exit code: $code"
    done <<CASES
with_dir 0 @\\Server RQ_0008.Exe RQ_0009.Exe RQ_0010.Exe
with_file_name 0 @\\Server\\RQ_0008.Exe RQ_0008.Exe RQ_0009.Exe RQ_0010.Exe
without_dir 4 - RQ_0007.Exe RQ_0008.Exe RQ_0009.Exe
refused_dir 4 @\\Other RQ_0007.Exe RQ_0008.Exe RQ_0009.Exe
CASES
    expect_content "$d/with_dir/Server/RQ_0010.Exe" "new server"
    expect_record "$d/with_dir/rec.log" "Answer: Yes \"$P\\with_dir\\Server\" (switch /DIR)" \
        "Erased: $P\\with_dir\\Server\\RQ_0007.Exe  -  OK"
    expect_record "$d/without_dir/rec.log" "Answer: none (unattended, no /DIR)"
    expect_record "$d/refused_dir/rec.log" "Message: Pfad zur RQ5-Server-Verzeichnis nicht korrekt !" \
        "Answer: none (unattended, /DIR was refused)"
}

scenario_silent_damaged() {
    local d=$1 P sums
    P=$(win "$d")
    damaged_package "$d" || return 1
    sums=($(damage_first_data_line "$work/$d/damaged.TXE" 0))
    silent "$d" 1 "/SILENT /LOG=$P\\rec.log $P\\damaged.TXE" || return 1
    expect_listing "$d/app" PROG.Exe
    expect_record "$d/rec.log" "Title: DAMAGED" "Message: Checksummenfehler in Zeile 1Soll: ${sums[0]} Ist: ${sums[1]}" \
        "         Datei kann nicht konvertiert werden !" "Result: the package could not be read" "Exit code: 1"
}

# A target held open by another process: code 5, no safety copy taken, nothing written.
scenario_silent_held() {
    local d=$1 P
    P=$(win "$d")
    silent_package "$d" || return 1
    drive "$d" "hold \"$P\\prg\\HELP.Txt\"
exit 5
release \"$P\\prg\\HELP.Txt\"" "/SILENT /LOG=$P\\rec.log $P\\full.TXE" || return 1
    expect_content "$d/prg/DORNE.Exe" "old dorne"
    expect_missing "$d/prg/DORNE_up_to_$(dated 0).Exe"
    expect_missing "$d/prg/sub"
    expect_record "$d/rec.log" "Question: These files are in use or cannot be written:" \
        "          $P\\prg\\HELP.Txt  -  in use by another program" "Answer: none (unattended)" \
        "Result: files in use" "Exit code: 5"
}

# The lock's file in the installer's own folder, held as another installation holds it.
LOCK_FILE="$OWN_FOLDER\\ParvelSetup.lock"
lock_file_made() {
    mkdir -p "$(parvel_own_dir)"
    touch "$(parvel_own_dir)/ParvelSetup.lock"
}

# Another installation holds the lock: code 6, nothing read or changed.
scenario_silent_running() {
    local d=$1 P before
    P=$(win "$d")
    silent_package "$d" || return 1
    before=$(ls -A "$work/$d/prg")
    lock_file_made
    drive "$d" "hold \"$LOCK_FILE\"
exit 6
release \"$LOCK_FILE\"" "/SILENT /LOG=$P\\rec.log $P\\full.TXE" || return 1
    expect_content "$d/prg/DORNE.Exe" "old dorne"
    [ "$(ls -A "$work/$d/prg")" = "$before" ] || check_failed "the program folder changed"
    expect_record "$d/rec.log" "Lock: $LOCK_FILE is held by another installation" \
        "Result: another installation is running" "Exit code: 6"
    expect_audit "Command line: " "/SILENT /LOG=$P\\rec.log $P\\full.TXE"
}

# Two runs append two blocks to one record.
scenario_two_records() {
    local d=$1 P
    P=$(win "$d")
    silent_package "$d" || return 1
    silent "$d" 0 "/SILENT /LOG=$P\\rec.log $P\\full.TXE" || return 1
    silent "$d" 4 "/SILENT /LOG=$P\\rec.log /BOGUS" || return 1
    [ "$(grep -c '^==== Parvel Setup 2.1, ' "$work/$d/rec.log")" = 2 ] || check_failed "the record holds not two blocks"
    [ "$(grep -c '^Exit code: ' "$work/$d/rec.log")" = 2 ] || check_failed "the record holds not two ends"
    expect_record "$d/rec.log" "Exit code: 0" "Exit code: 4"
}

# A record that cannot be written changes nothing: it moves to %TEMP%, saying there first why.
scenario_unwritable_record() {
    local d=$1 P temp
    P=$(win "$d")
    silent_package "$d" || return 1
    put "$d/afile" "a file, not a folder"
    silent "$d" 0 "/SILENT /LOG=$P\\afile\\rec.log $P\\full.TXE" || return 1
    expect_content "$d/prg/DORNE.Exe" "new dorne"
    expect_content "$d/afile" "a file, not a folder"
    temp=$(temp_record) || { check_failed "no record in %TEMP%"; return; }
    # The reason, then the whole block from its first line.
    tr -d '\r' <"$temp" | grep -F -A1 "Record: $P\\afile\\rec.log cannot be written (system error " |
        grep -q '^==== Parvel Setup 2.1, ' || check_failed "%TEMP%'s record does not say first why"
    tr -d '\r' <"$temp" | grep -F "Command line: " >/dev/null || check_failed "%TEMP%'s record lacks the block"
}

# The README's own example: the record's folder is made.
scenario_record_folder_made() {
    local d=$1 P
    P=$(win "$d")
    silent_package "$d" || return 1
    silent "$d" 0 "/SILENT \"/LOG=$P\\Parvel Logs\\new\\ParvelSetup.log\" $P\\full.TXE" || return 1
    expect_record "$d/Parvel Logs/new/ParvelSetup.log" "Mode: silent" "Exit code: 0"
}

# Wrong command lines, one a line (NAME SHOWN ARGUMENTS, "@" for the folder): the usage text
# (in a box unless silent), code 4, nothing read.
scenario_bad_switches() {
    local d=$1 P name args shown
    P=$(win "$d")
    silent_package "$d" || return 1
    while read -r name shown args; do
        [ -z "$name" ] && continue
        args=${args//@/$P}
        if [ "$shown" = box ]; then
            drive "$d" "message_contains \"ParvelSetup.exe [PACKAGE] [/SILENT | /VERIFY]\"
exit 4" "$args" || return 1
        else
            silent "$d" 4 "$args" || return 1
        fi
    done <<CASES
bogus box /BOGUS
bogus_silent none /SILENT /BOGUS @\\full.TXE
bad_language none /SILENT /LANG=X @\\full.TXE
no_package none /SILENT /LOG=@\\rec.log
two_packages box @\\full.TXE @\\other.TXE
no_value none /SILENT /DIR= @\\full.TXE
blank_dir none /SILENT /DIR=" " @\\full.TXE
relative_dir none /SILENT /DIR=RQ5 @\\full.TXE
relative_log none /SILENT /LOG=rec.log @\\full.TXE
wildcard_dir none /SILENT /DIR=@\\R*5 @\\full.TXE
twice none /SILENT /SILENT @\\full.TXE
twice_box box /LANG=E /LANG=D @\\full.TXE
verify_alone none /VERIFY
audit_package none /AUDIT @\\full.TXE
audit_wait none /AUDIT /WAIT=5
CASES
    expect_content "$d/prg/DORNE.Exe" "old dorne"
    expect_record "$d/rec.log" "Usage error: /SILENT needs a package." "Exit code: 4"
    drive "$d" "message_contains \"/ONSAFETYERROR  go on (CONTINUE) or stop (STOP, the default) after failed safety copies\"
exit 0" "/? /LOG=$P\\help.log" || return 1
    expect_record "$d/help.log" "Result: the usage was shown" "Exit code: 0"
}

# The window run writes its record too: the operator's answers and the result.
scenario_window_record() {
    local d=$1 P
    P=$(win "$d")
    small_package "$d" || return 1
    drive "$d" "main
contains Memo1 \" 3. Nicht mehr benötigte Dateien löschen\"
select ComboBox1 1
click Button2
message \"Installation erfolgreich abgeschlossen !\"
exit 0" "/LOG=$P\\rec.log /LANG=D $P\\small.TXE" || return 1
    expect_content "$d/app/A.Exe" "new a"
    expect_record "$d/rec.log" "Mode: window" "Package: $P\\small.TXE" "Title: SMALL" \
        "Start Installation: language D" "Renamed: $P\\app\\A.Exe  -  OK" \
        "Message: Installation erfolgreich abgeschlossen !" "Result: installed" "Exit code: 0"
}

# The window run while another installation holds the lock: the message, code 6, no file-open
# dialog.
scenario_window_running() {
    local d=$1
    lock_file_made
    drive "$d" "hold \"$LOCK_FILE\"
message \"Another installation is running. Please wait until it has ended.{CR}{LF}Eine andere Installation läuft bereits. Bitte warten Sie, bis sie beendet ist.\"
exit 6
release \"$LOCK_FILE\""
}

# /DIR in the window is the proposal of the directory question; the operator still answers.
scenario_window_dir_proposal() {
    local d=$1 P
    P=$(win "$d")
    server_package "$d" 0007 || return 1
    drive "$d" "main
contains Memo1 \"$PLAN_END\"
click Button2
input \"RQ5-Server-Verzeichnis\" \"$P\\Server\" \"$P\\Server\"
message \"$SUCCESS\"
exit 0" "/DIR=$P\\Server $P\\server.TXE" || return 1
    expect_listing "$d/Server" RQ_0007.Exe RQ_0008.Exe
}

# A safety copy that fails (a file that cannot be renamed) in an unattended run, one case a line:
# NAME SWITCH EXIT_CODE PROG_AFTERWARDS ("-": no switch, STOP by default).
scenario_silent_safety_error() {
    local d=$1 P name switch code after
    P=$(win "$d")
    while read -r name switch code after; do
        [ -z "$name" ] && continue
        [ "$switch" = - ] && switch=
        unrenamable "$d/$name/data/DATA.Ini" "data" || { echo "$NEEDS_ROOT"; return 77; }
        copy_failure_package "$d/$name" data/DATA.Ini rename || return 1
        silent "$d/$name" "$code" "/SILENT $switch /LOG=$P\\$name\\rec.log $P\\$name\\copyfail.TXE" || return 1
        expect_content "$d/$name/app/PROG.Exe" "$after"
        expect_listing "$d/$name/data" DATA.Ini
        expect_record "$d/$name/rec.log" "Renamed: $P\\$name\\data\\DATA.Ini  -  failed, system error 33" \
            "Exit code: $code"
    done <<CASES
default - 3 old prog
stop /ONSAFETYERROR=STOP 3 old prog
continue /onsafetyerror=Continue 0 new prog
CASES
    expect_record "$d/default/rec.log" "Answer: No (default of /ONSAFETYERROR: STOP)" \
        "Progress:  4. Restoring the previous version" "Message: Installation not successful !!!" \
        "         Please clear reason of the error and try again !" "         The previous version was restored."
    expect_record "$d/continue/rec.log" "Answer: Yes (switch /ONSAFETYERROR)"
}

# --- all or nothing: after any failure or interruption, wholly the old files or wholly the new --

# aon_package DIR ROOT: DORNE.Exe renamed to its safety copy, HELP.Txt copied, both exchanged,
# NEW.Dll (1.2 MB) into a new folder sub; the program folder ROOT (Windows) is DIR/prg.
aon_package() {
    local d=$1 root=$2
    put "$d/prg/DORNE.Exe" "old dorne"
    put "$d/prg/HELP.Txt" "old help"
    put "$d/src/dorne.bin" "new dorne"
    put "$d/src/help.bin" "new help"
    [ -f "$work/$d/src/new.bin" ] || head -c 1200000 /dev/urandom >"$work/$d/src/new.bin"
    make_package "$d" aon "title = ALL OR NOTHING
mode = U
file = $root\\DORNE.Exe | dorne.bin
file = $root\\HELP.Txt | help.bin
file = $root\\sub\\NEW.Dll | new.bin
rename = $root\\DORNE.Exe
copy = $root\\HELP.Txt${AON_RENAME:+
rename = $root\\$AON_RENAME}"
}

# Every entry of DIR/prg with its content, and the worker's journal folder.
aon_state() {
    (cd "$work/$1/prg" && find . -mindepth 1 -printf '%y %p\n' | sort && find . -type f -exec md5sum {} + | sort -k2)
    { ls -A "$(parvel_own_dir)" 2>/dev/null || true; } | sed 's/^/journal: /'
}

# One case a line: NAME EXIT_CODE WHOLLY (old: as before the run, new: as after a whole
# installation). aon_NAME prepares its case and runs the installer, which must end with EXIT_CODE.
scenario_all_or_nothing() {
    local d=$1 name code wholly old want
    # The whole installation, for comparison: the same files (the content of NEW.Dll aside).
    aon_package "$d/whole" "$(win "$d/whole")\\prg" || return 1
    cp "$work/$d/whole/src/new.bin" "$work/$d/new.bin"
    silent "$d/whole" 0 "/SILENT $(win "$d/whole")\\aon.TXE" || return 1
    local new
    new=$(aon_state "$d/whole")
    while read -r name code wholly; do
        [ -z "$name" ] && continue
        local c="$d/$name"
        mkdir -p "$work/$c"
        "aon_$name" "$c" "$code" "$(win "$c")" || { check_failed "$name: the run did not end as expected"; continue; }
        [ "$wholly" = old ] && want=$AON_OLD || want=$new
        [ "$(aon_state "$c")" = "$want" ] ||
            check_failed "$name: not wholly $wholly: $(diff <(echo "$want") <(aon_state "$c") | tr '\n' ' ')"
    done <<CASES
small_disk 3 old
folder_is_file 3 old
rename_held 5 old
same_day_exe_held 5 new
stop_after_failed_safety_copy 3 old
server_after_failure 3 old
killed 0 new
CASES
}

# Builds the case's package (with the NEW.Dll of the whole installation) and notes its state.
aon_prepare() {
    local c=$1 root=$2
    mkdir -p "$work/$c/src"
    cp "$work/$c/../new.bin" "$work/$c/src/new.bin"
    aon_package "$c" "$root" || return 1
    AON_OLD=$(aon_state "$c")
}

# The package's volume is a drive of its own too small for it: refused before any change.
aon_small_disk() {
    local c=$1
    if ! mount_small_disk "$c/prg" 1024; then
        echo "a tmpfs cannot be mounted here (needs root): the small disk is not tested"
        AON_OLD=$(aon_state "$c")
        return 0
    fi
    ln -sfn "$work/$c/prg" "$WINEPREFIX/dosdevices/t:"
    aon_prepare "$c" "T:" || return 1
    silent "$c" "$2" "/SILENT /LOG=$3\\rec.log $3\\aon.TXE" || return 1
    grep -q '^Message: Not enough free space on T: (' "$work/$c/rec.log" || check_failed "small_disk: no free-space message"
    rm -f "$WINEPREFIX/dosdevices/t:"
}

# The new folder cannot be made: a file has its name.
aon_folder_is_file() {
    put "$1/prg/sub" "a file"
    aon_prepare "$1" "$3\\prg" || return 1
    silent "$1" "$2" "/SILENT /LOG=$3\\rec.log $3\\aon.TXE" || return 1
    expect_record "$1/rec.log" "Message: Impossible to open the file $3\\prg\\sub\\NEW.Dll for writing !!"
    ! grep -q "Installation in progress" "$work/$1/rec.log" || check_failed "folder_is_file: the run began"
}

# The file of the rename list is held without delete sharing: found before anything changes.
aon_rename_held() {
    aon_prepare "$1" "$3\\prg" || return 1
    drive "$1" "hold \"$3\\prg\\DORNE.Exe\"
exit $2
release \"$3\\prg\\DORNE.Exe\"" "/SILENT /LOG=$3\\rec.log $3\\aon.TXE" || return 1
    expect_record "$1/rec.log" "          $3\\prg\\DORNE.Exe  -  in use by another program"
}

# Installed once; the program runs; the same package again on the same day: its exe is not
# renamed again (today's copy exists) and would have to be replaced in place: found at once.
aon_same_day_exe_held() {
    aon_prepare "$1" "$3\\prg" || return 1
    silent "$1" 0 "/SILENT /LOG=$3\\rec.log $3\\aon.TXE" || return 1
    drive "$1" "hold_running \"$3\\prg\\DORNE.Exe\"
exit $2
release \"$3\\prg\\DORNE.Exe\"" "/SILENT /LOG=$3\\rec.log $3\\aon.TXE" || return 1
}

# A second file of the rename list cannot be renamed; STOP: the first is renamed back.
aon_stop_after_failed_safety_copy() {
    unrenamable "$1/prg/DATA.Ini" "data" || { echo "$NEEDS_ROOT"; return 1; }
    AON_RENAME="DATA.Ini" aon_prepare "$1" "$3\\prg" || return 1
    silent "$1" "$2" "/SILENT /LOG=$3\\rec.log $3\\aon.TXE" || return 1
    expect_record "$1/rec.log" "Restored: $3\\prg\\DORNE.Exe  -  OK" "Exit code: 3"
}

# A server directory: a failed run adds no version and removes none.
aon_server_after_failure() {
    local c=$1
    for n in 0007 0008 0009; do put "$c/prg/RQ_$n.Exe" "version $n"; done
    unrenamable "$c/prg/DATA.Ini" "data" || { echo "$NEEDS_ROOT"; return 1; }
    put "$c/src/rq.bin" "new server"
    make_package "$c" server "title = SERVER
mode = U
file = #D:\\RQ5\\Server\\RQ.Exe | rq.bin
rename = $3\\prg\\DATA.Ini" || return 1
    AON_OLD=$(aon_state "$c")
    silent "$c" "$2" "/SILENT /DIR=$3\\prg /LOG=$3\\rec.log $3\\server.TXE" || return 1
}

# The installer is killed at a random moment (wineserver -k, as a power cut would end it); the
# next run completes or undoes what it left and installs.
aon_killed() {
    aon_prepare "$1" "$3\\prg" || return 1
    "$PARVEL_WINE" "$setup_exe" /SILENT "/LOG=$3\\killed.log" "$3\\aon.TXE" >/dev/null 2>&1 &
    local pid=$!
    sleep "0.$((RANDOM % 9))$((RANDOM % 10))"
    "$WINESERVER" -k >/dev/null 2>&1 || true
    wait "$pid" || true
    silent "$1" "$2" "/SILENT /LOG=$3\\rec.log $3\\aon.TXE" || return 1
}

# expect_audit PIECES...: a line of this worker's audit trail (in $OWN_FOLDER) holds
# all the PIECES.
expect_audit() {
    local file="$(parvel_own_dir)/ParvelSetup.log" line piece ok
    if [ ! -f "$file" ]; then
        check_failed "the audit trail is missing"
        return
    fi
    while IFS= read -r line; do
        ok=1
        for piece in "$@"; do [[ $line == *"$piece"* ]] || ok=0; done
        [ $ok -eq 1 ] && return
    done < <(tr -d '\r' <"$file")
    check_failed "the audit trail lacks a line with [$*]"
}

# The record in this worker's %TEMP%.
temp_record() {
    local f
    for f in "$WINEPREFIX"/drive_c/users/*/AppData/Local/Temp/ParvelSetup.log "$WINEPREFIX"/drive_c/users/*/Temp/ParvelSetup.log; do
        [ -f "$f" ] && { echo "$f"; return 0; }
    done
    return 1
}

# A folder ending with a backslash in quotation marks (as PowerShell writes it), a switch quoted
# whole and a package name with a blank: each means what it says.
scenario_quoted_folders() {
    local d=$1 P
    P=$(win "$d")
    server_package "$d" 0007 || return 1
    mv "$work/$d/server.TXE" "$work/$d/RQ5 UPDATE.TXE"
    mv "$work/$d/server.TXE.sig" "$work/$d/RQ5 UPDATE.TXE.sig"
    silent "$d" 0 "/DIR=\"$P\\Server\\\" /SILENT /LOG=$P\\rec.log \"$P\\RQ5 UPDATE.TXE\"" || return 1
    expect_listing "$d/Server" RQ_0007.Exe RQ_0008.Exe
    expect_content "$d/Server/RQ_0008.Exe" "new server"
    mkdir -p "$work/$d/My Folder"
    put "$d/src/dorne.bin" "new dorne"
    make_package "$d" dorne "title = DORNE
file = #C:\\DORNE4\\DORNE.Exe | dorne.bin" || return 1
    silent "$d" 0 "/SILENT \"/DIR=$P\\My Folder\\\" /LOG=$P\\rec2.log $P\\dorne.TXE" || return 1
    expect_content "$d/My Folder/DORNE.Exe" "new dorne"
}

# A folder that exists is taken whole, a dot in its name or not; the window's entry alike.
scenario_folder_with_dot() {
    local d=$1 P
    P=$(win "$d")
    mkdir -p "$work/$d/Mess 2.1" "$work/$d/Mess 3.0"
    put "$d/src/dorne.bin" "new dorne"
    make_package "$d" dorne "title = DORNE
file = #C:\\DORNE4\\DORNE.Exe | dorne.bin" || return 1
    silent "$d" 0 "/SILENT \"/DIR=$P\\Mess 2.1\" /LOG=$P\\rec.log $P\\dorne.TXE" || return 1
    expect_content "$d/Mess 2.1/DORNE.Exe" "new dorne"
    expect_missing "$d/DORNE.Exe"
    drive "$d" "open \"$P\\dorne.TXE\"
main
contains Memo1 \"$PLAN_END\"
click Button2
input \"Dorne4-Verzeichnis\" \"C:\\DORNE4\\\" \"$P\\Mess 3.0\"
message \"$SUCCESS\"
exit 0" || return 1
    expect_content "$d/Mess 3.0/DORNE.Exe" "new dorne"
    expect_missing "$d/DORNE.Exe"
}

# Started where nobody sees a window (a window station of its own): a run that would show one
# records why and ends with 4 before showing anything, the usage box included; /SILENT works.
scenario_no_desktop() {
    local d=$1 P
    P=$(win "$d")
    silent_package "$d" || return 1
    E2E_START=start_hidden drive "$d" "exit 4" "/LOG=$P\\window.log $P\\full.TXE" || return 1
    expect_record "$d/window.log" "Mode: window" "Message: no interactive desktop: start it with /SILENT" "Exit code: 4"
    E2E_START=start_hidden drive "$d" "exit 4" "/LOG=$P\\usage.log /BOGUS" || return 1
    expect_record "$d/usage.log" "Message: no interactive desktop: start it with /SILENT" "Exit code: 4"
    expect_content "$d/prg/DORNE.Exe" "old dorne"
    E2E_START=start_hidden silent "$d" 0 "/SILENT /LOG=$P\\silent.log $P\\full.TXE" || return 1
    expect_content "$d/prg/DORNE.Exe" "new dorne"
}

# /WAIT: another installation ends while this one waits; it then installs.
scenario_wait_for_lock() {
    local d=$1 P
    P=$(win "$d")
    silent_package "$d" || return 1
    lock_file_made
    # Long enough for the start on a loaded machine: the run must meet the other one.
    E2E_BEFORE="hold \"$LOCK_FILE\"" drive "$d" "sleep 8000
release \"$LOCK_FILE\"
exit 0" "/SILENT /WAIT=60 /LOG=$P\\rec.log $P\\full.TXE" || return 1
    expect_content "$d/prg/DORNE.Exe" "new dorne"
    expect_record "$d/rec.log" "Lock: another installation is running; waiting up to 60 s (/WAIT) for it to end" \
        "Exit code: 0"
}

# A real elevated installation holds the lock while its window is open: a second elevated run
# ends with 6 and says why; one with /WAIT installs once the first has ended. An unelevated run
# (its lock beside its own journal) is not kept out meanwhile.
scenario_second_installation() {
    local d=$1 P first
    P=$(win "$d")
    small_package "$d" || return 1
    silent_package "$d/second" || return 1
    put "$d/user/src/u.bin" "user file"
    make_package "$d/user" user "title = USER
mode = U
file = $(win "$d/user")\\U.Txt | u.bin" || return 1
    mkdir -p "$work/$d/first"
    drive "$d/first" "main
contains Memo1 \"$PLAN_END\"
timeout 120
stage held $P
click Button3
exit 2" "/LOG=$P\\first.log $P\\small.TXE" >"$work/$d/first.out" 2>&1 &
    first=$!
    local waited=0
    until grep -q '^STAGE held' "$work/$d/first/driver.log" 2>/dev/null; do
        sleep 0.5
        waited=$((waited + 1))
        if [ $waited -gt 120 ] || ! kill -0 $first 2>/dev/null; then
            cat "$work/$d/first.out"
            check_failed "the first installation did not reach its window"
            touch "$work/$d/held.go"
            wait $first
            return 1
        fi
    done
    silent "$d" 6 "/SILENT /LOG=$P\\second.log $(win "$d/second")\\full.TXE" || check_failed "the second run was not refused with 6"
    expect_record "$d/second.log" "Lock: $LOCK_FILE is held by another installation" "Exit code: 6"
    expect_content "$d/second/prg/DORNE.Exe" "old dorne"
    E2E_START=start_unelevated silent "$d" 0 "/SILENT /LOG=$P\\user.log $(win "$d/user")\\user.TXE" ||
        check_failed "the unelevated run was kept out by the elevated one"
    expect_content "$d/user/U.Txt" "user file"
    # Long enough for the start on a loaded machine: the run must meet the first one.
    (sleep 8; touch "$work/$d/held.go") &
    silent "$d" 0 "/SILENT /WAIT=60 /LOG=$P\\waited.log $(win "$d/second")\\full.TXE" || check_failed "the waiting run did not install"
    wait $first || check_failed "the first installation did not end as its script says"
    expect_record "$d/waited.log" "Lock: another installation is running; waiting up to 60 s (/WAIT) for it to end" "Exit code: 0"
    expect_content "$d/second/prg/DORNE.Exe" "new dorne"
    expect_content "$d/app/A.Exe" "old a"
}

sha() { printf '%s' "$1" | sha256sum | cut -c1-64; }

# /VERIFY of a package with full paths, one case a line: NAME CODE CHANGE ("-": none). Nothing
# changes on disk; each target is named with its state.
scenario_verify() {
    local d=$1 P name code change before
    P=$(win "$d")
    silent_package "$d" || return 1
    before=$(ls -AR "$work/$d/prg")
    silent "$d" 9 "/VERIFY /LOG=$P\\before.log $P\\full.TXE" || return 1
    [ "$(ls -AR "$work/$d/prg")" = "$before" ] || check_failed "verifying changed the program folder"
    expect_record "$d/before.log" "Mode: verify" \
        "Verified: $P\\prg\\DORNE.Exe  -  different: installed 9 bytes, SHA-256 $(sha "old dorne"); package 9 bytes, SHA-256 $(sha "new dorne")" \
        "Verified: $P\\prg\\HELP.Txt  -  different: installed 8 bytes, SHA-256 $(sha "old help"); package 8 bytes, SHA-256 $(sha "new help")" \
        "Verified: $P\\prg\\sub\\NEW.Dll  -  missing" "Result: the update is not installed" "Exit code: 9"
    silent "$d" 0 "/SILENT /LOG=$P\\install.log $P\\full.TXE" || return 1
    while read -r name code change; do
        [ -z "$name" ] && continue
        cp -a "$work/$d/prg" "$work/$d/kept"
        case $change in
        byte) printf 'new dornf' >"$work/$d/prg/DORNE.Exe" ;;
        longer) printf 'new dorne!' >"$work/$d/prg/DORNE.Exe" ;;
        missing) rm "$work/$d/prg/sub/NEW.Dll" ;;
        esac
        silent "$d" "$code" "/VERIFY /LOG=$P\\$name.log $P\\full.TXE" || return 1
        expect_record "$d/$name.log" "Exit code: $code"
        rm -rf "$work/$d/prg"
        mv "$work/$d/kept" "$work/$d/prg"
    done <<CASES
equal 0 -
byte 9 byte
longer 9 longer
missing 9 missing
CASES
    expect_record "$d/equal.log" "Verified: $P\\prg\\DORNE.Exe  -  equal" "Verified: $P\\prg\\HELP.Txt  -  equal" \
        "Verified: $P\\prg\\sub\\NEW.Dll  -  equal" "Result: verified: every file of the package is installed"
    expect_record "$d/byte.log" \
        "Verified: $P\\prg\\DORNE.Exe  -  different: installed 9 bytes, SHA-256 $(sha "new dornf"); package 9 bytes, SHA-256 $(sha "new dorne")" \
        "Verified: $P\\prg\\HELP.Txt  -  equal"
    expect_record "$d/longer.log" \
        "Verified: $P\\prg\\DORNE.Exe  -  different: installed 10 bytes, SHA-256 $(sha "new dorne!"); package 9 bytes, SHA-256 $(sha "new dorne")"
    expect_record "$d/missing.log" "Verified: $P\\prg\\sub\\NEW.Dll  -  missing"
    damaged_package "$d" || return 1
    damage_first_data_line "$work/$d/damaged.TXE" 0 >/dev/null
    silent "$d" 1 "/VERIFY /LOG=$P\\damaged.log $P\\damaged.TXE" || return 1
    expect_record "$d/damaged.log" "Result: the package could not be read" "Exit code: 1"
}

# /VERIFY of "#" packages, one case a line: NAME KIND CODE DIR ("-": no /DIR; "@" the case's
# folder) SERVER_FILES... The single-program kind compares DORNE.Exe in /DIR, the server kind the
# highest-numbered RQ_nnnn.Exe; a folder that is missing or holds no server program is 9, only a
# missing /DIR is 4.
scenario_verify_marked() {
    local d=$1 P name kind code dir files f before
    P=$(win "$d")
    while read -r name kind code dir files; do
        [ -z "$name" ] && continue
        mkdir -p "$work/$d/$name/Folder"
        put "$d/$name/src/new.bin" "new program"
        if [ "$kind" = dorne ]; then
            make_package "$d/$name" marked "title = MARKED
file = #C:\\DORNE4\\DORNE.Exe | new.bin" || return 1
        else
            make_package "$d/$name" marked "title = MARKED
file = #D:\\RQ5\\Server\\RQ.Exe | new.bin" || return 1
        fi
        for f in $files; do
            case $f in
            *=new) put "$d/$name/Folder/${f%=new}" "new program" ;;
            *) put "$d/$name/Folder/$f" "old program" ;;
            esac
        done
        if [ "$dir" = - ]; then dir=; else dir="/DIR=${dir//@/$P\\$name}"; fi
        before=$(ls -A "$work/$d/$name/Folder")
        silent "$d/$name" "$code" "/VERIFY $dir /LOG=$P\\$name\\rec.log $P\\$name\\marked.TXE" || return 1
        [ "$(ls -A "$work/$d/$name/Folder")" = "$before" ] || check_failed "$name: verifying changed the folder"
        expect_record "$d/$name/rec.log" "Exit code: $code"
    done <<CASES
dorne_equal dorne 0 @\\Folder DORNE.Exe=new
dorne_old dorne 9 @\\Folder DORNE.Exe
dorne_missing dorne 9 @\\Folder
dorne_no_dir dorne 4 - DORNE.Exe=new
server_equal server 0 @\\Folder RQ_0007.Exe RQ_0008.Exe=new
server_older server 9 @\\Folder RQ_0007.Exe=new RQ_0008.Exe
server_unnumbered server 9 @\\Folder RQ5.Exe
server_no_program server 9 @\\Folder
server_folder_missing server 9 @\\Absent
dorne_folder_missing dorne 9 @\\Absent
server_no_dir server 4 - RQ_0008.Exe=new
CASES
    expect_record "$d/dorne_equal/rec.log" "Answer: Yes \"$P\\dorne_equal\\Folder\" (switch /DIR)" \
        "Verified: $P\\dorne_equal\\Folder\\DORNE.Exe  -  equal"
    expect_record "$d/dorne_missing/rec.log" "Verified: $P\\dorne_missing\\Folder\\DORNE.Exe  -  missing"
    expect_record "$d/dorne_no_dir/rec.log" "Answer: none (unattended, no /DIR)"
    expect_record "$d/server_equal/rec.log" "Verified: $P\\server_equal\\Folder\\RQ_0008.Exe  -  equal"
    expect_record "$d/server_unnumbered/rec.log" \
        "Verified: $P\\server_unnumbered\\Folder\\RQ_nnnn.Exe  -  missing: no numbered server program"
    # A verifying run asks nothing and shows nothing: the record says what is missing.
    expect_record "$d/server_no_program/rec.log" \
        "Verified: $P\\server_no_program\\Folder\\RQ*.Exe  -  missing: the server folder holds no server program"
    expect_record "$d/server_folder_missing/rec.log" \
        "Verified: $P\\server_folder_missing\\Absent\\  -  missing: the server folder does not exist"
    expect_record "$d/dorne_folder_missing/rec.log" "Verified: $P\\dorne_folder_missing\\Absent\\DORNE.Exe  -  missing"
    for name in server_no_program server_folder_missing dorne_folder_missing; do
        ! grep -q '^Message:' "$work/$d/$name/rec.log" || check_failed "$name: verifying showed a message"
    done
}

# test_faults_built: ends a scenario as skipped where the exe has no faults on purpose (the
# shipped 32-bit build).
test_faults_built() {
    if [ "${PARVEL_E2E_TEST_FAULTS:-}" != 1 ]; then
        echo "the exe makes no faults on purpose (the shipped build)"
        return 77
    fi
}

# An installation that ended half way (the test build's fault points end it after its second
# change) leaves its journal: /VERIFY says 9, names it and leaves it and the files alone; the next
# installing run undoes it first, in a block of its own, and then installs.
scenario_verify_interrupted() {
    local d=$1 P before
    test_faults_built || return $?
    P=$(win "$d")
    silent_package "$d" || return 1
    PARVEL_FAULT=end-after:2 silent "$d" 86 "/SILENT /LOG=$P\\cut.log $P\\full.TXE" || return 1
    before=$(cd "$work/$d/prg" && find . -type f -exec md5sum {} + | sort -k2)
    silent "$d" 9 "/VERIFY /LOG=$P\\verify.log $P\\full.TXE" || return 1
    [ "$(cd "$work/$d/prg" && find . -type f -exec md5sum {} + | sort -k2)" = "$before" ] ||
        check_failed "verifying changed the program folder"
    tr -d '\r' <"$work/$d/verify.log" | grep -E '^Interrupted installation: .*ParvelSetup\.journal: its journal waits' >/dev/null ||
        check_failed "the record of /VERIFY does not name the waiting journal"
    expect_record "$d/verify.log" "Exit code: 9"
    [ -f "$(parvel_own_dir)/ParvelSetup.journal" ] ||
        check_failed "/VERIFY removed the journal"
    silent "$d" 0 "/SILENT /LOG=$P\\install.log $P\\full.TXE" || return 1
    expect_content "$d/prg/DORNE.Exe" "new dorne"
    expect_record "$d/install.log" "Result: interrupted installation undone; the previous version is whole" \
        "Exit code: 0"
    [ ! -f "$(parvel_own_dir)/ParvelSetup.journal" ] || check_failed "the journal is left"
}

# An access violation during the installation: the record still ends with the crash.
scenario_crash_recorded() {
    local d=$1 P
    test_faults_built || return $?
    P=$(win "$d")
    silent_package "$d" || return 1
    PARVEL_TEST_CRASH=installing:crash silent "$d" 3 "/SILENT /LOG=$P\\rec.log $P\\full.TXE" || return 1
    expect_content "$d/prg/DORNE.Exe" "old dorne"
    expect_record "$d/rec.log" "Title: SILENT FULL" "Result: crashed" "Exit code: 3"
    tr -d '\r' <"$work/$d/rec.log" | grep -E '^Exception: code 0xC0000005 at 0x[0-9A-F]{16}$' >/dev/null ||
        check_failed "the record does not name the access violation"
    # An error while the start recovers an interrupted run: 8 with its result, the journal left
    # as it was for the next start, which recovers it and installs.
    PARVEL_FAULT=end-after:2 silent "$d" 86 "/SILENT /LOG=$P\\cut.log $P\\full.TXE" || return 1
    PARVEL_TEST_CRASH=recovering:throw silent "$d" 8 "/SILENT /LOG=$P\\thrown.log $P\\full.TXE" || return 1
    expect_record "$d/thrown.log" \
        "Message: Error while recovering the interrupted installation: test fault at recovering" \
        "Result: failed; the previous version could not be restored in full" "Exit code: 8"
    [ -f "$(parvel_own_dir)/ParvelSetup.journal" ] || check_failed "the journal is gone"
    silent "$d" 0 "/SILENT /LOG=$P\\next.log $P\\full.TXE" || return 1
    expect_record "$d/next.log" "Result: interrupted installation undone; the previous version is whole"
    expect_content "$d/prg/DORNE.Exe" "new dorne"
}

# An error in a window handler: during the installation it ends the run as a failed
# installation (3), also a misuse of the standard library; during the reading as a reading
# failure (1), with Start never offered.
scenario_handler_errors() {
    local d=$1 P
    test_faults_built || return $?
    P=$(win "$d")
    small_package "$d" || return 1
    PARVEL_TEST_CRASH=installing:throw drive "$d" "main
contains Memo1 \"$PLAN_END\"
click Button2
message \"Error during the installation: test fault at installing\"
exit 3" "/LOG=$P\\install.log $P\\small.TXE" || return 1
    expect_record "$d/install.log" "Message: Error during the installation: test fault at installing" \
        "Result: the installation failed" "Exit code: 3"
    # The standard library's own report of a misuse, through the exe's own throwing functions.
    PARVEL_TEST_CRASH=installing:misuse drive "$d" "main
contains Memo1 \"$PLAN_END\"
click Button2
message \"Error during the installation: basic_string::substr: __pos (which is 1) > this->size() (which is 0)\"
exit 3" "/LOG=$P\\misuse.log $P\\small.TXE" || return 1
    expect_content "$d/app/A.Exe" "old a"
    PARVEL_TEST_CRASH=reading:throw drive "$d" "message \"Error while reading the package: test fault at reading\"
exit 1" "/LOG=$P\\read.log $P\\small.TXE" || return 1
    expect_record "$d/read.log" "Message: Error while reading the package: test fault at reading" \
        "Result: the package could not be read" "Exit code: 1"
    expect_content "$d/app/A.Exe" "old a"
}

# The named mutex of earlier versions is no lock any more: whatever holds that name (a mutex
# owned, one that others may only wait on, one abandoned, an event: anyone may make them), an
# installation goes on and ends with 0.
scenario_old_lock_name() {
    local d=$1 P holder n=0
    P=$(win "$d")
    for holder in "hold_mutex \"Global\\ParvelSetup\"" "foreign_mutex \"Global\\ParvelSetup\" owned" \
        "abandon_mutex \"Global\\ParvelSetup\"" "hold_event \"Global\\ParvelSetup\""; do
        n=$((n + 1))
        silent_package "$d" || return 1
        E2E_BEFORE="$holder" silent "$d" 0 "/SILENT /LOG=$P\\rec$n.log $P\\full.TXE" || check_failed "$holder: not installed"
        expect_content "$d/prg/DORNE.Exe" "new dorne"
    done
}

# --- signed packages ----------------------------------------------------------------------

NOT_TRUSTED='The package is not trusted: '
NICHT_VERTRAUENSWUERDIG='Das Paket ist nicht vertrauenswürdig: '
# Every record of an exe that trusts the test key says so.
DEVELOPMENT_BUILD="Build: development build; it trusts the test key $test_key_id, whose private half is public"

# signed_package DIR: one file PROG.Exe over an old one, for the signature scenarios.
signed_package() {
    local d=$1 P
    P=$(win "$d")
    put "$d/app/PROG.Exe" "old prog"
    put "$d/src/prog.bin" "new prog"
    make_package "$d" signed "title = SIGNED
file = $P\\app\\PROG.Exe | prog.bin"
}

# refusal DIR CODE_ARGS REASON GRUND: a silent run ends with 7, nothing changed, the record names
# the reason.
expect_refused() {
    local d=$1 reason=$2 grund=$3
    expect_content "$d/app/PROG.Exe" "old prog"
    expect_listing "$d/app" PROG.Exe
    expect_record "$d/rec.log" "Message: $NOT_TRUSTED$reason. Nothing was installed." \
        "         $NICHT_VERTRAUENSWUERDIG$grund. Es wurde nichts installiert." \
        "Signature: refused: $reason" "Result: the package is not trusted" "Exit code: 7"
}

# A signed package installs, and the record tells which package and which files, before and after.
scenario_signed_good() {
    local d=$1 P
    P=$(win "$d")
    signed_package "$d" || return 1
    silent "$d" 0 "/SILENT /LOG=$P\\rec.log $P\\signed.TXE" || return 1
    expect_content "$d/app/PROG.Exe" "new prog"
    expect_record "$d/rec.log" "Signature: verified" "Signing key: $test_key_id" "Sequence: 1" "$DEVELOPMENT_BUILD" \
        "Package SHA-256: $(sha256sum "$work/$d/signed.TXE" | cut -d' ' -f1)" \
        "Package size: $(stat -c %s "$work/$d/signed.TXE") bytes" \
        "File before: $P\\app\\PROG.Exe  -  SHA-256 $(printf 'old prog' | sha256sum | cut -d' ' -f1)" \
        "File written: $P\\app\\PROG.Exe  -  SHA-256 $(printf 'new prog' | sha256sum | cut -d' ' -f1)" \
        "Exit code: 0"
    grep -q "^Signed: [0-9]\{4\}-[0-9][0-9]-[0-9][0-9]T[0-9:]\{8\}Z" <(tr -d '\r' <"$work/$d/rec.log") ||
        check_failed "the record lacks the signing time"
}

# Every way a signature can fail: exit 7, the reason in both languages, nothing on disk changed.
# One case in the window shows the message box.
scenario_signed_refusals() {
    local d=$1 P name other_key
    P=$(win "$d")
    other_key="$work/$d/other.key"
    mkdir -p "$work/$d"
    openssl ecparam -name prime256v1 -genkey -noout -out "$other_key" 2>/dev/null || return 1
    # name | how the package or its signature is spoilt | reason | Grund
    while IFS='|' read -r name how reason grund; do
        signed_package "$d/$name" || return 1
        local f="$work/$d/$name/signed.TXE"
        case $how in
        package_byte) printf 'x' | dd of="$f" bs=1 seek=$(($(stat -c %s "$f") - 3)) conv=notrunc 2>/dev/null ;;
        signature_byte)
            # One base64 digit of the signature changed: still well-formed, no longer valid.
            perl -pi -e 's/^(signature: .{10})(.)/$1 . ($2 eq "A" ? "B" : "A")/e' "$f.sig" ;;
        other_key) sign_package "$f" 1 "$other_key" ;;
        unknown_key) sign_package "$f" 1 "$other_key" 0123456789ABCDEF ;;
        missing) rm "$f.sig" ;;
        duplicate) sed -i '3p' "$f.sig" ;;
        unknown_line) sed -i '2a comment: made by hand' "$f.sig" ;;
        esac
        reason=${reason//@/$P\\$name\\signed.TXE.sig}
        grund=${grund//@/$P\\$name\\signed.TXE.sig}
        silent "$d/$name" 7 "/SILENT /LOG=$P\\$name\\rec.log $P\\$name\\signed.TXE" || return 1
        expect_refused "$d/$name" "$reason" "$grund"
    done <<EOT
package_byte|package_byte|the package was changed after signing|das Paket wurde nach dem Signieren verändert
signature_byte|signature_byte|its signature is invalid|seine Signatur ist ungültig
other_key|other_key|its signature is invalid|seine Signatur ist ungültig
unknown_key|unknown_key|it is signed with an unknown key (0123456789ABCDEF)|es ist mit einem unbekannten Schlüssel signiert (0123456789ABCDEF)
missing|missing|its signature file @ is missing|seine Signaturdatei @ fehlt
duplicate|duplicate|its signature file is malformed (line 4: a second "package-sha256:" line)|seine Signaturdatei ist fehlerhaft (line 4: a second "package-sha256:" line)
unknown_line|unknown_line|its signature file is malformed (line 3: unknown line where "package-sha256:" belongs)|seine Signaturdatei ist fehlerhaft (line 3: unknown line where "package-sha256:" belongs)
EOT
    # The window shows the refusal and ends as after any reading failure.
    signed_package "$d/window" || return 1
    printf 'x' | dd of="$work/$d/window/signed.TXE" bs=1 seek=40 conv=notrunc 2>/dev/null
    drive "$d/window" "message \"${NOT_TRUSTED}the package was changed after signing. Nothing was installed.{CR}{LF}${NICHT_VERTRAUENSWUERDIG}das Paket wurde nach dem Signieren verändert. Es wurde nichts installiert.\"
exit 7" "/LOG=$P\\window\\rec.log \"$P\\window\\signed.TXE\"" || return 1
    expect_refused "$d/window" "the package was changed after signing" "das Paket wurde nach dem Signieren verändert"
}

# An older package than the one installed into the same directory is refused (both sequences
# named); the same sequence again installs.
scenario_signed_rollback() {
    local d=$1 P
    P=$(win "$d")
    signed_package "$d" || return 1
    sign_package "$work/$d/signed.TXE" 202612161000
    silent "$d" 0 "/SILENT /LOG=$P\\rec1.log $P\\signed.TXE" || return 1
    put "$d/app/PROG.Exe" "old prog"
    sign_package "$work/$d/signed.TXE" 202612150900
    silent "$d" 7 "/SILENT /LOG=$P\\rec.log $P\\signed.TXE" || return 1
    expect_refused "$d" "it is older than the one installed (sequence 202612150900, installed 202612161000)" \
        "es ist älter als das installierte (Folge 202612150900, installiert 202612161000)"
    # The window hands what its reading vouched for to its installation as the silent run does.
    drive "$d" "main
click Button2
message_contains \"it is older than the one installed (sequence 202612150900, installed 202612161000)\"
exit 7" "/LOG=$P\\window.log $P\\signed.TXE" || return 1
    expect_content "$d/app/PROG.Exe" "old prog"
    expect_record "$d/window.log" "Sequence: 202612150900" \
        "Signature: refused: it is older than the one installed (sequence 202612150900, installed 202612161000)" \
        "Exit code: 7"
    sign_package "$work/$d/signed.TXE" 202612161000
    silent "$d" 0 "/SILENT /LOG=$P\\rec2.log $P\\signed.TXE" || return 1
    expect_content "$d/app/PROG.Exe" "new prog"
    expect_record "$d/rec2.log" "Sequence: 202612161000" \
        "Installed sequence: 202612161000 for $P\\app\\ remembered" "Exit code: 0"
}

# One rising sequence serves all of a maker's keys: after a package signed with the reserve key, an
# older one signed with the first key, still trusted, is refused; a newer one installs.
scenario_rotation_rollback() {
    local d=$1 P
    P=$(win "$d")
    [ -n "${PARVEL_E2E_TWO_KEYS_EXE:-}" ] || { echo "the exe with two keys is built in the 64-bit build only"; return 77; }
    local setup_exe=$PARVEL_E2E_TWO_KEYS_EXE
    signed_package "$d" || return 1
    sign_with_reserve "$work/$d/signed.TXE" 202612191000
    silent "$d" 0 "/SILENT /LOG=$P\\rec1.log $P\\signed.TXE" || return 1
    expect_record "$d/rec1.log" "Signing key: $reserve_key_id" \
        "Installed sequence: 202612191000 for $P\\app\\ remembered" "Exit code: 0"
    put "$d/app/PROG.Exe" "old prog"
    sign_package "$work/$d/signed.TXE" 202612190900
    silent "$d" 7 "/SILENT /LOG=$P\\rec.log $P\\signed.TXE" || return 1
    expect_refused "$d" "it is older than the one installed (sequence 202612190900, installed 202612191000)" \
        "es ist älter als das installierte (Folge 202612190900, installiert 202612191000)"
    sign_package "$work/$d/signed.TXE" 202612191100
    silent "$d" 0 "/SILENT /LOG=$P\\rec2.log $P\\signed.TXE" || return 1
    expect_content "$d/app/PROG.Exe" "new prog"
    expect_record "$d/rec2.log" "Signing key: $test_key_id" "Exit code: 0"
}

# The change-over build asks in the window about a package without a signature file: No refuses,
# Yes installs; an unattended run refuses.
scenario_unsigned_ask() {
    local d=$1 P question
    P=$(win "$d")
    [ -n "${PARVEL_E2E_ASK_EXE:-}" ] || { echo "the exe that asks is built in the 64-bit build only"; return 77; }
    local setup_exe=$PARVEL_E2E_ASK_EXE
    for name in no yes silent; do
        signed_package "$d/$name" || return 1
        rm "$work/$d/$name/signed.TXE.sig"
    done
    question="The package is not signed: its signature file $P\\no\\signed.TXE.sig is missing. Install it anyway ?{CR}{LF}Das Paket ist nicht signiert: seine Signaturdatei $P\\no\\signed.TXE.sig fehlt. Trotzdem installieren ?"
    drive "$d/no" "message \"$question\" 7
message \"${NOT_TRUSTED}its signature file $P\\no\\signed.TXE.sig is missing. Nothing was installed.{CR}{LF}${NICHT_VERTRAUENSWUERDIG}seine Signaturdatei $P\\no\\signed.TXE.sig fehlt. Es wurde nichts installiert.\"
exit 7" "/LOG=$P\\no\\rec.log \"$P\\no\\signed.TXE\"" || return 1
    expect_refused "$d/no" "its signature file $P\\no\\signed.TXE.sig is missing" \
        "seine Signaturdatei $P\\no\\signed.TXE.sig fehlt"
    drive "$d/yes" "message \"${question//\\no\\/\\yes\\}\" 6
main
contains Memo1 \"$PLAN_END\"
click Button2
message \"$SUCCESS\"
exit 0" "/LOG=$P\\yes\\rec.log \"$P\\yes\\signed.TXE\"" || return 1
    expect_content "$d/yes/app/PROG.Exe" "new prog"
    expect_record "$d/yes/rec.log" "Answer: Yes (operator)" "Signature: missing; installed on the operator's answer"
    silent "$d/silent" 7 "/SILENT /LOG=$P\\silent\\rec.log $P\\silent\\signed.TXE" || return 1
    expect_refused "$d/silent" "its signature file $P\\silent\\signed.TXE.sig is missing" \
        "seine Signaturdatei $P\\silent\\signed.TXE.sig fehlt"
    expect_record "$d/silent/rec.log" "Answer: none (nobody: no switch answers it)"
}

# An exe built without keys installs as before and records that nothing was verified.
scenario_keyless() {
    local d=$1 P
    P=$(win "$d")
    [ -n "${PARVEL_E2E_KEYLESS_EXE:-}" ] || { echo "the keyless exe is built in the 64-bit build only"; return 77; }
    local setup_exe=$PARVEL_E2E_KEYLESS_EXE
    signed_package "$d/unsigned" || return 1
    rm "$work/$d/unsigned/signed.TXE.sig"
    silent "$d/unsigned" 0 "/SILENT /LOG=$P\\unsigned\\rec.log $P\\unsigned\\signed.TXE" || return 1
    expect_content "$d/unsigned/app/PROG.Exe" "new prog"
    expect_record "$d/unsigned/rec.log" "Signature: not verified: no trusted key built in" "Exit code: 0"
    ! grep -q '^Build: ' "$work/$d/unsigned/rec.log" || check_failed "the keyless exe calls itself a development build"
    # A signature file that would be refused is not even read.
    signed_package "$d/signed" || return 1
    echo "garbage" >"$work/$d/signed/signed.TXE.sig"
    silent "$d/signed" 0 "/SILENT /LOG=$P\\signed\\rec.log $P\\signed\\signed.TXE" || return 1
    expect_record "$d/signed/rec.log" \
        "Signature: not verified: no trusted key built in (a signature file is present, not checked)" "Exit code: 0"
}

# DLLs named like the ones the installer loads at run time, planted beside the exe, are never
# loaded: a verified installation (bcrypt.dll) and a file in use (rstrtmgr.dll).
scenario_planted_dlls() {
    local d=$1 P dll
    P=$(win "$d")
    [ -n "${PARVEL_E2E_PLANTED_DLL:-}" ] || { echo "no planted DLL built"; return 77; }
    mkdir -p "$work/$d/exe"
    cp "$setup_exe" "$work/$d/exe/ParvelSetup.exe"
    for dll in bcrypt rstrtmgr; do cp "$PARVEL_E2E_PLANTED_DLL" "$work/$d/exe/$dll.dll"; done
    # For contrast: a plain LoadLibraryW("rstrtmgr.dll") from a program in that folder. Where
    # the system loads the planted DLL then, the installer's refusal below means something; where
    # it does not (Wine may prefer its own builtin DLL), the log says so and the load calls stay
    # held by the source check (tests/exe_check/check_dll_loading.sh).
    cp "$PARVEL_E2E_PLAIN_LOADER" "$work/$d/exe/plain_loader.exe"
    for dll in bcrypt rstrtmgr; do
        "$PARVEL_WINE" "$work/$d/exe/plain_loader.exe" $dll.dll >/dev/null 2>&1 || true
        if [ -e "$work/$d/exe/$dll.dll.loaded" ]; then
            echo "a plain LoadLibraryW loads the planted $dll.dll here"
            rm "$work/$d/exe/$dll.dll.loaded"
        else
            echo "NOTE: a plain LoadLibraryW does not load the planted $dll.dll here either"
        fi
    done
    local setup_exe="$work/$d/exe/ParvelSetup.exe"
    signed_package "$d" || return 1
    drive "$d" "hold \"$P\\app\\PROG.Exe\"
exit 5
release \"$P\\app\\PROG.Exe\"" "/SILENT /LOG=$P\\rec1.log $P\\signed.TXE" || return 1
    expect_record "$d/rec1.log" "Exit code: 5"
    silent "$d" 0 "/SILENT /LOG=$P\\rec.log $P\\signed.TXE" || return 1
    expect_record "$d/rec.log" "Signature: verified" "Exit code: 0"
    for dll in bcrypt rstrtmgr; do
        [ ! -e "$work/$d/exe/$dll.dll.loaded" ] || check_failed "the planted $dll.dll was loaded"
    done
}

# Record paths that are links made from the Linux side: a symbolic link, a hard link, a dangling
# link. The run never writes through one: each target stays as it was, the record goes to %TEMP%
# and says first why. With the default record in %TEMP% a link too, the audit trail alone keeps
# the block, with both reasons. (Verify runs: they write their record like any run.)
scenario_record_links() {
    local d=$1 P name how line temp temp_dir temp_path
    P=$(win "$d")
    silent_package "$d" || return 1
    put "$d/victim.txt" "victim"
    while IFS='|' read -r name how line; do
        case $how in
        symbolic) ln -s victim.txt "$work/$d/$name.log" ;;
        hard) ln "$work/$d/victim.txt" "$work/$d/$name.log" ;;
        dangling) ln -s missing.txt "$work/$d/$name.log" ;;
        esac
        silent "$d" 9 "/VERIFY /LOG=$P\\$name.log $P\\full.TXE" || return 1
        expect_content "$d/victim.txt" "victim"
        expect_missing "$d/missing.txt"
        temp=$(temp_record) || { check_failed "$name: no record in %TEMP%"; continue; }
        tr -d '\r' <"$temp" | grep -F -A1 "Record: $P\\$name.log $line; this run's record is here" |
            grep -q '^==== Parvel Setup 2.1, ' || check_failed "$name: %TEMP%'s record does not say first why"
    done <<EOT
symbolic|symbolic|is refused: it leads to $P\\victim.txt (a link)
hard|hard|is refused: its file has 2 names (a hard link)
dangling|dangling|cannot be written (system error 2)
EOT
    temp=$(temp_record) || return 1
    temp_dir=$(dirname "$temp")
    temp_path="C:\\${temp_dir#"$WINEPREFIX"/drive_c/}\\ParvelSetup.log"
    temp_path=${temp_path//\//\\}
    rm -f "$temp"
    ln -s "$work/$d/victim.txt" "$temp"
    silent "$d" 9 "/VERIFY /LOG=$P\\symbolic.log $P\\full.TXE"
    local rc=$?
    rm -f "$temp"
    [ $rc -eq 0 ] || return 1
    expect_content "$d/victim.txt" "victim"
    expect_audit "Record: $P\\symbolic.log is refused: it leads to $P\\victim.txt (a link)"
    expect_audit "Record: $temp_path is refused: it leads to $P\\victim.txt (a link)"
}

# /LOG into a folder below a link planted in its place (anyone may make one where a rollout's
# /LOG points): nothing is made or written where the link leads; the record goes to %TEMP%,
# saying first why.
scenario_record_under_link() {
    local d=$1 P temp
    P=$(win "$d")
    silent_package "$d" || return 1
    mkdir -p "$work/$d/elsewhere"
    ln -s "$work/$d/elsewhere" "$work/$d/logs"
    silent "$d" 0 "/SILENT /LOG=$P\\logs\\new\\rec.log $P\\full.TXE" || return 1
    [ -z "$(ls -A "$work/$d/elsewhere")" ] || check_failed "something was made where the link leads: $(ls -A "$work/$d/elsewhere")"
    temp=$(temp_record) || { check_failed "no record in %TEMP%"; return; }
    tr -d '\r' <"$temp" | grep -F -A1 "Record: $P\\logs\\new\\rec.log is refused: its folder $P\\logs leads to " |
        grep -q '^==== Parvel Setup 2.1, ' || check_failed "%TEMP%'s record does not say first why"
    expect_content "$d/prg/DORNE.Exe" "new dorne"
}

# The rollback guard knows the folder, however it is spelt: after sequence 500 into a folder,
# sequence 400 of the same key is refused through ".\", "..\", a trailing dot, another case and a
# second drive letter for it (made before the first installation: Wine names the deepest letter).
# A stored folder's name is never resolved again: a link made later under it leads nowhere.
scenario_rollback_spellings() {
    local d=$1 P spelling n=0
    P=$(win "$d")
    put "$d/srv/DORNE.Exe" "old dorne"
    put "$d/src/dorne.bin" "new dorne"
    make_package "$d" dorne "title = DORNE
file = #C:\\DORNE4\\DORNE.Exe | dorne.bin" || return 1
    ln -sfn "$work/$d/srv" "$WINEPREFIX/dosdevices/s:"
    sign_package "$work/$d/dorne.TXE" 500
    if ! silent "$d" 0 "/SILENT /DIR=$P\\srv\\ /LOG=$P\\first.log $P\\dorne.TXE"; then
        rm -f "$WINEPREFIX/dosdevices/s:"
        return 1
    fi
    sign_package "$work/$d/dorne.TXE" 400
    for spelling in "$P\\srv\\.\\" "$P\\srv\\..\\srv\\" "$P\\srv.\\" "$P\\SRV\\" "S:\\"; do
        n=$((n + 1))
        put "$d/srv/DORNE.Exe" "old dorne"
        silent "$d" 7 "/SILENT \"/DIR=$spelling\" /LOG=$P\\older$n.log $P\\dorne.TXE" || check_failed "$spelling: not refused"
        expect_content "$d/srv/DORNE.Exe" "old dorne"
        expect_record "$d/older$n.log" "Signature: refused: it is older than the one installed (sequence 400, installed 500)"
    done
    rm -f "$WINEPREFIX/dosdevices/s:"
    # A folder the guard once stored (600), removed and made again as a link to the live folder:
    # its entry stays its own, and the live folder's newer package (550 after 500) installs.
    put "$d/old/DORNE.Exe" "old dorne"
    sign_package "$work/$d/dorne.TXE" 600
    silent "$d" 0 "/SILENT /DIR=$P\\old\\ /LOG=$P\\old.log $P\\dorne.TXE" || return 1
    rm -rf "$work/$d/old"
    ln -s "$work/$d/srv" "$work/$d/old"
    sign_package "$work/$d/dorne.TXE" 550
    silent "$d" 0 "/SILENT /DIR=$P\\srv\\ /LOG=$P\\live.log $P\\dorne.TXE" ||
        check_failed "the live folder's newer package was refused through a link under a stored name"
    expect_content "$d/srv/DORNE.Exe" "new dorne"
}

# fnv_line KIND A B C: a journal line as anyone can write it with a checksum anyone can compute
# (FNV-1a over the fields, as journals were once sealed).
fnv_line() {
    local body="$1"$'\t'"$2"$'\t'"$3"$'\t'"$4" hash=2166136261 i c LC_ALL=C
    for ((i = 0; i < ${#body}; i++)); do
        printf -v c '%d' "'${body:i:1}"
        hash=$(((hash ^ (c & 255)) * 16777619 & 0xFFFFFFFF))
    done
    printf '%s\t%08x\r\n' "$body" "$hash"
}

# The victim's files, as a listing with contents.
victim_state() {
    (cd "$work/$1/victim" && find . -mindepth 1 -printf '%y %p\n' | sort && find . -type f -exec md5sum {} + | sort -k2)
}

# Journals planted where the installer keeps its own, by anyone who may write there: every kind of
# line naming files of the planter's choosing (with the checksum anyone can compute, with a made-up
# MAC, committed or not) and plain garbage. An installing run does nothing that they say, sets each
# aside under a name of its own, says so in the record and the audit trail, and installs (0);
# /VERIFY renames nothing and answers by the files.
scenario_planted_journals() {
    local d=$1 P V J folder plant n=0 before aside
    P=$(win "$d")
    V="$P\\victim"
    folder="$(parvel_own_dir)"
    J="$OWN_FOLDER\\ParvelSetup.journal"
    silent_package "$d" || return 1
    put "$d/victim/keep.txt" "keep"
    put "$d/victim/other.txt" "other"
    put "$d/victim/planted.txt" "planted"
    mkdir -p "$work/$d/victim/empty"
    local lines
    lines=$(fnv_line begin "PLANTED" "2026-12-16 09:00:00" E
        fnv_line lists "$V\\keep.txt" "$V\\other.txt" ""
        fnv_line versions "$V\\" "$V\\keep.txt" ""
        fnv_line renamed "$V\\keep.txt" "$V\\planted.txt" ""
        fnv_line replaced "$V\\keep.txt" "$V\\planted.txt" "$V\\other.txt"
        fnv_line created "$V\\other.txt" "" "$V\\keep.txt"
        fnv_line folder "$V\\empty" "" ""
        fnv_line remove "$V\\other.txt" "" "")
    mkdir -p "$folder"
    for plant in fnv fnv_commit made_up_mac garbage; do
        n=$((n + 1))
        case $plant in
        fnv) printf '%s\n' "$lines" >"$folder/ParvelSetup.journal" ;;
        fnv_commit) { printf '%s\n' "$lines"; fnv_line commit "" "" ""; fnv_line remove "$V\\keep.txt" "" ""; fnv_line undone 3 "" ""; } >"$folder/ParvelSetup.journal" ;;
        made_up_mac) printf 'begin\tX\t2026-12-16 09:00:00\tE\t%064d\r\ncreated\t%s\t\t\t%064d\r\n' 0 "$V\\keep.txt" 0 >"$folder/ParvelSetup.journal" ;;
        garbage) head -c 3000 /dev/urandom >"$folder/ParvelSetup.journal" ;;
        esac
        cp "$folder/ParvelSetup.journal" "$work/$d/plant"
        before=$(victim_state "$d")
        # Before the first installation the files differ (9), after it they are equal (0).
        silent "$d" "$([ $n -eq 1 ] && echo 9 || echo 0)" "/VERIFY /LOG=$P\\verify$n.log $P\\full.TXE" || return 1
        expect_record "$d/verify$n.log" "Foreign journal: $J was not written by this installer; left alone"
        cmp -s "$folder/ParvelSetup.journal" "$work/$d/plant" || check_failed "$plant: /VERIFY moved or changed the plant"
        silent "$d" 0 "/SILENT /LOG=$P\\install$n.log $P\\full.TXE" || { check_failed "$plant: not installed with 0"; continue; }
        [ "$(victim_state "$d")" = "$before" ] || check_failed "$plant: a file the plant names changed"
        [ ! -e "$folder/ParvelSetup.journal" ] || check_failed "$plant: the plant is still the journal"
        aside=$(tr -d '\r' <"$work/$d/install$n.log" |
            sed -n "s/^Foreign journal: .* was not written by this installer; left alone as C:.*\\\\\(ParvelSetup\.journal\.foreign-[0-9]\{14\}\(-[0-9]\)\?\)$/\1/p")
        if [ -z "$aside" ]; then
            check_failed "$plant: the record does not name the plant set aside"
        else
            cmp -s "$folder/$aside" "$work/$d/plant" || check_failed "$plant: $aside is not the plant"
            expect_audit "Foreign journal: $J was not written by this installer; left alone as $OWN_FOLDER\\$aside"
            rm -f "$folder/$aside"
        fi
        expect_content "$d/prg/DORNE.Exe" "new dorne"
    done
    expect_content "$d/victim/keep.txt" "keep"
}

# A run ended right after its commit (the test build's fault point after its fourth change: the
# replaced file's three, then the commit) left its sequence for the next start, which finishes the
# journal and stores it before the journal ends: an older package of the same key is then refused.
scenario_rollback_after_commit() {
    local d=$1 P journal="$(parvel_own_dir)/ParvelSetup.journal"
    test_faults_built || return $?
    P=$(win "$d")
    signed_package "$d" || return 1
    sign_package "$work/$d/signed.TXE" 202612171000
    PARVEL_FAULT=end-after:4 silent "$d" 86 "/SILENT /LOG=$P\\cut.log $P\\signed.TXE" || return 1
    tr -d '\r' <"$journal" 2>/dev/null | grep '^commit' >/dev/null ||
        { check_failed "the run did not end right after its commit"; return 0; }
    expect_content "$d/app/PROG.Exe" "new prog"
    silent "$d" 1 "/SILENT /LOG=$P\\start.log $P\\missing.TXE" || return 1
    [ ! -f "$journal" ] || check_failed "the next start left the journal"
    expect_record "$d/start.log" "Exit code: 1"
    tr -d '\r' <"$work/$d/start.log" | grep -E '^Installed sequence: 202612171000 for .+ remembered$' >/dev/null ||
        check_failed "the next start does not record the sequence it stored"
    sign_package "$work/$d/signed.TXE" 202612170900
    silent "$d" 7 "/SILENT /LOG=$P\\rec.log $P\\signed.TXE" || return 1
    expect_content "$d/app/PROG.Exe" "new prog"
    expect_record "$d/rec.log" \
        "Message: ${NOT_TRUSTED}it is older than the one installed (sequence 202612170900, installed 202612171000). Nothing was installed."
}

# An installation interrupted while earlier versions kept the journal in %ProgramData%\Parvel\Setup
# (a run cut before its commit, its journal and registration moved there as those versions had
# them): the first start of this version takes it up, as the registry says, and undoes it; then
# it marks the carry-over in HKLM, so that no later run opens that folder again.
scenario_earlier_journal() {
    local d=$1 P earlier="$WINEPREFIX/drive_c/ProgramData/Parvel/Setup" list name key
    local old_path='C:\ProgramData\Parvel\Setup\ParvelSetup.journal'
    list='HKLM\Software\Parvel\Setup\Journals'
    test_faults_built || return $?
    P=$(win "$d")
    signed_package "$d" || return 1
    PARVEL_FAULT=end-after:2 silent "$d" 86 "/SILENT /LOG=$P\\cut.log $P\\signed.TXE" || return 1
    name=$("$PARVEL_WINE" reg query "$list" /reg:32 2>/dev/null | tr -d '\r' | grep -F 'PARVEL SETUP*PARVELSETUP.JOURNAL' | head -1)
    key=$("$PARVEL_WINE" reg query "$name" /v Key /reg:32 2>/dev/null | tr -d '\r' | awk '$1 == "Key" {print $3}')
    [ -n "$key" ] || { check_failed "the cut run left no registered journal"; return 0; }
    mkdir -p "$earlier"
    mv "$(parvel_own_dir)/ParvelSetup.journal" "$earlier/"
    "$PARVEL_WINE" reg delete "$name" /f /reg:32 >/dev/null 2>&1
    name="$list\\C:*PROGRAMDATA*PARVEL*SETUP*PARVELSETUP.JOURNAL"
    "$PARVEL_WINE" reg add "$name" /v Path /t REG_SZ /d "$old_path" /f /reg:32 >/dev/null 2>&1
    "$PARVEL_WINE" reg add "$name" /v Key /t REG_BINARY /d "$key" /f /reg:32 >/dev/null 2>&1
    "$PARVEL_WINE" reg delete 'HKLM\Software\Parvel\Setup' /v 'Earlier folder carried over' /f /reg:32 >/dev/null 2>&1
    silent "$d" 1 "/SILENT /LOG=$P\\start.log $P\\missing.TXE" || return 1
    [ ! -f "$earlier/ParvelSetup.journal" ] || check_failed "the earlier folder's journal was left"
    expect_content "$d/app/PROG.Exe" "old prog"
    expect_record "$d/start.log" "Earlier folder: C:\\ProgramData\\Parvel\\Setup\\: an earlier version's journal is registered there; taken up once"
    "$PARVEL_WINE" reg query 'HKLM\Software\Parvel\Setup' /v 'Earlier folder carried over' /reg:32 >/dev/null 2>&1 ||
        check_failed "the carry-over is not marked"
    rmdir "$earlier" 2>/dev/null || true
}

# The audit trail that earlier versions kept in %ProgramData%\Parvel\Setup (here a sealed trail put
# there, under the same audit key and tail, with a block that waited in its pending file while the
# trail was held): the first run of this version appends the waiting block to it under that
# folder's seal lock, moves it into its own folder as ParvelSetup.log.moved-STAMP and names it in
# its new trail's first sealed block; /AUDIT follows the chain across the move (0).
scenario_earlier_trail() {
    local d=$1 P setup earlier="$WINEPREFIX/drive_c/ProgramData/Parvel/Setup" moved
    local old='C:\ProgramData\Parvel\Setup'
    P=$(win "$d")
    setup=$(parvel_own_dir)
    rm -f "$setup/ParvelSetup.log" "$setup/ParvelSetup.pending" "$setup"/ParvelSetup.log.*
    "$PARVEL_WINE" reg delete 'HKLM\Software\Parvel\Setup\Audit' /f /reg:32 >/dev/null 2>&1 || true
    silent_package "$d" || return 1
    silent "$d" 0 "/SILENT /LOG=$P\\rec.log $P\\full.TXE" || return 1
    drive "$d" "hold \"$OWN_FOLDER\\ParvelSetup.log\"
exit 0
release \"$OWN_FOLDER\\ParvelSetup.log\"" "/VERIFY /LOG=$P\\held.log $P\\full.TXE" || return 1
    [ -f "$setup/ParvelSetup.pending" ] || { check_failed "no block waited while the trail was held"; return 0; }
    mkdir -p "$earlier"
    mv "$setup/ParvelSetup.log" "$setup/ParvelSetup.pending" "$earlier/" || { check_failed "no trail was written"; return 0; }
    # As before the first run of this version.
    "$PARVEL_WINE" reg delete 'HKLM\Software\Parvel\Setup' /v 'Earlier folder carried over' /f /reg:32 >/dev/null 2>&1
    silent "$d" 0 "/VERIFY /LOG=$P\\moved.log $P\\full.TXE" || return 1
    expect_record "$d/moved.log" "Audit trail: $old\\ParvelSetup.log: an earlier version's trail, moved here as $OWN_FOLDER\\$(
        cd "$setup" && ls ParvelSetup.log.moved-* 2>/dev/null | head -1); the blocks that waited in $old\\ParvelSetup.pending were appended to it first"
    moved=$(cd "$setup" && ls ParvelSetup.log.moved-* 2>/dev/null | grep -E '^ParvelSetup\.log\.moved-[0-9]{14}$' | head -1)
    [ -n "$moved" ] || { check_failed "the earlier trail is not in $OWN_FOLDER as ParvelSetup.log.moved-STAMP"; return 0; }
    [ ! -e "$earlier/ParvelSetup.log" ] || check_failed "the earlier trail stayed"
    [ ! -e "$earlier/ParvelSetup.pending" ] || check_failed "the earlier pending file stayed"
    grep -qF "/VERIFY /LOG=$P\\held.log" "$setup/$moved" || check_failed "the block that waited is not in the moved trail"
    expect_audit "Previous trail: $OWN_FOLDER\\$moved"
    silent "$d" 0 "/AUDIT /LOG=$P\\audit.log" || return 1
    expect_record "$d/audit.log" "Result: the audit trail is whole" "Exit code: 0"
    # The carry-over is once: a later run moves nothing.
    silent "$d" 0 "/VERIFY /LOG=$P\\again.log $P\\full.TXE" || return 1
    grep -q "an earlier version's trail" "$work/$d/again.log" && check_failed "a later run carried a trail over again"
    rm -f "$earlier/ParvelSetup.seal"
    rmdir "$earlier" 2>/dev/null || true
}

# The earlier versions' lock, held by a program of a user who may open it (earlier versions let
# Users read it, and Wine shows every file so): the hold proves no earlier version's run, so the
# run goes on without it (0) and says so; an earlier exe could not take the held lock either.
scenario_earlier_lock_held() {
    local d=$1 P earlier="$WINEPREFIX/drive_c/ProgramData/Parvel/Setup" lock='C:\ProgramData\Parvel\Setup\ParvelSetup.lock'
    P=$(win "$d")
    silent_package "$d" || return 1
    mkdir -p "$earlier"
    : >"$earlier/ParvelSetup.lock"
    E2E_BEFORE="hold \"$lock\"" drive "$d" "exit 0
release \"$lock\"" "/SILENT /LOG=$P\\held.log $P\\full.TXE" || return 1
    expect_record "$d/held.log" \
        "Lock: $lock is held, but others may open it: its hold proves no earlier version's run; this run goes on without it" \
        "Exit code: 0"
    expect_content "$d/prg/DORNE.Exe" "new dorne"
    rm -f "$earlier/ParvelSetup.lock" "$earlier/ParvelSetup.seal"
    rmdir "$earlier" 2>/dev/null || true
}

# A folder at the installer's own folder's name that it did not make (here made first by someone
# else, with a trail, a pending file and a lock planted in it): set aside whole, never reset or
# used, and made anew; the run ends with 0. Once with another folder's identity recorded (the
# installer's own replaced), once with none recorded and no mark of an earlier build. A folder of
# an earlier build that kept no record is taken as the installer's when that build's mark stands;
# a later run keeps the folder it made.
scenario_own_folder_made_first() {
    local d=$1 P own key='HKLM\Software\Parvel\Setup' record mark case aside file
    P=$(win "$d")
    own=$(parvel_own_dir)
    silent_package "$d" || return 1
    silent "$d" 0 "/SILENT /LOG=$P\\first.log $P\\full.TXE" || return 1
    record=$("$PARVEL_WINE" reg query "$key" /v 'Own folder' /reg:32 2>/dev/null | tr -d '\r' | awk '$1 == "Own" {print $4}')
    [ -n "$record" ] || check_failed "the installer's own folder's identity is not recorded"
    mark=$("$PARVEL_WINE" reg query "$key" /v 'Earlier folder carried over' /reg:32 2>/dev/null | tr -d '\r' | awk '$1 == "Earlier" {print $6}')
    mv "$own" "$work/$d/own-folder"
    for case in recorded unrecorded; do
        mkdir -p "$own"
        for file in log pending lock; do printf 'planted' >"$own/ParvelSetup.$file"; done
        if [ $case = unrecorded ]; then
            "$PARVEL_WINE" reg delete "$key" /v 'Own folder' /f /reg:32 >/dev/null 2>&1
            "$PARVEL_WINE" reg delete "$key" /v 'Earlier folder carried over' /f /reg:32 >/dev/null 2>&1
        fi
        silent "$d" 0 "/SILENT /LOG=$P\\$case.log $P\\full.TXE" || { check_failed "$case: not installed with 0"; continue; }
        aside=$(ls -d "$own".foreign-* 2>/dev/null | head -1)
        if [ -z "$aside" ]; then
            check_failed "$case: the folder made first was not set aside"
        else
            tr -d '\r' <"$work/$d/$case.log" | grep -F "Installer's folder: $OWN_FOLDER was a folder that this installer did not make (owned by " |
                grep -F "; set aside as $OWN_FOLDER.foreign-" >/dev/null || check_failed "$case: the record does not say that the folder was set aside"
            for file in log pending lock; do
                [ "$(cat "$aside/ParvelSetup.$file" 2>/dev/null)" = planted ] || check_failed "$case: ParvelSetup.$file changed in the folder set aside"
            done
        fi
        grep -l planted "$own"/* 2>/dev/null && check_failed "$case: a planted file is in the folder made anew"
        rm -rf "$own".foreign-*
        [ $case = recorded ] && rm -rf "$own"
    done
    # The folder made last holds the trail's chain now; the worker's old one goes.
    rm -rf "$work/$d/own-folder"
    [ -n "$mark" ] || mark=20261218000000
    "$PARVEL_WINE" reg add "$key" /v 'Earlier folder carried over' /t REG_SZ /d "$mark" /f /reg:32 >/dev/null 2>&1
    # An earlier build that kept no record but marked its carry-over: its folder (as Wine shows
    # every folder, nobody else may write in it) is taken as the installer's and its identity
    # recorded.
    "$PARVEL_WINE" reg delete "$key" /v 'Own folder' /f /reg:32 >/dev/null 2>&1
    silent "$d" 0 "/SILENT /LOG=$P\\earlier.log $P\\full.TXE" || return 1
    expect_record "$d/earlier.log" "Installer's folder: $OWN_FOLDER: prepared by an earlier build, which kept no record; its identity is recorded now"
    ls -d "$own".foreign-* >/dev/null 2>&1 && check_failed "an earlier build's folder was set aside"
    silent "$d" 0 "/SILENT /LOG=$P\\again.log $P\\full.TXE" || return 1
    ls -d "$own".foreign-* >/dev/null 2>&1 && check_failed "a later run set its own folder aside"
    grep -F "set aside" "$work/$d/again.log" && check_failed "a later run set something aside"
    return 0
}

# An installation interrupted in the installer's own folder, whose recorded identity then no
# longer matches (a restore, a replaced disk): the journal registered there shows that the folder
# was the installer's, so the next start takes the folder, records its identity again and undoes
# the installation: the program folder is whole. Where the folder must still be set aside (others
# may write there: only real Windows shows such rights), its registration names where the journal
# went; played here by hand: each start ends with 8 and names it, and once a person has removed
# it the registration goes.
scenario_own_folder_replaced_journal() {
    local d=$1 P own key='HKLM\Software\Parvel\Setup' list before record name run
    local stamp=20261218000000
    list="$key\\Journals"
    test_faults_built || return $?
    P=$(win "$d")
    own=$(parvel_own_dir)
    silent_package "$d" || return 1
    before=$(cd "$work/$d/prg" && find . -type f -exec md5sum {} + | sort -k2)
    PARVEL_FAULT=end-after:2 silent "$d" 86 "/SILENT /LOG=$P\\cut.log $P\\full.TXE" || return 1
    record=$("$PARVEL_WINE" reg query "$key" /v 'Own folder' /reg:32 2>/dev/null | tr -d '\r' | awk '$1 == "Own" {print $4}')
    [ -n "$record" ] || { check_failed "the installer's own folder's identity is not recorded"; return 0; }
    "$PARVEL_WINE" reg add "$key" /v 'Own folder' /t REG_SZ /d 0000000000000000-00000000000000000000000000000000 /f /reg:32 >/dev/null 2>&1
    silent "$d" 1 "/SILENT /LOG=$P\\restored.log $P\\missing.TXE" || return 1
    [ "$(cd "$work/$d/prg" && find . -type f -exec md5sum {} + | sort -k2)" = "$before" ] ||
        check_failed "the program folder is not whole again"
    expect_record "$d/restored.log" "Installer's folder: $OWN_FOLDER: not the folder whose identity was recorded, but an interrupted installation's journal is registered in it; its identity is recorded now"
    grep -F "Recovery: unfinished installation found: " "$work/$d/restored.log" >/dev/null || check_failed "the journal was not recovered"
    ls -d "$own".foreign-* >/dev/null 2>&1 && check_failed "the folder was set aside"
    [ ! -f "$own/ParvelSetup.journal" ] || check_failed "the journal is left"
    [ "$("$PARVEL_WINE" reg query "$key" /v 'Own folder' /reg:32 2>/dev/null | tr -d '\r' | awk '$1 == "Own" {print $4}')" = "$record" ] ||
        check_failed "the folder's identity is not recorded again"

    PARVEL_FAULT=end-after:2 silent "$d" 86 "/SILENT /LOG=$P\\cut2.log $P\\full.TXE" || return 1
    before=$(cd "$work/$d/prg" && find . -type f -exec md5sum {} + | sort -k2)
    name=$("$PARVEL_WINE" reg query "$list" /reg:32 2>/dev/null | tr -d '\r' | grep -F 'PARVEL SETUP*PARVELSETUP.JOURNAL' | head -1)
    [ -n "$name" ] || { check_failed "the cut run left no registered journal"; return 0; }
    mkdir -p "$own.foreign-$stamp"
    mv "$own/ParvelSetup.journal" "$own.foreign-$stamp/"
    "$PARVEL_WINE" reg add "$name" /v 'Set aside as' /t REG_SZ /d "$OWN_FOLDER.foreign-$stamp\\ParvelSetup.journal" /f /reg:32 >/dev/null 2>&1
    for run in waits again; do
        silent "$d" 8 "/SILENT /LOG=$P\\$run.log $P\\full.TXE" || return 1
        expect_record "$d/$run.log" "Journal damaged: $OWN_FOLDER\\ParvelSetup.journal  -  its folder was set aside with it, since others could write there; it waits as $OWN_FOLDER.foreign-$stamp\\ParvelSetup.journal; a person must look"
    done
    [ "$(cd "$work/$d/prg" && find . -type f -exec md5sum {} + | sort -k2)" = "$before" ] ||
        check_failed "a start changed the program folder while the journal set aside waits"
    [ -f "$own.foreign-$stamp/ParvelSetup.journal" ] || check_failed "the journal set aside is gone"
    # A person puts the files back by hand and removes what was set aside.
    rm -rf "$own.foreign-$stamp"
    silent "$d" 1 "/SILENT /LOG=$P\\looked.log $P\\missing.TXE" || return 1
    expect_record "$d/looked.log" "Journal registration: $OWN_FOLDER\\ParvelSetup.journal: its journal file is gone; the registration was removed"
}

# A standard user's run (unelevated) keeps its sequences in the user's own hive: another of its
# runs refuses an older package, while the machine's store, which it cannot write, knows nothing.
scenario_unelevated_rollback() {
    local d=$1 P
    P=$(win "$d")
    signed_package "$d" || return 1
    sign_package "$work/$d/signed.TXE" 202612181000
    E2E_START=start_unelevated silent "$d" 0 "/SILENT /LOG=$P\\rec1.log $P\\signed.TXE" || return 1
    expect_record "$d/rec1.log" "Installed sequence: 202612181000 for $P\\app\\ remembered"
    put "$d/app/PROG.Exe" "old prog"
    sign_package "$work/$d/signed.TXE" 202612180900
    E2E_START=start_unelevated silent "$d" 7 "/SILENT /LOG=$P\\rec.log $P\\signed.TXE" || return 1
    expect_refused "$d" "it is older than the one installed (sequence 202612180900, installed 202612181000)" \
        "es ist älter als das installierte (Folge 202612180900, installiert 202612181000)"
    silent "$d" 0 "/SILENT /LOG=$P\\elevated.log $P\\signed.TXE" || return 1
    expect_content "$d/app/PROG.Exe" "new prog"
}

# A link planted in place of the installer's own folder (only administrators can make one there:
# here the test does), leading elsewhere or nowhere: the run takes no lock there and ends with 3
# (the old files whole), the record says where the link led, and nothing is made or written where
# it leads, the audit trail neither. Wine opens no link as itself (the handle reaches what it leads
# to, and a rename would move that), so the run cannot set the link aside here as it does on
# Windows: that is a row of the host table (protected_folder_test.cpp).
scenario_planted_journal_folder() {
    local d=$1 P own target log
    P=$(win "$d")
    own=$(parvel_own_dir)
    # This worker's own folder waits aside while the plants take its place.
    [ ! -e "$own" ] || mv "$own" "$work/$d/own-folder"
    mkdir -p "$work/$d/elsewhere" "${own%/*}"
    for target in elsewhere nowhere; do
        silent_package "$d" || return 1
        rm -rf "$own"
        ln -s "$work/$d/$target" "$own"
        log="$work/$d/own-$target.log"
        silent "$d" 3 "/SILENT /LOG=$(win "$d/${log##*/}") $P\\full.TXE" ||
            { check_failed "a link to $target: not refused with 3"; continue; }
        expect_content "$d/prg/DORNE.Exe" "old dorne"
        if [ "$target" = elsewhere ]; then
            tr -d '\r' <"$log" | grep -F "Lock: $OWN_FOLDER\\ParvelSetup.lock is refused: its folder $OWN_FOLDER leads to " |
                grep "elsewhere; it cannot be set aside" >/dev/null ||
                check_failed "a link to $target: the record does not say where the lock's folder leads"
        fi
        [ "$(readlink "$own")" = "$work/$d/$target" ] || check_failed "a link to $target: the link was changed"
        [ -z "$(ls -A "$work/$d/elsewhere")" ] || check_failed "a link to $target: something was made where the link led"
        [ ! -e "$work/$d/nowhere" ] || check_failed "a link to $target: the link's target was made"
    done
    rm -rf "$own"
    [ ! -e "$work/$d/own-folder" ] || mv "$work/$d/own-folder" "$own"
}

# A standard user's start (the driver's linked token, unelevated): its journal lies in the user's
# own local application data, registered in HKCU. An elevated run never acts on it (an unelevated
# program of the same account could have written it) and notes that it waits; the next unelevated
# run undoes it and installs.
scenario_unelevated_journal() {
    local d=$1 P journal
    test_faults_built || return $?
    P=$(win "$d")
    silent_package "$d" || return 1
    E2E_START=start_unelevated PARVEL_FAULT=end-after:2 silent "$d" 86 "/SILENT /LOG=$P\\cut.log $P\\full.TXE" || return 1
    journal=$(ls "$WINEPREFIX"/drive_c/users/*/AppData/Local/Parvel/Setup/ParvelSetup.journal 2>/dev/null | head -1)
    [ -n "$journal" ] || { check_failed "the unelevated run left no journal in the user's local application data"; return 0; }
    [ ! -f "$(parvel_own_dir)/ParvelSetup.journal" ] ||
        check_failed "the unelevated run journalled in the machine's folder"
    put "$d/other/src/x.bin" "x"
    make_package "$d/other" other "title = OTHER
mode = U
file = $P\\other\\X.Txt | x.bin" || return 1
    silent "$d" 0 "/SILENT /LOG=$P\\elevated.log $P\\other\\other.TXE" || return 1
    tr -d '\r' <"$work/$d/elevated.log" | grep -E "^Interrupted installation: .*ParvelSetup\.journal: an unelevated run's journal waits" >/dev/null ||
        check_failed "the elevated run does not note the waiting journal"
    [ -f "$journal" ] || check_failed "the elevated run acted on the unelevated run's journal"
    E2E_START=start_unelevated silent "$d" 0 "/SILENT /LOG=$P\\install.log $P\\full.TXE" || return 1
    expect_record "$d/install.log" "Result: interrupted installation undone; the previous version is whole" \
        "Exit code: 0"
    expect_content "$d/prg/DORNE.Exe" "new dorne"
    [ ! -f "$journal" ] || check_failed "the unelevated run left its journal"
}


# A journal planted where the installer keeps its own and held open without sharing its deletion:
# it can neither be read nor set aside, so the run ends with 3 and says why, and registers
# nothing for it; once it is let go, the next run sets it aside and installs.
scenario_journal_held_foreign() {
    local d=$1 P folder J
    P=$(win "$d")
    folder="$(parvel_own_dir)"
    J="$OWN_FOLDER\\ParvelSetup.journal"
    silent_package "$d" || return 1
    mkdir -p "$folder"
    printf 'planted\r\n' >"$folder/ParvelSetup.journal"
    E2E_BEFORE="hold \"$J\"" drive "$d" "exit 3
registered \"$J\" no
release \"$J\"" "/SILENT /LOG=$P\\held.log $P\\full.TXE" || return 1
    expect_content "$d/prg/DORNE.Exe" "old dorne"
    expect_record "$d/held.log" \
        "Foreign journal: $J was not written by this installer; left alone (it cannot be renamed aside: system error 32); no installation begins while it is there" \
        "Exit code: 3"
    silent "$d" 0 "/SILENT /LOG=$P\\after.log $P\\full.TXE" || return 1
    expect_content "$d/prg/DORNE.Exe" "new dorne"
    [ ! -e "$folder/ParvelSetup.journal" ] || check_failed "the plant is still the journal"
    rm -f "$folder"/ParvelSetup.journal.foreign-*
}

# Another program opens the real journal while an installation runs, as a reader would: it can
# only do so while sharing the journal's deletion, and the run ends its journal all the same. The
# next run, while the reader still holds what is left of it, and the one after it is let go
# install (0), and no registration stays behind.
scenario_journal_read_during_run() {
    local d=$1 P J exe
    P=$(win "$d")
    J="$OWN_FOLDER\\ParvelSetup.journal"
    exe=$(parvel_winpath "$setup_exe")
    small_package "$d" || return 1
    silent_package "$d" || return 1
    drive "$d" "main
contains Memo1 \"$PLAN_END\"
click Button2
hold_reader \"$J\"
message \"$SUCCESS\"
exit 0
start \"$exe\" \"/SILENT /LOG=$P\\held.log $P\\full.TXE\"
exit 0
release \"$J\"
start \"$exe\" \"/SILENT /LOG=$P\\after.log $P\\full.TXE\"
exit 0
registered \"$J\" no" "/LOG=$P\\window.log $P\\small.TXE" || return 1
    expect_content "$d/app/A.Exe" "new a"
    expect_content "$d/prg/DORNE.Exe" "new dorne"
    expect_record "$d/held.log" "Exit code: 0"
    expect_record "$d/after.log" "Exit code: 0"
}

# The package file is read once: strace counts the bytes that the installer's processes read from
# it, at most its size and one read block more; also for a package refused because a line changed
# after signing (the refusal alone, no checksum message), which is still read to its end.
scenario_package_read_once() {
    local d=$1 P name rc bytes size
    P=$(win "$d")
    command -v strace >/dev/null || { echo "strace is not installed"; return 77; }
    for name in good changed; do
        put "$d/$name/app/PROG.Exe" "old prog"
        mkdir -p "$work/$d/$name/src"
        # About 1 MB that zlib cannot shrink: many of the reader's blocks.
        head -c 1000000 /dev/urandom >"$work/$d/$name/src/prog.bin"
        make_package "$d/$name" signed "title = ONCE
file = $(win "$d/$name")\\app\\PROG.Exe | prog.bin" || return 1
    done
    # A data line early in the file changed after signing: the reader would stop there.
    printf 'x' | dd of="$work/$d/changed/signed.TXE" bs=1 seek=$(($(head -n 1 "$work/$d/changed/signed.TXE" | wc -c) + 10)) \
        conv=notrunc 2>/dev/null
    for name in good changed; do
        rc=0
        strace -f -ff -y -qq -s 0 -e trace=read,pread64,readv,preadv,preadv2 -o "$work/$d/$name/trace" \
            "$PARVEL_WINE" "$setup_exe" /SILENT "/LOG=$P\\$name\\rec.log" "$P\\$name\\signed.TXE" \
            >"$work/$d/$name/wine.out" 2>&1 || rc=$?
        size=$(stat -c %s "$work/$d/$name/signed.TXE")
        bytes=$(cat "$work/$d/$name"/trace.* | grep -F "<$work/$d/$name/signed.TXE>" |
            sed -n 's/.* = \([0-9][0-9]*\)$/\1/p' | awk '{s += $1} END {print s + 0}')
        echo "$name: $bytes bytes read from a package of $size bytes (exit code $rc)"
        [ "$bytes" -ge "$size" ] && [ "$bytes" -le $((size + 65536)) ] ||
            check_failed "$name: $bytes bytes read from the package, expected $size to $((size + 65536))"
        rm -f "$work/$d/$name"/trace.*
    done
    cmp -s "$work/$d/good/app/PROG.Exe" "$work/$d/good/src/prog.bin" || check_failed "PROG.Exe is not the new one"
    expect_record "$d/good/rec.log" "Signature: verified" "Title: ONCE" "Exit code: 0"
    expect_refused "$d/changed" "the package was changed after signing" "das Paket wurde nach dem Signieren verändert"
    if tr -d '\r' <"$work/$d/changed/rec.log" | grep "Checksummenfehler\|^Title: " >/dev/null; then
        check_failed "the refused package's record names what the reader found"
    fi
}

# The audit trail, sealed block by block. /AUDIT after installations ends with 0 and leaves the
# trail byte for byte; a forged block appended, a byte changed, a block removed and the tail cut
# end with 9, each naming its block; while another program holds the trail, a run's blocks wait in
# the pending file and arrive with the next run. (Who may read the key, the tail and the pending
# file, and that a standard user can only append: Wine keeps no rights, so only the host's tables
# and real Windows show them.)
scenario_audit_trail() {
    local d=$1 P setup="$(parvel_own_dir)" trail saved
    P=$(win "$d")
    trail="$setup/ParvelSetup.log"
    saved="$work/$d/trail.saved"
    rm -f "$trail" "$setup/ParvelSetup.pending" "$setup"/ParvelSetup.log.*
    "$PARVEL_WINE" reg delete 'HKLM\Software\Parvel\Setup\Audit' /f /reg:32 >/dev/null 2>&1 || true
    silent "$d" 0 "/AUDIT /LOG=$P\\none.log" || return 1
    expect_record "$d/none.log" "Audit: nothing is recorded on this computer: no trail, no audit key, no tail" \
        "Result: nothing recorded" "Exit code: 0"
    silent_package "$d" || return 1
    silent "$d" 0 "/SILENT /LOG=$P\\rec.log $P\\full.TXE" || return 1
    silent "$d" 4 "/SILENT /LOG=$P\\rec.log" || return 1
    drive "$d" "hold \"$OWN_FOLDER\\ParvelSetup.log\"
exit 0
release \"$OWN_FOLDER\\ParvelSetup.log\"" "/VERIFY /LOG=$P\\held.log $P\\full.TXE" || return 1
    expect_record "$d/held.log" "Audit trail: $OWN_FOLDER\\ParvelSetup.log is held by another program; this run's block waits in $OWN_FOLDER\\ParvelSetup.pending for the next run"
    [ -f "$setup/ParvelSetup.pending" ] || check_failed "no pending file while the trail was held"
    grep -q "held.log" "$trail" && check_failed "the held run's block reached the trail while it was held"
    silent "$d" 0 "/VERIFY /LOG=$P\\rec.log $P\\full.TXE" || return 1
    [ ! -f "$setup/ParvelSetup.pending" ] || check_failed "the pending file stayed"
    grep -qF "/VERIFY /LOG=$P\\held.log" "$trail" || check_failed "the held run's block did not arrive"
    # A standard user's /AUDIT can read neither the key nor the tail: never 0.
    E2E_START=start_unelevated silent "$d" 1 "/AUDIT /LOG=$P\\user.log" || return 1
    expect_record "$d/user.log" "Result: the audit trail could not be checked" "Exit code: 1"
    cp "$trail" "$saved"
    silent "$d" 0 "/AUDIT /LOG=$P\\audit.log" || return 1
    cmp -s "$trail" "$saved" || check_failed "/AUDIT changed the trail"
    expect_record "$d/audit.log" "Mode: audit" "Block: $OWN_FOLDER\\ParvelSetup.log lines 2-8: block 1, sealed and whole" \
        "Sealed blocks: 7; the registry's tail is block 7" "Result: the audit trail is whole" "Exit code: 0"
    # The line of the saved trail's N-th seal: block N+1 begins two lines below it.
    seal_line() { grep -n '^Seal: ' "$saved" | sed -n "$1p" | cut -d: -f1; }
    local n=0 tamper first
    for tamper in forged changed removed cut; do
        n=$((n + 1))
        python3 - "$saved" "$trail" "$tamper" <<'PY'
import re, sys
data = open(sys.argv[1], 'rb').read()
ends = [m.end() for m in re.finditer(rb'\r\nSeal: [^\r]*\r\n', data)]
starts = [0] + ends[:-1]
how = sys.argv[3]
if how == 'forged':    # block 2 again, as if it ran a day later
    block = data[starts[1]:ends[1]]
    data += re.sub(rb'(\d{4}-\d\d-)(\d\d)', lambda m: m.group(1) + b'%02d' % (int(m.group(2)) % 28 + 1), block, count=1)
elif how == 'changed': # one byte of block 3's command line
    at = data.index(b'Command line: ', starts[2]) + 20
    data = data[:at] + bytes([data[at] ^ 1]) + data[at + 1:]
elif how == 'removed': # block 2
    data = data[:starts[1]] + data[ends[1]:]
else:                  # the last block
    data = data[:starts[-1]]
open(sys.argv[2], 'wb').write(data)
PY
        silent "$d" 9 "/AUDIT /LOG=$P\\audit$n.log" || return 1
        case $tamper in
        forged) first="lines [0-9]+-[0-9]+: INSERTED: claims to be block 2 under this computer's key, and is not" ;;
        changed) first="lines $(($(seal_line 2) + 2))-[0-9]+: block 3 CHANGED: its seal does not verify" ;;
        removed) first="lines $(($(seal_line 1) + 2))-[0-9]+: block 3: before it block 2 is REMOVED" ;;
        cut) first="line [0-9]+: the trail is CUT back: it ends with block 6, the registry's tail is block 7" ;;
        esac
        local prefix="First break: $OWN_FOLDER\\ParvelSetup.log " broken
        broken=$(tr -d '\r' <"$work/$d/audit$n.log" | grep -F "$prefix" | head -1)
        [ -n "$broken" ] && printf '%s\n' "${broken#"$prefix"}" | grep -Ex "$first" >/dev/null ||
            check_failed "$tamper: the record's first break is not [$first]"
        expect_record "$d/audit$n.log" "Result: the audit trail was changed" "Exit code: 9"
    done
    # A trail found missing is begun anew with a block that names the tail: the blocks before it
    # stay missing for the check.
    rm -f "$trail"
    silent "$d" 0 "/VERIFY /LOG=$P\\anew.log $P\\full.TXE" || return 1
    expect_record "$d/anew.log" "Audit trail: $OWN_FOLDER\\ParvelSetup.log is missing; the registry's tail is block 7, and begun anew"
    silent "$d" 9 "/AUDIT /LOG=$P\\audit-anew.log" || return 1
    expect_record "$d/audit-anew.log" "First break: $OWN_FOLDER\\ParvelSetup.log lines 2-5: block 8: before it blocks 1-7 are REMOVED"
}

# A fresh trail of two sealed runs in this worker's prefix, for the rows below.
fresh_trail() {
    local d=$1 P setup="$(parvel_own_dir)"
    P=$(win "$d")
    rm -f "$setup/ParvelSetup.log" "$setup/ParvelSetup.pending" "$setup"/ParvelSetup.log.* "$setup/ParvelSetup.users.log"
    "$PARVEL_WINE" reg delete 'HKLM\Software\Parvel\Setup\Audit' /f /reg:32 >/dev/null 2>&1 || true
    silent_package "$d" || return 1
    silent "$d" 0 "/SILENT /LOG=$P\\v1.log $P\\full.TXE" || return 1
    silent "$d" 0 "/VERIFY /LOG=$P\\v2.log $P\\full.TXE" || return 1
    # The unelevated runs' file is made by an elevated run; no elevated run reads it.
    [ -f "$setup/ParvelSetup.users.log" ] || check_failed "no file for the unelevated runs' blocks"
}

# A "Previous trail:" line that no sealed block wrote, naming a copy of the trail: /AUDIT never
# reads the file it names (it would call every block of the trail a replay).
scenario_audit_previous_line() {
    local d=$1 P setup="$(parvel_own_dir)" S="$OWN_FOLDER"
    P=$(win "$d")
    fresh_trail "$d" || return 1
    cp "$setup/ParvelSetup.log" "$setup/copy.log"
    printf '\r\nPrevious trail: %s\\copy.log\r\n' "$S" >>"$setup/ParvelSetup.log"
    silent "$d" 0 "/AUDIT /LOG=$P\\audit.log" || return 1
    grep -q 'copy\.log line' "$work/$d/audit.log" && check_failed "/AUDIT read the file that an unsealed line named"
    expect_record "$d/audit.log" "Result: the audit trail is whole"
    # A standard user's run: its block goes to the file of its own, never to the trail; /AUDIT
    # lists it as text.
    E2E_START=start_unelevated silent "$d" 0 "/VERIFY /LOG=$P\\user.log $P\\full.TXE" || return 1
    grep -qF "/LOG=$P\\user.log" "$setup/ParvelSetup.users.log" || check_failed "the unelevated run's block is not in its file"
    grep -qF "/LOG=$P\\user.log" "$setup/ParvelSetup.log" && check_failed "the unelevated run's block is in the sealed trail"
    silent "$d" 0 "/AUDIT /LOG=$P\\audit2.log" || return 1
    tr -d '\r' <"$work/$d/audit2.log" | grep -E "^Unelevated runs: .*ParvelSetup\.users\.log: [0-9]+ bytes of standard users' runs, outside the seal" >/dev/null ||
        check_failed "/AUDIT does not list the unelevated runs' blocks"
}

# A second name for the trail (a hard link, made from the Linux side) during an installation:
# its block waits in the pending file, and the next run brings it to the trail.
scenario_audit_linked_trail() {
    local d=$1 P setup="$(parvel_own_dir)"
    P=$(win "$d")
    fresh_trail "$d" || return 1
    ln "$setup/ParvelSetup.log" "$setup/second.log"
    silent "$d" 0 "/SILENT /LOG=$P\\linked.log $P\\full.TXE" || return 1
    tr -d '\r' <"$work/$d/linked.log" | grep -E "^Audit trail: .*ParvelSetup\.log is refused: .*hard link.*; this run's block waits in .*ParvelSetup\.pending for the next run$" >/dev/null ||
        check_failed "the record does not say that the block waits"
    # While the second name stands /AUDIT reads no trail (1); once it is gone, the next sealing
    # run brings the waiting block.
    silent "$d" 1 "/AUDIT /LOG=$P\\audit.log" || return 1
    rm -f "$setup/second.log"
    silent "$d" 0 "/VERIFY /LOG=$P\\after.log $P\\full.TXE" || return 1
    silent "$d" 0 "/AUDIT /LOG=$P\\audit2.log" || return 1
    grep -qF "/LOG=$P\\linked.log" "$setup/ParvelSetup.log" || check_failed "the linked run's block did not reach the trail"
    [ ! -f "$setup/ParvelSetup.pending" ] || check_failed "the pending file stayed"
    expect_record "$d/audit2.log" "Result: the audit trail is whole"
}

# The trail of the time when Users could append (no mark beside the tail: written by an earlier
# version), stuffed with 48 MB and 60,000 lines shaped like the next seal, each reaching back to
# the trail's start: the next installation sets it aside whole and begins anew, and /AUDIT
# follows it, calling what was stuffed text. Each within two minutes (the driver's deadline).
scenario_audit_stuffed_trail() {
    local d=$1 P setup="$(parvel_own_dir)" started
    # The 64-bit run only: through qemu the 32-bit one would spend much of the suite's budget on it.
    [ "${PARVEL_E2E_TEST_FAULTS:-}" = 1 ] || { echo "the stuffed trail runs in the 64-bit build only"; return 77; }
    P=$(win "$d")
    fresh_trail "$d" || return 1
    "$PARVEL_WINE" reg delete 'HKLM\Software\Parvel\Setup\Audit' /v Trail /f /reg:32 >/dev/null 2>&1 || true
    python3 - "$setup/ParvelSetup.log" <<'PY'
import re, sys
path = sys.argv[1]
data = open(path, 'rb').read()
number, key_id = re.findall(rb'\r\nSeal: (\d+) \d+ ([0-9a-f]{16}) ', data)[-1]
with open(path, 'ab') as trail:
    size = len(data)
    filler = b'x' * 98 + b'\r\n'
    chunk = filler * 10000
    for _ in range(48 * 1024 * 1024 // len(chunk)):
        trail.write(chunk)
        size += len(chunk)
    for _ in range(60000):
        line = b'Seal: %d %d %s %s\r\n' % (int(number) + 1, size, key_id, b'0' * 64)
        trail.write(line)
        size += len(line)
PY
    started=$SECONDS
    drive "$d" "timeout 120
exit 0" "/SILENT /LOG=$P\\stuffed.log $P\\full.TXE" || return 1
    echo "installation after the stuffed trail: $((SECONDS - started)) s"
    tr -d '\r' <"$work/$d/stuffed.log" | grep -E "^Audit trail: .*ParvelSetup\.log is of the time when others could append to it; set aside as .*ParvelSetup\.log\.users-[0-9]+, and begun anew$" >/dev/null ||
        check_failed "the stuffed trail was not set aside"
    ls "$setup"/ParvelSetup.log.users-* >/dev/null 2>&1 || check_failed "no set-aside trail"
    started=$SECONDS
    drive "$d" "timeout 120
exit 0" "/AUDIT /LOG=$P\\audit.log" || return 1
    echo "/AUDIT after the stuffed trail: $((SECONDS - started)) s"
    tr -d '\r' <"$work/$d/audit.log" | grep -E "^Block: .*ParvelSetup\.log\.users-[0-9]+ lines [0-9]+-[0-9]+: appended after the old trail's last sealed block while Users could append" >/dev/null ||
        check_failed "/AUDIT does not name what was stuffed as text"
    expect_record "$d/audit.log" "Result: the audit trail is whole"
}

# A run whose blocks reach neither the trail (held) nor the pending file (its name taken by a
# folder): their numbers were reserved before they were written, so the next run's block names
# them and what their run did, and /AUDIT reports them lost, not removed: 0.
scenario_audit_lost_block() {
    local d=$1 P setup="$(parvel_own_dir)"
    P=$(win "$d")
    fresh_trail "$d" || return 1
    mkdir "$setup/ParvelSetup.pending"
    drive "$d" "hold \"$OWN_FOLDER\\ParvelSetup.log\"
exit 0
release \"$OWN_FOLDER\\ParvelSetup.log\"" "/VERIFY /LOG=$P\\lost.log $P\\full.TXE" || return 1
    rmdir "$setup/ParvelSetup.pending"
    grep -qF "/LOG=$P\\lost.log" "$setup/ParvelSetup.log" && check_failed "the lost run's block reached the trail"
    silent "$d" 0 "/VERIFY /LOG=$P\\next.log $P\\full.TXE" || return 1
    tr -d '\r' <"$work/$d/next.log" | grep -E "^Audit trail: .*ParvelSetup\.log: the block numbers? [0-9-]+ reached neither the trail nor the pending file; this run's block names them as lost$" >/dev/null ||
        check_failed "the next run's record does not name the lost numbers"
    tr -d '\r' <"$setup/ParvelSetup.log" | grep -E "^Lost block [0-9]+: .*; package [0-9a-f]{64}; result .*; exit code 0$" >/dev/null ||
        check_failed "the trail does not say what the lost run did"
    silent "$d" 0 "/AUDIT /LOG=$P\\audit.log" || return 1
    tr -d '\r' <"$work/$d/audit.log" | grep -E "^Lost blocks: [0-9]+: they reached neither the trail nor the pending file" >/dev/null ||
        check_failed "/AUDIT has no line Lost blocks:"
    tr -d '\r' <"$work/$d/audit.log" | grep -E "^First lost: .*ParvelSetup\.log lines [0-9]+-[0-9]+: block [0-9]+: before it blocks? [0-9-]+ (is|are) LOST" >/dev/null ||
        check_failed "/AUDIT has no line First lost:"
    expect_record "$d/audit.log" "Result: the audit trail is whole" "Exit code: 0"
}

# The audit key lost and its tail kept (a registry restore, a clean-up): the next installation makes
# a new key, sets the trail aside and begins anew with a block that names the lost key and the
# tail; /AUDIT calls the blocks before it sealed under the lost key, not a break.
scenario_audit_lost_key() {
    local d=$1 P setup="$WINEPREFIX/drive_c/ProgramData/Parvel/Setup"
    P=$(win "$d")
    fresh_trail "$d" || return 1
    "$PARVEL_WINE" reg delete 'HKLM\Software\Parvel\Setup\Audit' /v Key /f /reg:32 >/dev/null 2>&1 ||
        check_failed "the audit key could not be deleted"
    silent "$d" 0 "/SILENT /LOG=$P\\lost.log $P\\full.TXE" || return 1
    tr -d '\r' <"$work/$d/lost.log" | grep -E "^Audit trail: .*ParvelSetup\.log was sealed under an audit key that is lost .*; set aside as .*ParvelSetup\.log\.key-[0-9]+, and begun anew$" >/dev/null ||
        check_failed "the record does not say that the key was lost and the trail begun anew"
    silent "$d" 0 "/AUDIT /LOG=$P\\audit.log" || return 1
    tr -d '\r' <"$work/$d/audit.log" | grep -E "^Block: .*ParvelSetup\.log lines [0-9]+-[0-9]+: block [0-9]+: before it blocks 1-[0-9]+ were sealed under a lost key \([0-9a-f]{16}\)" >/dev/null ||
        check_failed "/AUDIT does not name the lost key"
    expect_record "$d/audit.log" "Result: the audit trail is whole" "Exit code: 0"
}
