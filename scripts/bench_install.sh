#!/usr/bin/env bash
# Times an unattended installation of the benchmark package (the system's largest programs and
# libraries, up to the area's limit) under Wine against copying the same files with Wine's
# "cmd /c copy", interleaved in one run, and prints the ratio of the medians (goal: at most 2.0).
# Both sides include the start of one Wine process. Then the cost of the signature check: the same
# signed package installed by the exe built with the test key against the exe built without keys,
# interleaved (goal: at most 1.05). With PARVEL_BENCH_BEFORE_EXE, also this exe against that one.
# Usage: scripts/bench_install.sh [REPETITIONS]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/wine.sh"
cd "$PARVEL_ROOT"
repetitions=${1:-5}

parvel_logged "$PARVEL_LOGS/configure-win64.log" "configuring preset win64" cmake --preset win64
parvel_logged "$PARVEL_LOGS/build-win64.log" "building the installer and txepack" \
    cmake --build --preset win64 --target parvel_setup parvel_setup_keyless txepack -j "$PARVEL_JOBS"
setup_exe=$PARVEL_BUILD/win64/setup/ParvelSetup.exe
keyless_exe=$PARVEL_BUILD/win64/setup/keyless/ParvelSetup.exe
txepack_exe=$PARVEL_BUILD/win64/txepack/txepack.exe
parvel_prefix_ready || parvel_fail "making the Wine prefix" "$PARVEL_LOGS/wineboot.log"

work=$(mktemp -d "${TMPDIR:-/tmp}/parvel-bench.XXXXXX")
parvel_traps '"$WINESERVER" -k >/dev/null 2>&1 || true; rm -rf "$work"'
W=$(parvel_winpath "$work")
# A prefix of its own: the benchmark's installer takes the real lock and may run while the tests
# use the project's prefix.
parvel_prefix_copy "$work/prefix" || parvel_fail "copying the Wine prefix"
export WINEPREFIX="$work/prefix"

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
    [ ${#files[@]} -gt 1 ] || { cat "$work/txepack.log"; parvel_fail "building the benchmark package"; }
    unset 'files[${#files[@]}-1]'
done
source "$PARVEL_ROOT/scripts/lib/sign_package.sh"
keys="$PARVEL_ROOT/tests/keys/parvel-TEST-ONLY-key"
parvel_sign_package "$work/BENCH.TXE" 1 "$keys.key" "$keys.passphrase" "$(cut -d' ' -f2 "$keys.pub")" ||
    parvel_fail "signing the benchmark package"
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
    rc=0
    "$PARVEL_WINE" "$setup_exe" /SILENT "/LOG=$W\\bench.log" "$W\\BENCH.TXE" ||
        rc=$?
    install_times+=("$(awk -v a="$(now)" -v b="$start" 'BEGIN {print a - b}')")
    [ $rc -eq 0 ] || { tail -n 20 "$work/bench.log"; parvel_fail "the installation ended with $rc"; }
    mkdir -p "$work/copy"
    start=$(now)
    "$PARVEL_WINE" cmd /c copy /y "$W\\source\\*" "$W\\copy\\" >/dev/null || parvel_fail "Wine's copy of the files"
    copy_times+=("$(awk -v a="$(now)" -v b="$start" 'BEGIN {print a - b}')")
done
cmp -s "$work/source/$(basename "${files[0]}")" "$work/target/$(basename "${files[0]}")" ||
    parvel_fail "the installed file differs from its source"
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
mi=$(median "${install_times[@]}")
mc=$(median "${copy_times[@]}")
awk -v i="$mi" -v c="$mc" -v n="$repetitions" 'BEGIN {
    printf "silent installation / cmd /c copy (medians of %d, wall time with the Wine start): %.2f (%.3f / %.3f s), goal at most 2.0\n", n, i / c, i, c
}'

# The signature check's cost: the exe with the key against the exe without, the same signed
# package, turn about.
install_once() {
    rm -rf "$work/target"
    local start rc=0
    start=$(now)
    # Into a file: Wine's helper processes would hold a pipe of the command substitution open.
    "$PARVEL_WINE" "$1" /SILENT "/LOG=$W\\bench.log" "$W\\BENCH.TXE" >"$work/wine.out" 2>&1 || rc=$?
    [ $rc -eq 0 ] || { tail -n 20 "$work/bench.log"; parvel_fail "the installation by $1 ended with $rc"; }
    awk -v a="$(now)" -v b="$start" 'BEGIN {print a - b}'
}
keyed_times=()
keyless_times=()
for ((i = 0; i < repetitions; i++)); do
    t=$(install_once "$setup_exe") || exit 1
    keyed_times+=("$t")
    t=$(install_once "$keyless_exe") || exit 1
    keyless_times+=("$t")
done
grep -a '^Signature: not verified: no trusted key built in' "$work/bench.log" >/dev/null ||
    parvel_fail "the keyless exe's record does not say so"
mk=$(median "${keyed_times[@]}")
ml=$(median "${keyless_times[@]}")
awk -v k="$mk" -v l="$ml" -v n="$repetitions" 'BEGIN {
    printf "signed package: exe with a key / exe without keys (medians of %d, wall time with the Wine start): %.3f (%.3f / %.3f s), goal at most 1.05\n", n, k / l, k, l
}'

# Optional: the same signed package installed by this tree's exe against another build of the
# installer (PARVEL_BENCH_BEFORE_EXE, such as the last release's), turn about: what a change
# costs, measured in the same minutes.
if [ -n "${PARVEL_BENCH_BEFORE_EXE:-}" ]; then
    cp "$PARVEL_BENCH_BEFORE_EXE" "$work/before.exe"
    after_times=()
    before_times=()
    for ((i = 0; i < repetitions; i++)); do
        t=$(install_once "$setup_exe") || exit 1
        after_times+=("$t")
        t=$(install_once "$work/before.exe") || exit 1
        before_times+=("$t")
    done
    ma=$(median "${after_times[@]}")
    mb=$(median "${before_times[@]}")
    awk -v a="$ma" -v b="$mb" -v n="$repetitions" 'BEGIN {
        printf "signed package: this exe / the exe before (medians of %d, wall time with the Wine start): %.3f (%.3f / %.3f s)\n", n, a / b, a, b
    }'
fi
