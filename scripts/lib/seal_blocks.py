#!/usr/bin/env python3
"""Appends blocks sealed under a prefix's audit key to its trail, chained from its tail, as that many
runs would have left them (scripts/bench_trail.sh, scripts/large_trail.sh): a test tool of the host,
which reads the key from the prefix's registry like any administrator could.

Usage: seal_blocks.py TRAIL KEY_HEX TAIL_HEX MARK_HEX (--blocks N | --bytes B)
  --blocks N  until the trail's last block is block N
  --bytes B   until the trail holds B bytes
Prints the new Tail and Trail values (REG_BINARY hex) on one line."""
import hashlib
import hmac
import sys


def main():
    path, key, tail, mark = sys.argv[1], bytes.fromhex(sys.argv[2]), bytes.fromhex(sys.argv[3]), bytes.fromhex(sys.argv[4]).decode()
    limit, value = sys.argv[5], int(sys.argv[6])
    key_id = hmac.new(key, b'Parvel Setup audit key', hashlib.sha256).hexdigest()[:16].encode()
    number, mac = int.from_bytes(tail[:8], 'big'), tail[8:]
    identity = mark.split(' ')[3]
    with open(path, 'ab') as trail:
        size = trail.tell()
        pieces = []
        while (number < value) if limit == '--blocks' else (size < value):
            number += 1
            # A run's record: an installation of the benchmark package's files.
            block = (b'==== Parvel Setup 2.1, 2026-12-18 10:00:00 ====\r\nMode: silent\r\n' +
                     b'Command line: ParvelSetup.exe /SILENT /LOG=C:\\rec.log C:\\RQ5.TXE\r\n' +
                     b''.join(b'File written: C:\\RQ5\\FILE%d.DLL  -  SHA-256 %s\r\n' % (i, b'ab' * 32) for i in range(8)) +
                     b'Result: installed\r\nExit code: 0\r\n')
            mac = hmac.new(key, number.to_bytes(8, 'big') + mac + block, hashlib.sha256).digest()
            sealed = b'\r\n' + block + b'Seal: %d %d %s %s\r\n' % (number, len(block), key_id, mac.hex().encode())
            pieces.append(sealed)
            size += len(sealed)
            if len(pieces) >= 4096:
                trail.write(b''.join(pieces))
                pieces = []
        trail.write(b''.join(pieces))
        end = trail.tell()
    print((number.to_bytes(8, 'big') + mac).hex(), ('%d %s %d %s' % (number, mac.hex(), end, identity)).encode().hex())


if __name__ == '__main__':
    main()
