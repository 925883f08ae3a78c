#!/usr/bin/env bash
# `cmake --preset win32|win64 -DPARVEL_TRUSTED_KEYS=` (the build without keys that docs/packages.md
# shows) must configure: a target or file that exists only in a build with keys, named without a
# guard, stops it at generation. Each preset goes into a scratch folder of its own, so that the
# suites' build folders and their caches are never touched.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$root"

failed=0
for preset in win32 win64; do
    if ! cmake --preset "$preset" -B "$scratch/$preset" -DPARVEL_TRUSTED_KEYS= >"$scratch/$preset.log" 2>&1; then
        echo "FAIL: cmake --preset $preset -DPARVEL_TRUSTED_KEYS= did not configure:"
        tail -n 30 "$scratch/$preset.log"
        failed=1
        continue
    fi
    # The keys the build names are none, and the generated source says so.
    if ! grep -q '^PARVEL_TRUSTED_KEYS:STRING=$' "$scratch/$preset/CMakeCache.txt"; then
        echo "FAIL: $preset's cache names keys after a keyless configure:"
        grep '^PARVEL_TRUSTED_KEYS' "$scratch/$preset/CMakeCache.txt"
        failed=1
    fi
    echo "ok: $preset configures without keys"
done
exit $failed
