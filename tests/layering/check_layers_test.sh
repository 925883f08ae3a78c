#!/usr/bin/env bash
# The include-rule check: first on a small tree with one breach of each rule, each of which it
# must name, then on this checkout, which must keep the rules.
set -uo pipefail
checker="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/scripts/check_layers.sh"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT

put() {
    mkdir -p "$(dirname "$tree/$1")"
    printf '%s\n' "${@:2}" >"$tree/$1"
}
put winui/form.h '#pragma once' '#include "winui/control.h"'
put winui/control.cpp '#include "winui/form.h"'
put winui/control.h '#pragma once' '#include "tools/texts/language_text.h"'
put tools/texts/language_text.h '#pragma once'
put tools/texts/number_text.cpp '#include "tools/dialogs/tools_form.h"'
put tools/dialogs/tools_form.h '#pragma once' '#include "setup/window/main_form.h"'
put setup/window/main_form.h '#pragma once' '#include "tests/installation/held_file.h"' '#include "tools/files/file_helpers.h"'
put package/body_line.cpp '#include <windows.h>' '#include "package/body_line.h"'
put package/ansi_code_page_win.cpp '#include <windows.h>'
put signature/signature_file.cpp '#include <windows.h>' '#include "package/header_line.h"' '#include "tools/texts/utf8_text.h"'
put signature/signature_crypto_win.cpp '#include <windows.h>'
put package/package_reader.cpp '#include "setup/operator/operator.h"'
put txepack/txepack.cpp '#include "winui/form.h"' '#include "package/update_package.h"'
put setup/installation/run.cpp '#include "setup/window/window_operator.h"' '#include "setup/operator/operator.h"'
put setup/field/record.cpp '#include "setup/unattended/unattended_run.h"' '#include "setup/operator/operator.h"'
put setup/window/window_operator.cpp '#include "setup/unattended/unattended_run.h"' '#include "setup/field/record.h"'
put setup/unattended/unattended_run.cpp '#include "setup/window/main_form.h"' '#include "setup/installation/run.h"'
put setup/places/setup_places.cpp '#include "setup/transaction/journal.h"' '#include "tools/files/file_helpers.h"'
put setup/operator/operator.h '#include "setup/places/setup_places.h"'
put setup/transaction/journal.cpp '#include "setup/trust/package_trust.h"' '#include "setup/places/setup_places.h"'
put setup/trust/package_trust.cpp '#include "setup/installation/run.h"' '#include "setup/transaction/journal.h"'
put setup/trust/package_file.cpp '#include "setup/field/record.h"' '#include "setup/operator/operator.h"'
put setup/exe/main.cpp '#include "setup/window/main_form.h"' '#include "setup/unattended/unattended_run.h"'

output=$(bash "$checker" "$tree")
status=$?
failed=0
expect() {
    if ! grep -qF -- "$1" <<<"$output"; then
        echo "not reported: $1"
        failed=1
    fi
}
[ $status -ne 0 ] || { echo "the check passed a tree that breaks every rule"; failed=1; }
expect 'winui/control.h:2: includes tools/texts/language_text.h'
expect 'tools/texts/number_text.cpp:1: includes tools/dialogs/tools_form.h'
expect 'tools/dialogs/tools_form.h:2: includes setup/window/main_form.h'
expect 'setup/window/main_form.h:2: includes tests/installation/held_file.h: only tests include from tests/'
expect 'package/body_line.cpp:1: <windows.h> in the portable package/'
expect 'signature/signature_file.cpp:1: <windows.h> in the portable signature/'
expect 'signature/signature_file.cpp:2: includes package/header_line.h'
expect 'package/package_reader.cpp:1: includes setup/operator/operator.h'
expect 'txepack/txepack.cpp:1: includes winui/form.h'
expect 'winui/control and winui/form include each other'
expect 'setup/installation/run.cpp:1: includes setup/window/window_operator.h'
expect 'setup/field/record.cpp:1: includes setup/unattended/unattended_run.h'
expect 'setup/window/window_operator.cpp:1: includes setup/unattended/unattended_run.h'
expect 'setup/unattended/unattended_run.cpp:1: includes setup/window/main_form.h'
expect 'setup/places/setup_places.cpp:1: includes setup/transaction/journal.h'
expect 'setup/operator/operator.h:1: includes setup/places/setup_places.h'
expect 'setup/transaction/journal.cpp:1: includes setup/trust/package_trust.h'
expect 'setup/trust/package_trust.cpp:1: includes setup/installation/run.h'
expect 'setup/trust/package_file.cpp:1: includes setup/field/record.h'
if grep -qE 'ansi_code_page_win|signature_crypto_win|utf8_text|file_helpers|update_package|:2: includes setup/(installation|field|places|operator|transaction)/|setup/exe/' <<<"$output"; then
    echo "reported what the rules allow:"
    echo "$output"
    failed=1
fi
[ $failed -eq 0 ] || { echo "--- the check said:"; echo "$output"; exit 1; }

bash "$checker"
