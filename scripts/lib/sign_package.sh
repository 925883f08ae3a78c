# parvel_sign_package FILE SEQUENCE KEY_FILE PASSPHRASE_FILE KEY_ID: writes FILE.sig for the bytes
# FILE holds now with the plain openssl command line, as a maker's own tools may (txepack sign is
# the ordinary way). KEY_FILE is a PEM private key; PASSPHRASE_FILE may be empty for a key without
# one. Sourced, never run.
parvel_sign_package() {
    local file=$1 sequence=$2 key=$3 passphrase=$4 id=$5 lines der rs
    lines=$(mktemp)
    # The title: the header's first field, each byte less 0xFD (modulo 256), read as Windows-1252.
    {
        printf 'parvel-signature: 1\nkey: %s\npackage-sha256: %s\npackage-size: %s\npackage: ' \
            "$id" "$(sha256sum "$file" | cut -d' ' -f1)" "$(stat -c %s "$file")"
        LC_ALL=C head -n 1 "$file" | perl -ne 'chomp; s/\r$//; print join("", map { chr((ord($_) + 3) % 256) } split //)' |
            cut -d, -f1 | tr -d '\n' | iconv -f CP1252 -t UTF-8
        printf '\nsequence: %s\nsigned: %s\n' "$sequence" "$(date -u +%Y-%m-%dT%H:%M:%SZ)"
    } >"$lines"
    local pass=()
    [ -z "$passphrase" ] || pass=(-passin "file:$passphrase")
    der=$(openssl dgst -sha256 -sign "$key" "${pass[@]}" "$lines" | xxd -p | tr -d '\n') || { rm -f "$lines"; return 1; }
    # DER SEQUENCE { INTEGER r, INTEGER s } -> r||s, 32 big-endian bytes each.
    rs=$(xxd -r -p <<<"$der" | openssl asn1parse -inform DER |
        awk -F: '/INTEGER/ {v = $NF; sub(/^0+/, "", v); while (length(v) < 64) v = "0" v; printf "%s", v}')
    { cat "$lines"; printf 'signature: %s\n' "$(xxd -r -p <<<"$rs" | base64 -w0)"; } >"$file.sig"
    rm -f "$lines"
}
