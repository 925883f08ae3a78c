#!/usr/bin/env bash
# The guides' reference check: first on a small tree with one broken reference of each kind, each
# of which it must name (and nothing else: Windows paths, %ProgramData% paths, URLs and other
# programs' switches pass), then on this checkout, whose README.md and docs/ must hold no broken one.
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
checker="$here/../../scripts/check_docs.sh"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT

put() {
    mkdir -p "$(dirname "$tree/$1")"
    printf '%s\n' "${@:2}" >"$tree/$1"
}
put setup/field/command_line.cpp 'if (name == u"/SILENT") {} else if (name == u"/DIR") {} else if (name == u"/?") {}'
put txepack/txepack.cpp '{"build", "  txepack build MANIFEST -o PACKAGE\n", Build_Help, Build},' \
    '{"extract", "  txepack extract PACKAGE DIR\n", Extract_Help, Extract},' 'if (a == "--overwrite") {}'
put scripts/demo.sh 'true'
put docs/images/shot.png 'not really a picture'
put docs/guide.md \
    '# A guide' '' '## Good references' '' \
    'See [the README](../README.md#parvel), [the bad section](#good-references), ![a shot](images/shot.png),' \
    '[the web](https://example.com/a/b), `scripts/demo.sh`, `setup/field/`, `setup/field/command_line.cpp`,' \
    '`build/win32/setup/ParvelSetup.exe`, `C:\ParvelDemo`, `%ProgramData%\Parvel\Setup\ParvelSetup.log`,' \
    '`\\server\updates\RQ5.TXE`, `D:\RQ5\`, `/SILENT`, `/DIR="D:\My Folder\"`, `/?`, `txepack build`,' \
    '`txepack` and `/offline/parvel-2027.pub`; `cmake --build --preset host --target txepack && txepack extract P.TXE DIR`.' '' \
    '    msiexec /I product.msi /QN' \
    '    txepack build demo.manifest -o DEMO.TXE' \
    '    txepack extract --overwrite DEMO.TXE DIR' '' \
    '## Broken references' '' \
    'A [broken link](missing.md), a [broken anchor](../README.md#nowhere), a missing path' \
    '`setup/field/no_such_file.cpp`, a missing script `scripts/gone.sh`, an unknown switch `/QUIET`,' \
    'an unknown command `txepack frobnicate`, an unknown option `txepack build --frobnicate`.' '' \
    '    ParvelSetup.exe /SILENT /NOPE C:\DEMO.TXE'
put README.md '# Parvel' '' 'Read [the guide](docs/guide.md).'

failures=0
output=$(bash "$checker" "$tree" 2>&1)
rc=$?
[ $rc -eq 1 ] || { echo "CHECK FAILED: the checker ended with $rc on the broken tree, not 1"; failures=$((failures + 1)); }
expect() {
    grep -qF -- "$1" <<<"$output" || { echo "CHECK FAILED: not named: $1"; failures=$((failures + 1)); }
}
expect 'docs/guide.md: broken link missing.md'
expect 'docs/guide.md: broken anchor ../README.md#nowhere'
expect 'docs/guide.md: no such path in the repository: setup/field/no_such_file.cpp'
expect 'docs/guide.md: no such script scripts/gone.sh'
expect 'docs/guide.md: unknown installer switch /QUIET'
expect 'docs/guide.md: unknown installer switch /NOPE'
expect 'docs/guide.md: unknown txepack command "frobnicate"'
expect 'docs/guide.md: unknown txepack option --frobnicate'
count=$(grep -c . <<<"$output")
[ "$count" -eq 8 ] || { echo "CHECK FAILED: $count problems named, not 8:"; echo "$output"; failures=$((failures + 1)); }

# This checkout.
if ! bash "$checker"; then
    echo "CHECK FAILED: README.md or docs/ hold broken references (above)"
    failures=$((failures + 1))
fi
[ $failures -eq 0 ] && echo "docs check: all references resolve"
exit $((failures > 0))
