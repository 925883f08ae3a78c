#!/usr/bin/env bash
# A signature made with the plain openssl command line (its DER signature turned into r||s) is one
# that txepack verify accepts, with LF and with CR LF line ends; and a key that txepack keygen
# writes is the encrypted PKCS#8 that openssl reads, with PBKDF2-HMAC-SHA-256 at 600,000 rounds
# and AES-256-CBC, its public point the one in the .pub file.
# Usage: openssl_cli_test.sh TXEPACK KEYS_DIR
set -euo pipefail
# Both taken as absolute paths: the test works in a folder of its own.
txepack=$(realpath -- "$1")
keys=$(realpath -- "$2")
key=$keys/parvel-TEST-ONLY-key
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
failed=0
fail() {
    echo "FAILED: $*"
    failed=1
}

# Hex digits to the bytes they spell.
unhex() { printf '%b' "$(sed 's/../\\x&/g')"; }

# r||s in base64 from a DER ECDSA signature: its two INTEGERs, each padded to 32 bytes.
der_to_base64() {
    openssl asn1parse -inform DER -in "$1" | awk -F: '/INTEGER/ { printf "%064s", $NF }' | tr ' ' 0 |
        unhex | base64 -w0
}

printf 'hello\n' >hello.txt
printf 'title = Gr\xc3\xbc\xc3\x9fe f\xc3\xbcr den \xe2\x82\xac-Test\nfile = C:\\RQ\\hello.txt | hello.txt\n' >p.manifest
"$txepack" build p.manifest -o P.TXE >/dev/null

for ending in lf crlf; do
    end=$'\n'
    [ $ending = crlf ] && end=$'\r\n'
    {
        printf 'parvel-signature: 1%s' "$end"
        printf 'key: 9AC94DB911DE5D5D%s' "$end"
        printf 'package-sha256: %s%s' "$(sha256sum P.TXE | cut -d' ' -f1)" "$end"
        printf 'package-size: %s%s' "$(stat -c %s P.TXE)" "$end"
        printf 'package: Gr\xc3\xbc\xc3\x9fe f\xc3\xbcr den \xe2\x82\xac-Test%s' "$end"
        printf 'sequence: 202612160520%s' "$end"
        printf 'signed: 2026-12-16T05:20:41Z%s' "$end"
    } >lines
    openssl dgst -sha256 -sign "$key.key" -passin "file:$key.passphrase" -out sig.der lines
    { cat lines; printf 'signature: %s%s' "$(der_to_base64 sig.der)" "$end"; } >P.TXE.sig
    if ! output=$("$txepack" verify P.TXE --key "$key.pub" 2>&1); then
        fail "txepack verify refused the openssl signature ($ending): $output"
    elif ! grep -q '  result:      verified' <<<"$output"; then
        fail "no verified result ($ending): $output"
    fi
    # The same signature under a line with one character more is refused.
    sed -i 's/^sequence: 202612160520/sequence: 202612160521/' P.TXE.sig
    if "$txepack" verify P.TXE --key "$key.pub" >/dev/null 2>&1; then
        fail "a changed signed line was accepted ($ending)"
    fi
done

printf 'a passphrase for the test\n' >pass
"$txepack" keygen made --passphrase-file pass >/dev/null
parsed=$(openssl asn1parse -in made.key)
grep -q ':PBES2' <<<"$parsed" || fail "made.key is not PBES2: $parsed"
grep -q ':PBKDF2' <<<"$parsed" || fail "made.key does not use PBKDF2: $parsed"
grep -q 'INTEGER *:0927C0$' <<<"$parsed" || fail "made.key does not use 600000 (0927C0) rounds: $parsed"
grep -q ':hmacWithSHA256' <<<"$parsed" || fail "made.key's PBKDF2 is not HMAC-SHA-256: $parsed"
grep -q ':aes-256-cbc' <<<"$parsed" || fail "made.key is not encrypted with AES-256-CBC: $parsed"
if openssl pkey -in made.key -passin pass:wrong -noout 2>/dev/null; then fail "made.key opens with a wrong passphrase"; fi
point=$(openssl pkey -in made.key -passin file:pass -pubout -outform DER | tail -c 64 | base64 -w0)
read -r kind id pub_point <made.pub
[ "$kind" = parvel-p256 ] || fail "made.pub: $kind"
[ "$pub_point" = "$point" ] || fail "made.pub's point $pub_point is not the key's $point"
expected_id=$(printf '%s' "$point" | base64 -d | sha256sum | cut -c1-16 | tr a-f A-F)
[ "$id" = "$expected_id" ] || fail "made.pub's key id $id is not $expected_id"

[ $failed -eq 0 ] && echo "openssl signatures verify; keygen's key is what openssl reads"
exit $failed
