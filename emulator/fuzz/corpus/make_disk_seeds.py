#!/usr/bin/env python3
"""Writes the seed inputs of disk_image_fuzz and floppy_controller_fuzz into this folder.

The seeds are first tracks of our own making, laid out as the Oric disk operating systems
format theirs (40 bytes of 0x4E, the index mark, 17 sectors of 256 bytes with their ID and data
fields, CRC bytes real or the 0xF7 0xF7 placeholder), under the headers of the disks the tests
use: 2 x 80, 2 x 41, 1 x 32, and a new image without tracks."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def crc(data, value=0xFFFF):
    for b in data:
        value ^= b << 8
        for _ in range(8):
            value = ((value << 1) ^ 0x1021 if value & 0x8000 else value << 1) & 0xFFFF
    return value


def track(number, side, sectors=17, size=1, real_crc=True):
    t = bytearray(b"\x4e" * 40 + b"\x00" * 12 + b"\xc2\xc2\xc2\xfc" + b"\x4e" * 40)
    for s in range(1, sectors + 1):
        idf = bytes([0xA1, 0xA1, 0xA1, 0xFE, number, side, s, size])
        data = bytes([0xA1, 0xA1, 0xA1, 0xFB]) + bytes((s + i) & 0xFF for i in range(128 << size))
        t += b"\x00" * 12 + idf + (struct.pack(">H", crc(idf)) if real_crc else b"\xf7\xf7")
        t += b"\x4e" * 22 + b"\x00" * 12 + data
        t += (struct.pack(">H", crc(data)) if real_crc else b"\xf7\xf7") + b"\x4e" * 40
    return bytes(t[:6400].ljust(6400, b"\x4e"))


def image(sides, tracks, body=b""):
    return b"MFM_DISK" + struct.pack("<III", sides, tracks, 1) + bytes(236) + body


def write(folder, name, data):
    os.makedirs(os.path.join(HERE, folder), exist_ok=True)
    with open(os.path.join(HERE, folder, name), "wb") as f:
        f.write(data)


images = {
    "system_2x80": image(2, 80, track(0, 0)),
    "jasmin_2x41": image(2, 41, track(0, 0, real_crc=False)),
    "game_1x32": image(1, 32, track(0, 0) + track(1, 0, sectors=9, size=2)),
    "new_image": image(1, 0)[:20],
}
for name, data in images.items():
    write("disk_image_fuzz", name, data)

# Controller walks: restore, seek 1, read sector 3, read address, read track, write sector 2,
# write track; each on one of the boards (board byte: 0 Microdisc, 1 Jasmin, 2 Telestrat;
# bits 4-7 enable drives A to D).
ops = [
    (0x00, 0x08), (0x07, 0), (0x03, 1), (0x00, 0x18), (0x02, 3), (0x00, 0x80), (0x0B, 7), (0x04, 0),
    (0x00, 0xC0), (0x0B, 0), (0x00, 0xE0), (0x0B, 199), (0x02, 2), (0x00, 0xA0), (0x0C, 7),
    (0x04, 0), (0x09, 0), (0x00, 0xF0), (0x0C, 199), (0x0D, 5), (0x0A, 0),
]
walk = bytes([len(ops)]) + b"".join(bytes(op) for op in ops)
write("floppy_controller_fuzz", "microdisc_walk", bytes([0x10]) + walk + images["system_2x80"] + track(1, 0))
write("floppy_controller_fuzz", "jasmin_walk", bytes([0x11]) + walk + images["jasmin_2x41"] + track(1, 0))
write("floppy_controller_fuzz", "telestrat_walk", bytes([0x02]) + walk + images["game_1x32"])
write("floppy_controller_fuzz", "format_new_image", bytes([0x30]) + walk + images["new_image"])
