# The benchmarks' work folder and update package (sourced).

# parvel_bench_work NAME [FOLDER]: the benchmark's work folder NAME.XXXXXX in FOLDER (default TMPDIR
# or /tmp), removed at the exit, with a prefix of its own (the benchmark's installer takes the
# real lock and may run while the tests use the project's prefix) and one Wine server for every
# start, so that each run pays a plain Wine start and not Wine's start-up. Sets work, W and
# WINEPREFIX.
parvel_bench_work() {
    work=$(mktemp -d "${2:-${TMPDIR:-/tmp}}/$1.XXXXXX")
    parvel_traps 'WINEPREFIX="$work/prefix" "$WINESERVER" -k >/dev/null 2>&1 || true; rm -rf "$work"'
    W=$(parvel_winpath "$work")
    parvel_prefix_copy "$work/prefix" || parvel_fail "copying the Wine prefix"
    export WINEPREFIX="$work/prefix"
    "$WINESERVER" -p
}

# parvel_bench_package: the same choice as the package benchmark's, built with txepack into
# $work/BENCH.TXE and signed with the test key. Needs work, W, txepack_exe and the project's Wine
# settings; leaves the chosen files in the array files.
parvel_bench_package() {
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

    # Every file replaced; the first saved by renaming, the others by copying.
    build_package() {
        {
            echo "title = Benchmark"
            echo "mode = U"
            local f first=1
            for f in "$@"; do echo "file = $W\\target\\$(basename "$f") | $(parvel_winpath "$f")"; done
            for f in "$@"; do
                if [ $first -eq 1 ]; then echo "rename = $W\\target\\$(basename "$f")"; else echo "copy = $W\\target\\$(basename "$f")"; fi
                first=0
            done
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
}
