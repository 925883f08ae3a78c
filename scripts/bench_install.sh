#!/usr/bin/env bash
# Times an unattended installation of the benchmark package (the system's largest programs and
# libraries, up to the area's limit) under Wine against copying the same files with Wine's
# "cmd /c copy", interleaved in one run, and prints the ratio of the medians (goal: at most 2.0).
# Both sides include the start of one Wine process. Usage: scripts/bench_install.sh [REPETITIONS]
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/wine.sh"
cd "$PARVEL_ROOT"
repetitions=${1:-5}

cmake --preset win64 >"$PARVEL_BUILD/configure-win64.log" 2>&1 || { cat "$PARVEL_BUILD/configure-win64.log"; exit 1; }
cmake --build --preset win64 --target parvel_setup txepack -j 2 >/dev/null || exit 1
setup_exe=$PARVEL_BUILD/win64/setup/ParvelSetup.exe
txepack_exe=$PARVEL_BUILD/win64/txepack/txepack.exe
parvel_prefix_ready || exit 1

work=$(mktemp -d "${TMPDIR:-/tmp}/parvel-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
W=$(parvel_winpath "$work")

# The same choice as the package benchmark: ELF files of 1.5 to 3.5 MB, largest first, at most
# ten, together at most 24,000,000 bytes.
mapfile -t candidates < <(find /usr/lib/x86_64-linux-gnu /usr/bin /usr/lib -maxdepth 1 -type f -size +1464k \
    -size -3419k -printf '%s %p\n' 2>/dev/null | sort -k1,1nr -k2,2 |
    while read -r size path; do
        [ "$(head -c 4 "$path" | od -An -c | tr -d ' ')" = '177ELF' ] && echo "$size $path"
    done)
total=0
files=()
for entry in "${candidates[@]}"; do
    size=${entry%% *}
    path=${entry#* }
    [ ${#files[@]} -eq 10 ] && break
    [ $((total + size)) -gt 24000000 ] && continue
    files+=("$path")
    total=$((total + size))
done

build_package() {
    {
        echo "title = Benchmark"
        local f
        for f in "$@"; do echo "file = $W\\target\\$(basename "$f") | $(parvel_winpath "$f")"; done
    } >"$work/bench.manifest"
    "$PARVEL_WINE" "$txepack_exe" build "$W\\bench.manifest" -o "$W\\BENCH.TXE" >"$work/txepack.log" 2>&1
}
# Should the compressed bytes of the last file not fit behind the content, fewer files are taken.
while ! build_package "${files[@]}"; do
    [ ${#files[@]} -gt 1 ] || { cat "$work/txepack.log"; exit 1; }
    unset 'files[${#files[@]}-1]'
done
mkdir -p "$work/source"
cp "${files[@]}" "$work/source/"
bytes=$(cat "${files[@]}" | wc -c)
echo "benchmark package: ${#files[@]} files, $bytes bytes of content, $(stat -c %s "$work/BENCH.TXE") bytes package"

now() { date +%s.%N; }
install_times=()
copy_times=()
for ((i = 0; i < repetitions; i++)); do
    rm -rf "$work/target" "$work/copy"
    start=$(now)
    PARVEL_SETUP_LOCK='Global\ParvelSetup-bench' "$PARVEL_WINE" "$setup_exe" /SILENT "/LOG=$W\\bench.log" "$W\\BENCH.TXE"
    rc=$?
    install_times+=("$(awk -v a="$(now)" -v b="$start" 'BEGIN {print a - b}')")
    [ $rc -eq 0 ] || { echo "the installation ended with $rc"; tail -n 20 "$work/bench.log"; exit 1; }
    mkdir -p "$work/copy"
    start=$(now)
    "$PARVEL_WINE" cmd /c copy /y "$W\\source\\*" "$W\\copy\\" >/dev/null
    copy_times+=("$(awk -v a="$(now)" -v b="$start" 'BEGIN {print a - b}')")
done
cmp -s "$work/source/$(basename "${files[0]}")" "$work/target/$(basename "${files[0]}")" ||
    { echo "the installed file differs from its source"; exit 1; }
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
mi=$(median "${install_times[@]}")
mc=$(median "${copy_times[@]}")
awk -v i="$mi" -v c="$mc" -v n="$repetitions" 'BEGIN {
    printf "silent installation / cmd /c copy (medians of %d, wall time with the Wine start): %.2f (%.3f / %.3f s), goal at most 2.0\n", n, i / c, i, c
}'
