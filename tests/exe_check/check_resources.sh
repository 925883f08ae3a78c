#!/usr/bin/env bash
# The installer carries its manifest (asks for the highest available rights without UI access,
# names Windows 7 to 11, is not DPI-aware, needs no common controls 6) and its version resource.
# Usage: check_resources.sh EXE WINDRES
set -euo pipefail
exe="$1"
windres="$2"
fail() { echo "FAIL: $*"; exit 1; }
rc=$("$windres" -i "$exe" -O rc) || fail "windres cannot read the resources of $exe"
manifest=$(sed -n '/RT_MANIFEST/,/^END/p' <<<"$rc" | sed 's/""/"/g')
[ -n "$manifest" ] || fail "no manifest (resource type 24)"
has() { grep -Fq -- "$2" <<<"$1"; }
has "$manifest" '<requestedExecutionLevel level="highestAvailable" uiAccess="false"/>' ||
    fail "the manifest does not ask for highestAvailable without uiAccess"
for os in 35138b9a-5d96-4fbd-8e2d-a2440225f93a 4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38 \
    1f676c76-80e1-4239-95bb-83d0f6d0da78 8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a; do
    has "$manifest" "<supportedOS Id=\"{$os}\"/>" || fail "the manifest lacks supportedOS $os"
done
has "$manifest" "dpiAware" && fail "the manifest declares DPI awareness"
has "$manifest" "Common-Controls" && fail "the manifest asks for the common controls 6"
for line in 'FILEVERSION 2, 1, 0, 0' 'PRODUCTVERSION 2, 1, 0, 0' 'VALUE "ProductName", "Parvel Setup"' \
    'VALUE "FileVersion", "2.1"' 'VALUE "ProductVersion", "2.1"' 'VALUE "OriginalFilename", "ParvelSetup.exe"' \
    'VALUE "FileDescription", "Parvel Setup'; do
    has "$rc" "$line" || fail "the version resource lacks $line"
done
echo "OK: $exe carries its manifest and version resource"
