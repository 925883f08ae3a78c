#!/usr/bin/env bash
# Makes the fuzzer's seed packages with the package tool: small packages that cover one and
# several blocks, an empty file, escapes of every kind and a full header.
# Usage: fuzz/make_seeds.sh TXEPACK OUTPUT_DIR
set -euo pipefail
txepack=$1
out=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"

printf 'hello' >"$work/hello.txt"
: >"$work/empty.bin"
printf 'A' >"$work/a.txt"
# Every byte value, including the ones that need escapes (NUL, LF, CR, Ctrl-Z, "A", "B").
python3 -c 'import sys; sys.stdout.buffer.write(bytes(range(256)) * 2)' >"$work/bytes.bin"
head -c 1500 /usr/bin/env >"$work/program.bin"

manifest() { printf '%s\n' "$@" >"$work/$name.manifest"; "$txepack" build "$work/$name.manifest" -o "$out/$name.txe" >/dev/null; }

name=one_file manifest 'title = One' 'file = C:\RQ\hello.txt | hello.txt'
name=empty_and_byte manifest 'title = Two' 'mode = N' 'file = C:\RQ\e.bin | empty.bin' 'file = C:\RQ\a.txt | a.txt'
name=all_bytes manifest 'title = Bytes' 'welcome = Hi~Hallo' 'file = C:\RQ\b.bin | bytes.bin | Bytes'
name=full_header manifest 'title = RQ-Update 5 für Öfen' 'mode = U' 'welcome = Welcome~Willkommen~Bienvenue' \
    'file = #C:\RQ5\RQ_0001.Exe | program.bin | Server' 'file = C:\RQ5\hello.txt | hello.txt | Text' \
    'file = C:\RQ5\a.txt | a.txt' 'rename = C:\RQ5\rq.ini' 'rename = C:\RQ5\rq2.ini' 'copy = C:\RQ5\data.db'
