#!/usr/bin/env bash
# Times unattended installations of the benchmark package (the system's largest programs and
# libraries, up to the area's limit) under Wine against their floor, interleaved in one run with
# one wineserver kept running for every start, and prints the ratios of the medians:
# - update of an existing installation (every file replaced, the rename and the copy list used)
#   / its floor: Wine's "cmd /c copy" of the same files over the same old files, plus the time
#   the same CNG needs to hash once each the bytes a signed and recorded installation must hash
#   (the package, the new files, the old files), less one Wine start (for the record: the floor
#   before the one-pass floor below, which left out work the run must do);
# - fresh installation (no old files) / its floor: the copy into an empty folder, plus hashing
#   the package and the new files, less one Wine start (for the record);
# - update and fresh installation / the one-pass floor (bench/windows/one_pass.cpp: the work any
#   correct installation must do, in one pass, windowed and started once; goal: at most 1.10);
# - the same signed package installed fresh by the exe with the test key / by the exe built
#   without keys (goal: at most 1.05);
# and, for the record, update / copy and fresh / copy.
# Beside them, on the same files and in the same rounds, the installers a user could pick instead
# (generic installer systems, built here): an NSIS installer (zlib, not solid, overwrite on, no
# uninstaller or registry; "X.exe /S /D=DIR") at both widths, its 64-bit stub (Target
# amd64-unicode) the one compared with the 64-bit installer timed here and its default 32-bit stub
# beside it for the record (through qemu where the kernel runs no 32-bit code), an MSI made by wixl (one component per file;
# "msiexec /i X.msi /qn" with the folder as a property; the update a reinstall of the product the
# fresh run registered, REINSTALL=ALL REINSTALLMODE=amus; "msiexec /x" untimed after it) and Wine's
# "cmd /c copy". Every file is compared after every run: a run that did not install fails the
# benchmark. This installer's time less the hashing it must do (the hashing program's time less
# one Wine start) stands beside the peers' times. The peers are installed here when missing
# (apt-get); the tests never need them.
# The hashing side is the benchmark's own program (bench/windows/hash_files.cpp); one Wine start
# is the same program started without files.
# With PARVEL_BENCH_BEFORE=DIR (a win64 build folder of other code, e.g. main's) its ParvelSetup.exe
# and keyless/ParvelSetup.exe run interleaved with this checkout's, for a table before / after.
# Usage: scripts/bench_install.sh [REPETITIONS]   (default 7)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/wine.sh"
cd "$PARVEL_ROOT"
repetitions=${1:-7}

if ! command -v makensis >/dev/null || ! command -v wixl >/dev/null; then
    sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    parvel_logged "$PARVEL_LOGS/apt-peers.log" "installing the peers (nsis, wixl)" \
        "${sudo_cmd[@]}" apt-get install -y --no-install-recommends nsis wixl
fi
parvel_logged "$PARVEL_LOGS/configure-win64.log" "configuring preset win64" cmake --preset win64
parvel_logged "$PARVEL_LOGS/build-win64.log" "building the installers, txepack and the hashing program" \
    cmake --build --preset win64 --target parvel_setup parvel_setup_keyless txepack parvel_bench_hash parvel_bench_one_pass \
    -j "$PARVEL_JOBS"
declare -A keyed_exe=([after]=$PARVEL_BUILD/win64/setup/ParvelSetup.exe)
declare -A keyless_exe=([after]=$PARVEL_BUILD/win64/setup/keyless/ParvelSetup.exe)
versions=(after)
if [ -n "${PARVEL_BENCH_BEFORE:-}" ]; then
    keyed_exe[before]=$PARVEL_BENCH_BEFORE/setup/ParvelSetup.exe
    keyless_exe[before]=$PARVEL_BENCH_BEFORE/setup/keyless/ParvelSetup.exe
    [ -f "${keyed_exe[before]}" ] && [ -f "${keyless_exe[before]}" ] ||
        parvel_fail "PARVEL_BENCH_BEFORE=$PARVEL_BENCH_BEFORE holds no setup/ParvelSetup.exe and setup/keyless/ParvelSetup.exe"
    versions=(before after)
fi
txepack_exe=$PARVEL_BUILD/win64/txepack/txepack.exe
hash_exe=$PARVEL_BUILD/win64/bench/windows/parvel_bench_hash.exe
one_pass_exe=$PARVEL_BUILD/win64/bench/windows/parvel_bench_one_pass.exe
parvel_prefix_ready || parvel_fail "making the Wine prefix" "$PARVEL_LOGS/wineboot.log"

