#!/usr/bin/env bash
# The include rules of the tree, checked on the sources (in the spirit of Chromium's checkdeps).
# - Each folder includes only from itself and from the folders listed for it below: the installer
#   (setup/) stands on the shared unit (tools/), the shared unit on the window layer (winui/);
#   the package format (package/), its signatures (signature/) and the package tool (txepack/) use
#   no window code at all; the signatures stand on the texts, and their Windows part on the Win32
#   layer's loader of system DLLs (bcrypt.dll from the system folder only).
# - Inside setup/ the installation's logic lies in rooms that stand on each other one way: the
#   installer's own places (setup/places) and what every front end implements (setup/operator) on
#   nothing of setup/; all or nothing (setup/transaction) on the places; whether a package may be
#   installed (setup/trust) on those three; one installation (setup/installation) on all of them.
#   No room of the logic includes a front end. The record, command line and lock (setup/field)
#   stand on the logic; the window (setup/window) and the unattended run (setup/unattended) on
#   both, never on each other; only the exe's own files (setup/exe) bring them together. Nothing
#   outside setup/ includes from it.
# - package/ and signature/ are portable: <windows.h> only in their *_win files.
# - No two concerns of one folder include each other (foo.h, foo.cpp and foo_win.cpp are one).
# - Only tests include from tests/.
# Prints every breach as "file:line: reason" and fails when there is one.
# Usage: check_layers.sh [TREE]   (default: this checkout)
set -uo pipefail
root=${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
cd "$root" || exit 2

declare -A allowed=(
    [setup/places]="tools/texts tools/dates tools/files winui"
    [setup/operator]=""
    [setup/audit]="signature tools/texts winui"
    [setup/transaction]="setup/places signature tools/texts tools/dates tools/files winui"
    [setup/trust]="setup/places setup/operator setup/transaction package signature tools/texts tools/dates tools/files winui"
    [setup/installation]="setup/places setup/operator setup/transaction setup/trust package signature tools/texts tools/dates tools/files winui"
    [setup/field]="setup/places setup/operator setup/audit setup/transaction setup/trust setup/installation package tools/texts tools/dates tools/files winui"
    [setup/window]="setup/places setup/operator setup/audit setup/transaction setup/trust setup/installation setup/field package tools/texts tools/dates tools/dialogs tools/files winui"
    [setup/unattended]="setup/places setup/operator setup/audit setup/transaction setup/trust setup/installation setup/field package tools/texts tools/dates tools/files winui"
    [setup/exe]="setup/places setup/operator setup/audit setup/transaction setup/trust setup/installation setup/field setup/window setup/unattended package tools/texts tools/dates tools/dialogs tools/files winui"
    [tools/dialogs]="tools/texts tools/dates winui"
    [tools/files]="tools/texts winui"
    [tools/dates]="tools/texts"
    [tools/texts]="winui"
    [winui]=""
    [package]="tools/texts"
    [signature]="tools/texts winui"
    [txepack]="package signature tools/texts"
)

breaches=0
breach() {
    echo "$1: $2"
    breaches=$((breaches + 1))
}

# Sets folder to the folder a project path belongs to: tools/texts/x.h -> tools/texts,
# winui/x.h -> winui. (Functions that set a variable: no subshell per include.)
folder_of() {
    case "$1" in
    tools/*/* | setup/*/*) folder="${1%/*}" ;;
    */*) folder="${1%%/*}" ;;
    *) folder=. ;;
    esac
}

# Sets concern to a file's name without extension and without a _win or _host ending.
concern_of() {
    concern="${1##*/}"
    concern="${concern%.*}"
    concern="${concern%_win}"
    concern="${concern%_host}"
}

# Every include of the checked folders as "file<TAB>line<TAB>included", quotes and brackets kept.
list_includes() {
    local folder
    for folder in "${!allowed[@]}"; do
        find "$folder" -maxdepth 1 -type f \( -name '*.cpp' -o -name '*.h' \) 2>/dev/null
    done | sort | xargs grep -Hn '^[[:space:]]*#[[:space:]]*include' |
        sed -E 's|^([^:]+):([0-9]+):[[:space:]]*#[[:space:]]*include[[:space:]]*(["<][^">]*[">]).*|\1\t\2\t\3|'
}

includes=$(list_includes)
declare -A edges=()
while IFS=$'\t' read -r file line included; do
    [ -n "$file" ] || continue
    folder_of "$file"
    from=$folder
    case "$included" in
    "<windows.h>")
        if [[ "$from" = package || "$from" = signature ]] && [[ "$(basename "$file")" != *_win.* ]]; then
            breach "$file:$line" "<windows.h> in the portable $from/ (only *_win files may)"
        fi
        continue
        ;;
    \"*) ;;
    *) continue ;;
    esac
    path=${included//\"/}
    folder_of "$path"
    to=$folder
    if [[ "$path" == tests/* ]]; then
        breach "$file:$line" "includes $path: only tests include from tests/"
        continue
    fi
    if [ "$to" != "$from" ] && [[ " ${allowed[$from]} " != *" $to "* ]]; then
        breach "$file:$line" "includes $path: $from/ may include only from ${allowed[$from]:-itself}"
        continue
    fi
    if [ "$to" = "$from" ]; then
        concern_of "$file"
        a=$concern
        concern_of "$path"
        b=$concern
        [ "$a" != "$b" ] && edges["$from/$a>$from/$b"]="$file:$line"
    fi
done <<<"$includes"

for edge in "${!edges[@]}"; do
    a=${edge%%>*}
    b=${edge#*>}
    if [ -n "${edges[$b>$a]:-}" ] && [[ "$a" < "$b" ]]; then
        breach "${edges[$edge]}" "$a and $b include each other (also ${edges[$b>$a]})"
    fi
done

if [ "$breaches" -gt 0 ]; then
    echo "$breaches breach(es) of the include rules"
    exit 1
fi
echo "include rules kept"
