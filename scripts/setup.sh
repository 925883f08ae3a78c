#!/usr/bin/env bash
# Installs what building and testing need, with apt-get, and makes 32-bit Windows programs run
# under Wine where the kernel runs no 32-bit code. Does nothing when all is there.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"

# Without its preloader, Wine's 64-bit loader cannot keep the kernel from placing the process's
# heap over the fixed address of the shared user data (0x7ffe0000; the heap starts anywhere in
# the gigabyte above the loader): such a start ends with 1 and, with Wine's messages off, no word
# ("failed to map the shared user data: c0000018"; seen once in about 1,700 traced starts).
packages=(cmake ninja-build g++ clang googletest libgtest-dev libbenchmark-dev zlib1g-dev
          g++-mingw-w64-i686 g++-mingw-w64-x86-64 libz-mingw-w64-dev binutils-mingw-w64-i686
          wine wine64 wine64-preloader wine32:i386 wine32-preloader:i386 qemu-user-static
          xvfb x11-utils xdotool imagemagick fonts-liberation fonts-dejavu-core
          libssl-dev openssl perl osslsigncode strace libgnutls30 libgnutls30:i386 xxd)

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    log "installing: ${missing[*]}"
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
        $SUDO dpkg --add-architecture i386
    fi
    parvel_logged "$PARVEL_LOGS/apt-get.log" "apt-get update" $SUDO apt-get update -q
    parvel_logged "$PARVEL_LOGS/apt-get.log" "installing packages with apt-get" \
        env DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q "${missing[@]}"
fi

# 32-bit programs. Where the kernel runs no 32-bit code (ia32 emulation off: "Exec format
# error"), i386 programs are handed to qemu by a binfmt_misc entry, so that Wine's own commands
# (wine, wine64, wineboot) start 32-bit programs as they would elsewhere. The entry only takes
# programs the kernel would refuse anyway; 64-bit programs never pass through it. "F" opens qemu
# now, so that it also serves in other mount namespaces and chroots.
i386_runs() { /usr/lib/wine/wine --version >/dev/null 2>&1; }
if ! i386_runs; then
    binfmt=/proc/sys/fs/binfmt_misc
    if [ ! -e "$binfmt/register" ]; then
        $SUDO mount -t binfmt_misc binfmt_misc "$binfmt" ||
            parvel_fail "binfmt_misc could not be mounted: 32-bit programs cannot run here"
    fi
    if [ -e "$binfmt/qemu-i386" ]; then
        echo 1 | $SUDO tee "$binfmt/qemu-i386" >/dev/null
    else
        log "routing 32-bit programs to qemu-i386-static (binfmt_misc entry qemu-i386)"
        magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
        mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
        printf '%s' ":qemu-i386:M::$magic:$mask:/usr/bin/qemu-i386-static:F" | $SUDO tee "$binfmt/register" >/dev/null ||
            parvel_fail "the binfmt_misc entry for 32-bit programs could not be registered"
    fi
    i386_runs || parvel_fail "32-bit programs still do not run (try: /usr/lib/wine/wine --version)"
fi
