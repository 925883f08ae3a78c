#!/usr/bin/env bash
# scripts/release.sh with a throwaway code-signing certificate and a throwaway key pair, both made
# here with openssl: the signed exes verify against that certificate's CA, a copy with one byte
# changed does not, and a test key (also a copy elsewhere, or with its id changed) is refused as a
# release key before anything is built. PARVEL_RELEASE_REFUSALS_ONLY=1: the refusals alone
# (seconds, no build).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
cd "$work"

# A CA and a code-signing certificate it issued, as a PKCS#12 file with a password.
openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 -subj "/CN=Parvel Test CA" \
    -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign 2>/dev/null
openssl req -newkey rsa:2048 -nodes -keyout sign.key -out sign.csr -subj "/CN=Parvel Test Code Signing" 2>/dev/null
printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n' >ext.cnf
openssl x509 -req -in sign.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out sign.pem -days 2 -extfile ext.cnf \
    2>/dev/null
openssl pkcs12 -export -inkey sign.key -in sign.pem -certfile ca.pem -out sign.p12 -passout pass:throwaway

# A throwaway maker's key: "parvel-p256 ID BASE64(X||Y)", ID the first 8 bytes of SHA-256(X||Y).
openssl ecparam -name prime256v1 -genkey -noout -out maker.key
openssl ec -in maker.key -pubout -outform DER 2>/dev/null | tail -c 64 >point.bin
id=$(sha256sum point.bin | cut -c1-16 | tr a-f A-F)
echo "parvel-p256 $id $(base64 -w0 point.bin)" >maker.pub

export PARVEL_CODESIGN_PKCS12=$work/sign.p12 PARVEL_CODESIGN_PASSWORD=throwaway PARVEL_CODESIGN_CA=$work/ca.pem
# The test key refused by what it is, wherever its file lies and whatever it is called, alone or
# beside a maker's key, before anything is configured or built: one case a line, KEYS (a CMake
# list) | the reason the refusal names.
test_key=$root/tests/keys/parvel-TEST-ONLY-key.pub
test_id=$(cut -d' ' -f2 "$test_key")
mkdir -p elsewhere
cp "$test_key" elsewhere/parvel-2027.pub
sed "s/ $test_id / 0123456789ABCDEF /" "$test_key" >elsewhere/renamed-id.pub
echo "parvel-p256 not a key" >elsewhere/garbage.pub
while IFS='|' read -r keys reason; do
    if PARVEL_BUILD="$work/refused-build" PARVEL_TRUSTED_KEYS="$keys" bash "$root/scripts/release.sh" "$work/refused" \
        >refused.log 2>&1; then
        fail "a release trusting $keys was not refused"
    fi
    grep -qF "$reason" refused.log || fail "the refusal of $keys does not say \"$reason\": $(cat refused.log)"
    [ ! -e "$work/refused-build/release" ] && [ ! -e "$work/refused" ] || fail "$keys: something was built before the refusal"
done <<EOT
$test_key|is a test key (id $test_id, whose private half is public)
$work/elsewhere/parvel-2027.pub|is a test key (id $test_id, whose private half is public)
$work/maker.pub;$work/elsewhere/parvel-2027.pub|parvel-2027.pub is a test key (id $test_id
$work/elsewhere/renamed-id.pub|is a test key (id $test_id, whose private half is public)
$work/elsewhere/garbage.pub|garbage.pub is no public key file
EOT
[ "${PARVEL_RELEASE_REFUSALS_ONLY:-}" != 1 ] || { echo "OK: every test key refused"; exit 0; }

PARVEL_TRUSTED_KEYS="$work/maker.pub" bash "$root/scripts/release.sh" "$work/out" || fail "scripts/release.sh failed"
grep -q "$id" "$root/build/win32/setup/release/trusted_keys.cpp" || fail "the maker's key is not built in"
for name in ParvelSetup.exe txepack.exe; do
    osslsigncode verify -CAfile ca.pem -in "out/$name" >/dev/null 2>&1 || fail "$name does not verify"
    cp "out/$name" changed.exe
    # A byte in the middle of the code, far from the signature at the end.
    at=$(($(stat -c %s changed.exe) / 3))
    old=$(dd if=changed.exe bs=1 skip=$at count=1 2>/dev/null | od -An -tu1 | tr -d ' ')
    printf "\\$(printf '%03o' $(((old + 1) % 256)))" | dd of=changed.exe bs=1 seek=$at conv=notrunc 2>/dev/null
    if osslsigncode verify -CAfile ca.pem -in changed.exe >/dev/null 2>&1; then
        fail "$name with one byte changed still verifies"
    fi
done
(cd out && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not fit"
echo "OK: the release is signed, verifies with its CA, and refuses a changed byte and a test key"
