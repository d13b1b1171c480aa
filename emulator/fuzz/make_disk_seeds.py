#!/usr/bin/env python3
"""Writes the disk-image fuzz seeds into corpus/disk_image_fuzz: a walk of drive operations (as
disk_image_fuzz.cpp reads them), then MFM_DISK images of one track per side laid out as a disk
operating system formats them (index mark, then for each sector an ID field and a data field, each
behind its three sync bytes, with their CRCs), so the fuzzer starts from real track layouts. Run it
again after changing it; the seeds are kept in the repository."""
import os
import struct

TRACK_SIZE = 6400


def crc16(data):
    crc = 0xFFFF
    for byte in data:
        crc ^= byte << 8
        for _ in range(8):
            crc = ((crc << 1) ^ 0x1021) if crc & 0x8000 else crc << 1
            crc &= 0xFFFF
    return crc


def track(number, side, sectors, size_code=1, bad_crc_sector=None, fill=0xE5):
    t = bytearray(b"\x4e" * 40 + b"\x00" * 12 + b"\xc2\xc2\xc2\xfc" + b"\x4e" * 40)
    for s in range(1, sectors + 1):
        ident = bytes([0xA1, 0xA1, 0xA1, 0xFE, number, side, s, size_code])
        crc = crc16(ident)
        if s == bad_crc_sector:
            crc ^= 0x5555
        t += b"\x00" * 12 + ident + struct.pack(">H", crc) + b"\x4e" * 22
        payload = bytes([0xA1, 0xA1, 0xA1, 0xFB]) + bytes((fill + s + i) & 0xFF for i in range(128 << size_code))
        t += b"\x00" * 12 + payload + struct.pack(">H", crc16(payload)) + b"\x4e" * 24
    assert len(t) <= TRACK_SIZE, len(t)
    return bytes(t + b"\x4e" * (TRACK_SIZE - len(t)))


def image(sides, tracks, geometry=1, track_count=None):
    count = len(tracks) // sides if track_count is None else track_count
    header = b"MFM_DISK" + struct.pack("<III", sides, count, geometry)
    return header + b"\x00" * (256 - len(header)) + b"".join(tracks)


# (what and drive, side, track) as disk_image_fuzz.cpp reads them; 0x80 picks drive B. Drive A
# reads, changes and writes back a track, formats a track and side 1, is protected (its write
# refused) and unprotected; drive B, which mounted the image read-only, reads, gets a format
# refused, and is unprotected and formats once drive A has ejected it; drive A mounts it again.
WALK = [
    (0x01, 0, 0), (0x02, 1, 2), (0x03, 0, 0), (0x04, 0, 1), (0x04, 1, 0), (0x81, 0, 0), (0x84, 0, 2),
    (0x06, 0, 0), (0x01, 0, 1), (0x02, 0, 9), (0x03, 0, 0), (0x07, 0, 0), (0x00, 0xFF, 0x90),
    (0x0A, 0, 0), (0x87, 0, 0), (0x84, 0, 3), (0x09, 0, 0), (0x05, 0, 0), (0x08, 0, 0),
]


def walk():
    return bytes([len(WALK)]) + b"".join(bytes(op) for op in WALK)


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "disk_image_fuzz")
    os.makedirs(out, exist_ok=True)
    seeds = {
        # 17 sectors of 256 bytes, as a single-sided system disk's first track.
        "single_sided_17": image(1, [track(0, 0, 17)]),
        # Both sides of track 0, 16 sectors each; side 1's track follows side 0's.
        "double_sided_16": image(2, [track(0, 0, 16), track(0, 1, 16)]),
        # 9 sectors of 512 bytes (size code 2), the third ID field with a bad CRC.
        "sectors_512_bad_crc": image(1, [track(0, 0, 9, size_code=2, bad_crc_sector=3)], geometry=2),
        # The header alone: counts that promise tracks the file does not hold.
        "header_only": image(2, [], track_count=80),
        # A new image as the drives create it: the 20 bytes of its header, no track yet.
        "new_image": image(1, [], track_count=0)[:20],
    }
    for name, data in seeds.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(walk() + data)


if __name__ == "__main__":
    main()
