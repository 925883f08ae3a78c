#!/usr/bin/env bash
# The installer must be one stripped PE32 (i386) GUI exe of at most 576 KB that imports only DLLs
# of the KnownDLLs list that Windows 7 to 11 share: those are always taken from the system, never
# from the exe's folder. Every other DLL (rstrtmgr.dll, bcrypt.dll) it loads at run time from the
# system folder only.
# It has none of the test builds' faults on purpose.
set -euo pipefail
exe="$1"
dump=$(i686-w64-mingw32-objdump -p "$exe")
fail() { echo "FAIL: $*"; exit 1; }
grep -q 'file format pei-i386' <<<"$(i686-w64-mingw32-objdump -f "$exe")" || fail "not PE32 i386"
grep -Eq '^Subsystem[[:space:]]+0*2[[:space:]]' <<<"$dump" || fail "not a GUI-subsystem exe"
limit=$((576 * 1024))
size=$(stat -c %s "$exe")
[ "$size" -le "$limit" ] || fail "$size bytes, more than the $limit allowed"
i686-w64-mingw32-objdump -h "$exe" | grep ' \.debug_' >/dev/null && fail "carries debugging sections"
[ -z "$(i686-w64-mingw32-nm "$exe" 2>/dev/null)" ] || fail "carries a symbol table"
known_dlls='^(advapi32|clbcatq|comdlg32|gdi32|imagehlp|imm32|kernel32|msctf|msvcrt|normaliz|nsi|ole32|oleaut32|psapi|rpcrt4|sechost|setupapi|shell32|shlwapi|user32|wldap32|ws2_32)\.dll$'
found=0
while read -r dll; do
    found=1
    lower=$(tr 'A-Z' 'a-z' <<<"$dll")
    grep -Eq "$known_dlls" <<<"$lower" || fail "imports $dll, which is not a KnownDLL of Windows 7 to 11"
done < <(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$dump")
[ $found -eq 1 ] || fail "no import table found"
grep -q PARVEL_TEST_CRASH "$exe" && fail "carries the test builds' faults on purpose (PARVEL_TEST_CRASH)"
# The fault points of the test builds (and the variable that steers them) never reach the product.
for marker in PARVEL_FAULT end-before; do
    grep -aq "$marker" "$exe" && fail "carries the test builds' fault points ($marker)"
    grep -aqP "$(sed 's/./&\\x00/g' <<<"$marker")" "$exe" && fail "carries the test builds' fault points ($marker, UTF-16)"
done
for dll in rstrtmgr bcrypt; do
    grep -qi "DLL Name: $dll.dll" <<<"$dump" && fail "imports $dll.dll, which it must load from the system folder"
done
echo "OK: $exe is PE32 i386, GUI, KnownDLLs only, $size bytes"
