#!/usr/bin/env bash
# The installer's run-time DLLs come from the system folder only: no LoadLibrary call in the
# shipped code but the one wrapper's (winui/system_library.cpp), and the exe narrows the default
# DLL search before anything else.
# Usage: check_dll_loading.sh [TREE]   (default: this checkout)
set -uo pipefail
root=${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}
cd "$root" || exit 2
failed=0
while IFS= read -r hit; do
    echo "FAIL: $hit: loads a DLL outside winui/system_library.cpp"
    failed=1
done < <(grep -rnE '\bLoadLibrary(Ex)?[AW]?[[:space:]]*\(' setup tools winui package signature txepack \
    --include='*.cpp' --include='*.h' | grep -v '^winui/system_library\.cpp:')
first=$(awk '/^int WINAPI wWinMain/ {found = 1; next} found && NF && !/^[[:space:]]*\/\// {print; exit}' \
    setup/exe/setup_main.cpp)
[[ "$first" =~ ^[[:space:]]*winui::Restrict_Dll_Search\(\)\;$ ]] || {
    echo "FAIL: wWinMain's first statement is \"$first\", not winui::Restrict_Dll_Search();"
    failed=1
}
[ $failed -eq 0 ] && echo "OK: DLLs load through winui/system_library.cpp only; the search is narrowed first"
exit $failed
