# parvel_sign_package FILE SEQUENCE KEY_FILE PASSPHRASE_FILE KEY_ID: writes FILE.sig for the bytes
# FILE holds now with the plain openssl command line, as a maker's own tools may (txepack sign is
# the ordinary way). KEY_FILE is a PEM private key; PASSPHRASE_FILE may be empty for a key without
# one. Sourced, never run.
PARVEL_SIGN_PACKAGE_PL="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/sign_package.pl"
parvel_sign_package() {
    perl "$PARVEL_SIGN_PACKAGE_PL" "$@"
}
