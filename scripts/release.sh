#!/usr/bin/env bash
# Builds the product with the maker's keys and signs it: the 32-bit ParvelSetup.exe and
# txepack.exe, Authenticode-signed, with SHA256SUMS beside them.
#
#   PARVEL_TRUSTED_KEYS="/offline/parvel-2027.pub;/offline/parvel-reserve.pub" \
#   PARVEL_CODESIGN_PKCS12=/secure/codesign.p12 PARVEL_CODESIGN_PASSWORD=... \
#   [PARVEL_CODESIGN_TIMESTAMP=http://timestamp.example] [PARVEL_CODESIGN_CA=ca.pem] \
#   bash scripts/release.sh [OUT_DIR]          (default OUT_DIR: build/release/out)
#
# PARVEL_TRUSTED_KEYS: the .pub files built in (a CMake list); required, and a test key (one of
# tests/keys, known by its id, wherever its file lies) is refused before anything is built. The
# certificate's password goes to osslsigncode through a file that only this user can read, never
# on a command line. PARVEL_CODESIGN_CA: a CA file for the closing check
# (default: the system's). The build is the win32 preset's (build/win32).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"

out=${1:-$PARVEL_BUILD/release/out}
[ -n "${PARVEL_TRUSTED_KEYS:-}" ] || parvel_fail "PARVEL_TRUSTED_KEYS names no key: a release needs the maker's .pub files"
[ -n "${PARVEL_CODESIGN_PKCS12:-}" ] && [ -f "$PARVEL_CODESIGN_PKCS12" ] ||
    parvel_fail "PARVEL_CODESIGN_PKCS12 names no PKCS#12 file"
[ -n "${PARVEL_CODESIGN_PASSWORD+set}" ] || parvel_fail "PARVEL_CODESIGN_PASSWORD is not set"
# A key file's one line: "parvel-p256 ID POINT"; sets key_id and key_point, false for anything else.
read_key() {
    local line
    line=$(head -n 1 "$1" | tr -d '\r')
    [[ $line =~ ^parvel-p256\ ([0-9A-F]+)\ ([A-Za-z0-9+/]+=*)$ ]] || return 1
    key_id=${BASH_REMATCH[1]} key_point=${BASH_REMATCH[2]}
}
# The test keys' private halves lie in this repository: a copy of one anywhere else is as public.
# They are known by id and by point, not by where the file lies.
test_ids=() test_points=()
for key in "$PARVEL_ROOT"/tests/keys/*.pub; do
    read_key "$key" || parvel_fail "the test key $key cannot be read"
    test_ids+=("$key_id") test_points+=("$key_point")
done
IFS=';' read -r -a keys <<<"$PARVEL_TRUSTED_KEYS"
for key in "${keys[@]}"; do
    [ -f "$key" ] || parvel_fail "the key file $key does not exist"
    read_key "$key" || parvel_fail "$key is no public key file (one line: parvel-p256 ID BASE64)"
    for ((i = 0; i < ${#test_ids[@]}; i++)); do
        if [ "$key_id" = "${test_ids[i]}" ] || [ "$key_point" = "${test_points[i]}" ]; then
            parvel_fail "$key is a test key (id ${test_ids[i]}, whose private half is public): a release trusts the maker's keys only"
        fi
    done
done

# The release exe is a target of the win32 preset's build: the same objects as the exe that the
# tests run, linked with the maker's keys (never with the fault points).
build="$PARVEL_ROOT/build/win32"
release="$build/setup/release"
mkdir -p "$release" "$PARVEL_LOGS" "$out"
log "building ParvelSetup.exe and txepack.exe with ${#keys[@]} key(s) in $build"
parvel_logged "$PARVEL_LOGS/release-configure.log" "configuring the release build" \
    env -C "$PARVEL_ROOT" cmake --preset win32 -DPARVEL_FAULT_POINTS=OFF
for key in "${keys[@]}"; do readlink -f "$key"; done >"$release/trusted_keys.list"
rm -f "$release/trusted_keys.cpp"
parvel_logged "$PARVEL_LOGS/release-build.log" "building the release" \
    env -C "$PARVEL_ROOT" cmake --build --preset win32 --target parvel_setup_release txepack -j "$PARVEL_JOBS"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
password="$work/password"
(umask 077 && printf '%s' "$PARVEL_CODESIGN_PASSWORD" >"$password")
timestamp=()
[ -z "${PARVEL_CODESIGN_TIMESTAMP:-}" ] || timestamp=(-ts "$PARVEL_CODESIGN_TIMESTAMP")
for exe in setup/release/ParvelSetup.exe txepack/txepack.exe; do
    name=$(basename "$exe")
    rm -f "$out/$name"
    parvel_logged "$PARVEL_LOGS/release-sign.log" "signing $name" \
        osslsigncode sign -pkcs12 "$PARVEL_CODESIGN_PKCS12" -readpass "$password" -h sha256 \
        -n "Parvel Setup" "${timestamp[@]}" -in "$build/$exe" -out "$out/$name"
done
(cd "$out" && sha256sum ParvelSetup.exe txepack.exe >SHA256SUMS)

# What was signed must verify, and the sums must fit what lies there.
ca=()
[ -z "${PARVEL_CODESIGN_CA:-}" ] || ca=(-CAfile "$PARVEL_CODESIGN_CA")
for name in ParvelSetup.exe txepack.exe; do
    parvel_logged "$PARVEL_LOGS/release-verify.log" "verifying the signature of $name" \
        osslsigncode verify "${ca[@]}" -in "$out/$name"
done
(cd "$out" && sha256sum --quiet -c SHA256SUMS) || parvel_fail "SHA256SUMS does not fit the signed files"
log "signed: $out/ParvelSetup.exe, $out/txepack.exe, $out/SHA256SUMS"