source "$PARVEL_ROOT/scripts/lib/bench_package.sh"
parvel_bench_work parvel-bench
"$PARVEL_WINE" "$hash_exe" >/dev/null 2>&1 || parvel_fail "starting the hashing program"

parvel_bench_package
# The new files, and the old ones that an update replaces: each file with its last 64 KiB cut,
# the size of an older version and other bytes.
mkdir -p "$work/source" "$work/old"
cp "${files[@]}" "$work/source/"
for f in "${files[@]}"; do head -c $(($(stat -c %s "$f") - 65536)) "$f" >"$work/old/$(basename "$f")"; done
bytes=$(cat "${files[@]}" | wc -c)
echo "benchmark package: ${#files[@]} files, $bytes bytes of content, $(stat -c %s "$work/BENCH.TXE") bytes package"
# The peers' installers of the same files. NSIS at both widths: nsis_bench64.exe has the stub of
# the installer's width timed here (the win64 build), nsis_bench32.exe NSIS's default stub.
# build_nsis TARGET OUT
build_nsis() {
    {
        echo "Target $1"
        echo 'Name "Benchmark"'
        echo "OutFile \"$work/$2\""
        echo 'SetCompressor zlib'
        echo 'SilentInstall silent'
        echo 'RequestExecutionLevel admin'
        echo 'InstallDir "C:\Benchmark"'
        echo 'SetOverwrite on'
        echo 'Section'
        echo '  SetOutPath $INSTDIR'
        for f in "${files[@]}"; do echo "  File \"$f\""; done
        echo 'SectionEnd'
    } >"$work/bench-$1.nsi"
    makensis -V2 "$work/bench-$1.nsi" >"$work/makensis.log" 2>&1 || { cat "$work/makensis.log"; parvel_fail "building the NSIS installer ($1)"; }
}
build_nsis amd64-unicode nsis_bench64.exe
build_nsis x86-unicode nsis_bench32.exe
guid() { cat /proc/sys/kernel/random/uuid | tr a-z A-Z; }
{
    echo '<?xml version="1.0" encoding="utf-8"?>'
    echo '<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi">'
    echo "  <Product Id=\"$(guid)\" Name=\"Benchmark\" Language=\"1033\" Version=\"1.0.0\" Manufacturer=\"Benchmark\" UpgradeCode=\"$(guid)\">"
    echo '    <Package InstallerVersion="200" Compressed="yes" InstallScope="perMachine"/>'
    echo '    <Media Id="1" Cabinet="bench.cab" EmbedCab="yes"/>'
    echo '    <Directory Id="TARGETDIR" Name="SourceDir"><Directory Id="ProgramFilesFolder"><Directory Id="INSTALLDIR" Name="Benchmark">'
    n=0
    for f in "${files[@]}"; do
        n=$((n + 1))
        echo "      <Component Id=\"C$n\" Guid=\"$(guid)\"><File Id=\"F$n\" Name=\"$(basename "$f")\" Source=\"source/$(basename "$f")\" KeyPath=\"yes\"/></Component>"
    done
    echo '    </Directory></Directory></Directory>'
    echo -n '    <Feature Id="Main" Level="1">'
    for ((n = 1; n <= ${#files[@]}; n++)); do echo -n "<ComponentRef Id=\"C$n\"/>"; done
    echo '</Feature>'
    echo '  </Product>'
    echo '</Wix>'
} >"$work/bench.wxs"
# wixl takes the files relative to its folder.
(cd "$work" && wixl -o bench.msi bench.wxs) >"$work/wixl.log" 2>&1 || { cat "$work/wixl.log"; parvel_fail "building the MSI"; }


now() { date +%s.%N; }
since() { awk -v a="$(now)" -v b="$1" 'BEGIN {print a - b}'; }
old_installation() {
    rm -rf "$work/target"
    mkdir -p "$work/target"
    cp "$work/old/"* "$work/target/"
}
no_installation() { rm -rf "$work/target"; }
# install EXE: an unattended installation; prints its wall time.
install() {
    local start rc=0
    start=$(now)
    # Into a file: Wine's helper processes would hold a pipe of the command substitution open.
    "$PARVEL_WINE" "$1" /SILENT "/LOG=$W\\bench.log" "$W\\BENCH.TXE" >"$work/wine.out" 2>&1 || rc=$?
    since "$start"
    [ $rc -eq 0 ] || { tail -n 20 "$work/bench.log" >&2; parvel_fail "the installation by $1 ended with $rc"; }
}
copy_files() {
    local start
    mkdir -p "$work/target"
    start=$(now)
    "$PARVEL_WINE" cmd /c copy /y "$W\\source\\*" "$W\\target\\" >"$work/wine.out" 2>&1 ||
        parvel_fail "Wine's copy of the files"
    since "$start"
}
# installed WHAT: every new file in the target, byte for byte.
installed() {
    local f
    for f in "$work/source/"*; do
        cmp -s "$f" "$work/target/$(basename "$f")" || parvel_fail "$1 did not install $(basename "$f")"
    done
}
# nsis_install EXE: one of the NSIS installers.
nsis_install() {
    local start rc=0
    start=$(now)
    # /D= comes last and takes the rest of the line, unquoted.
    "$PARVEL_WINE" "$work/$1" /S "/D=$W\\target" >"$work/wine.out" 2>&1 || rc=$?
    since "$start"
    [ $rc -eq 0 ] || parvel_fail "the NSIS installer $1 ended with $rc"
}
# msi_install [PROPERTIES...]: msiexec's installation of the MSI into the target.
msi_install() {
    local start rc=0
    start=$(now)
    "$PARVEL_WINE" msiexec /i "$W\\bench.msi" /qn "INSTALLDIR=$W\\target\\" "$@" >"$work/wine.out" 2>&1 || rc=$?
    since "$start"
    [ $rc -eq 0 ] || parvel_fail "msiexec /i $* ended with $rc"
}
msi_remove() {
    "$PARVEL_WINE" msiexec /x "$W\\bench.msi" /qn >"$work/wine.out" 2>&1 || parvel_fail "msiexec /x"
}
# one_pass KIND: the one-pass floor over the target as it is (it makes no folder); prints its wall
# time and records its parts.
one_pass() {
    local start rc=0
    mkdir -p "$work/target"
    start=$(now)
    "$PARVEL_WINE" "$one_pass_exe" "$W\\BENCH.TXE" "$W\\one_pass.times" >"$work/wine.out" 2>&1 || rc=$?
    since "$start"
    [ $rc -eq 0 ] || parvel_fail "the one-pass floor ended with $rc"
}
# hash FILES...: the hashing program over FILES (none: one Wine start).
hash_files() {
    local start f args=()
    for f in "$@"; do args+=("$(parvel_winpath "$f")"); done
    start=$(now)
    "$PARVEL_WINE" "$hash_exe" "${args[@]}" >"$work/wine.out" 2>&1 || parvel_fail "hashing ${args[*]}"
    since "$start"
}

# Once untimed: the files in the page cache, and the update's safety copies where they belong.
for v in "${versions[@]}"; do
    old_installation
    install "${keyed_exe[$v]}" >/dev/null
    [ "$(ls "$work/target" | wc -l)" -eq $((2 * ${#files[@]})) ] ||
        parvel_fail "the update by ${keyed_exe[$v]} left $(ls "$work/target" | wc -l) files, not the new ones and a safety copy of each"
done

declare -A times=()
record() { times[$1]+="$2 "; }
load_before=$(uptime)
for ((i = 0; i < repetitions; i++)); do
    # Turn about which version goes first, so that neither always follows the same thing.
    order=("${versions[@]}")
    [ $((i % 2)) -eq 0 ] || order=($(printf '%s\n' "${versions[@]}" | tac))
    for v in "${order[@]}"; do
        old_installation
        record "update_$v" "$(install "${keyed_exe[$v]}")"
        installed "the update by ${keyed_exe[$v]}"
    done
    old_installation
    record copy_update "$(copy_files)"
    installed "the copy over the old files"
    # The exe with the key and the one without back to back.
    for v in "${order[@]}"; do
        no_installation
        record "fresh_$v" "$(install "${keyed_exe[$v]}")"
        installed "the fresh installation by ${keyed_exe[$v]}"
        no_installation
        record "keyless_$v" "$(install "${keyless_exe[$v]}")"
        installed "the fresh installation by ${keyless_exe[$v]}"
    done
    no_installation
    record copy_fresh "$(copy_files)"
    installed "the copy into an empty folder"
    # The one-pass floor: its wall time, and its parts as it measured them (whole, package read
    # and hashed and inflated, new files written and flushed, old files hashed and copied, new
    # files hashed).
    old_installation
    record one_pass_update "$(one_pass)"
    installed "the one-pass floor's update"
    read -r -a parts <"$work/one_pass.times"
    record parts_update_read "${parts[1]}"; record parts_update_write "${parts[2]}"
    record parts_update_old "${parts[3]}"; record parts_update_hash "${parts[4]}"
    no_installation
    record one_pass_fresh "$(one_pass)"
    installed "the one-pass floor's fresh installation"
    read -r -a parts <"$work/one_pass.times"
    record parts_fresh_read "${parts[1]}"; record parts_fresh_write "${parts[2]}"
    record parts_fresh_old "${parts[3]}"; record parts_fresh_hash "${parts[4]}"
    # The peers: fresh, the old files put in place, the update.
    for width in 64 32; do
        no_installation
        record "nsis${width}_fresh" "$(nsis_install "nsis_bench$width.exe")"
        installed "the $width-bit NSIS installer's fresh installation"
        old_installation
        record "nsis${width}_update" "$(nsis_install "nsis_bench$width.exe")"
        installed "the $width-bit NSIS installer's update"
    done
    no_installation
    record msi_fresh "$(msi_install)"
    installed "the MSI's fresh installation"
    old_installation
    record msi_update "$(msi_install REINSTALL=ALL REINSTALLMODE=amus)"
    installed "the MSI's update"
    msi_remove
    record hash_update "$(hash_files "$work/BENCH.TXE" "$work/source/"* "$work/old/"*)"
    record hash_fresh "$(hash_files "$work/BENCH.TXE" "$work/source/"*)"
    record start "$(hash_files)"
done
load_after=$(uptime)
cmp -s "$work/source/$(basename "${files[0]}")" "$work/target/$(basename "${files[0]}")" ||
    parvel_fail "the installed file differs from its source"
grep -a '^Signature: not verified: no trusted key built in' "$work/bench.log" >/dev/null ||
    parvel_fail "the keyless exe's record does not say so"
grep -a '^Signature: verified' "$work/bench.log" >/dev/null || parvel_fail "no record says the signature was verified"

median() { printf '%s\n' $1 | sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
declare -A m=()
for key in "${!times[@]}"; do m[$key]=$(median "${times[$key]}"); done
floor_update=$(awk -v c="${m[copy_update]}" -v h="${m[hash_update]}" -v s="${m[start]}" 'BEGIN {print c + h - s}')
floor_fresh=$(awk -v c="${m[copy_fresh]}" -v h="${m[hash_fresh]}" -v s="${m[start]}" 'BEGIN {print c + h - s}')
echo "medians of $repetitions, wall time with one Wine start each (one wineserver for all):"
printf '  copy over the old files %.3f s, into an empty folder %.3f s; hashing package, new and old files %.3f s, package and new files %.3f s; one Wine start %.3f s\n' \
    "${m[copy_update]}" "${m[copy_fresh]}" "${m[hash_update]}" "${m[hash_fresh]}" "${m[start]}"
printf '  floor of the update %.3f s, of the fresh installation %.3f s\n' "$floor_update" "$floor_fresh"
echo "load before: $load_before"
echo "load after:  $load_after"
printf '| case | %s | goal |\n|---|%s---|\n' "$(printf '%s | ' "${versions[@]}" | sed 's/ | $//')" "$(printf -- '---|%.0s' "${versions[@]}")"
row() {
    local name=$1 goal=$2 numerator=$3 denominator=$4 cells="" v
    for v in "${versions[@]}"; do
        cells+=$(awk -v a="${m[${numerator}_$v]}" -v b="$(eval echo "$denominator")" 'BEGIN {printf "%.2f (%.3f / %.3f s)", a / b, a, b}')
        cells+=" | "
    done
    echo "| $name | $cells$goal |"
}
row "update / copy plus hashing (the retired floor)" "(for the record)" update '$floor_update'
row "fresh installation / copy plus hashing (the retired floor)" "(for the record)" fresh '$floor_fresh'
keyed_row() {
    local cells="" v
    for v in "${versions[@]}"; do
        cells+=$(awk -v a="${m[fresh_$v]}" -v b="${m[keyless_$v]}" 'BEGIN {printf "%.3f (%.3f / %.3f s)", a / b, a, b}')
        cells+=" | "
    done
    echo "| exe with key / exe without, same signed package (fresh) | $cells""at most 1.05 |"
}
keyed_row
row "update / copy over the old files" "(for the record)" update '${m[copy_update]}'
row "fresh installation / copy into an empty folder" "(for the record)" fresh '${m[copy_fresh]}'

# The one-pass floor: the work any correct installation must do, in one pass, started like the
# installer (goal: update and fresh installation at most 1.10 of it).
echo "the one-pass floor (medians, seconds): update ${m[one_pass_update]} (package read, hashed and inflated ${m[parts_update_read]}, new files written and flushed ${m[parts_update_write]}, old files hashed and safety copies ${m[parts_update_old]}, new files hashed ${m[parts_update_hash]}); fresh ${m[one_pass_fresh]} (${m[parts_fresh_read]}, ${m[parts_fresh_write]}, ${m[parts_fresh_old]}, ${m[parts_fresh_hash]})"
for c in update fresh; do
    for v in "${versions[@]}"; do
        awk -v c="$c" -v v="$v" -v a="${m[${c}_$v]}" -v b="${m[one_pass_$c]}" \
            'BEGIN {printf "| %s / one-pass floor (%s) | %.2f (%.3f / %.3f s) | at most 1.10 |\n", c, v, a / b, a, b}'
    done
done
# Beside the peers: this installer as it is and less the hashing it must do.
less_hashing() { awk -v a="$1" -v h="$2" -v s="${m[start]}" 'BEGIN {print a - (h - s)}'; }
echo "beside the peers (medians, seconds; Parvel Setup is the 64-bit build; ratios to NSIS's 64-bit stub, the same width):"
printf '| case | Parvel Setup (64-bit) | less its hashing | NSIS 64-bit | NSIS 32-bit | MSI | cmd /c copy | / NSIS 64-bit | less hashing / NSIS 64-bit |\n|---|---|---|---|---|---|---|---|---|\n'
for c in update fresh; do
    v=${versions[-1]}
    bare=$(less_hashing "${m[${c}_$v]}" "${m[hash_$c]}")
    awk -v c="$c" -v p="${m[${c}_$v]}" -v b="$bare" -v n="${m[nsis64_$c]}" -v n32="${m[nsis32_$c]}" -v i="${m[msi_$c]}" -v k="${m[copy_$c]}" \
        'BEGIN {printf "| %s | %.3f | %.3f | %.3f | %.3f | %.3f | %.3f | %.2f | %.2f |\n", c, p, b, n, n32, i, k, p / n, b / n}'
done

# Where the time between floor and installation goes: one update by each version traced (strace
# slows the traced calls, so these are counts and rough times): the flushes (the journal's lines,
# the new files, the safety copies) and the span of the package's reading, which the window now
# waits for before it shows the title and the welcome line.
if command -v strace >/dev/null; then
    for v in "${versions[@]}"; do
        old_installation
        rm -f "$work/trace".*
        strace -f -ff -qq -ttt -T -y -s 0 -e trace=fsync,fdatasync,read,pread64 -o "$work/trace" \
            "$PARVEL_WINE" "${keyed_exe[$v]}" /SILENT "/LOG=$W\\bench.log" "$W\\BENCH.TXE" >"$work/wine.out" 2>&1 ||
            parvel_fail "the traced installation by ${keyed_exe[$v]}"
        # The bound: one flush per file the update writes (the new files, the copy list's safety
        # copies) plus three; the computer's audit trail (ParvelSetup.log), flushed at the run's
        # start and end, is counted apart. The old files: each read once (their digests for the
        # record and their safety copies in one read), their bytes beside.
        awk -v v="$v" -v pkg="<$work/BENCH.TXE>" -v old="<$work/target/" -v old_bytes="$(cat "$work/old/"* | wc -c)" \
            -v bound=$((2 * ${#files[@]} - 1 + 3)) '
            /(fsync|fdatasync)\(/ { n++; if (/ParvelSetup\.log>/) trail++; match($0, /<[0-9.]+>$/); t += substr($0, RSTART + 1, RLENGTH - 2) }
            index($0, pkg) && / = [0-9]+ </ { if (!first || $1 < first) first = $1; if ($1 > last) last = $1; bytes += $(NF - 1) }
            index($0, old) && / = [0-9]+ </ { old_read += $(NF - 1); if ($(NF - 1) > 0) old_calls++ }
            END { printf "%s: %d flushes, %d of the journal and the files (bound: one per written file plus three, %d) and %d of the audit trail, taking %.3f s in all; %d bytes read from the package in %.3f s; %d bytes read from the old files in %d reads (the old files hold %d) (traced)\n", v, n, n - trail, bound, trail, t, bytes, last - first, old_read, old_calls, old_bytes }
        ' "$work/trace".*
    done
fi
