#!/usr/bin/env bash
# Where a build's compile time goes, from ninja's own log: seconds summed by target, largest first,
# and the build's sum. The log holds each step's wall time, so on a busy machine the figures grow
# with the load; compare builds made under the same load.
#
#   bash scripts/build_times.sh [BUILD_DIR...]        (default: build/host build/win32 build/win64)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"

dirs=("$@")
[ ${#dirs[@]} -gt 0 ] || dirs=("$PARVEL_BUILD/host" "$PARVEL_BUILD/win32" "$PARVEL_BUILD/win64")
for dir in "${dirs[@]}"; do
    [ -f "$dir/.ninja_log" ] || { log "no ninja log in $dir: build it first"; continue; }
    echo "== $dir"
    # A step built again later counts once, with its last time; one that the build no longer has
    # (a file since merged into a unity file) not at all. Objects belong to the target named by
    # their CMakeFiles/TARGET.dir folder; links and the rest count as "linking, other".
    awk -F'\t' '
        FILENAME == ARGV[1] { wanted[$0] = 1; next }
        !/^#/ && ($4 in wanted) { step[$4] = ($2 - $1) / 1000 }
        END {
            for (out in step) {
                target = "linking, other"
                if (match(out, /CMakeFiles\/[^\/]+\.dir\//)) {
                    target = substr(out, RSTART + 11, RLENGTH - 16)
                    count[target]++
                }
                sum[target] += step[out]
                steps++
                total += step[out]
            }
            for (t in sum) printf "%8.1f s  %3d objects  %s\n", sum[t], count[t], t
            printf "%8.1f s  in all (%d steps)\n", total, steps
        }' <(ninja -C "$dir" -t targets all | sed 's/: [^:]*$//') "$dir/.ninja_log" | sort -rn
done
