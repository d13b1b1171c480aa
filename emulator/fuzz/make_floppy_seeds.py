#!/usr/bin/env python3
"""Writes the floppy-controller fuzz seeds into corpus/floppy_controller_fuzz. Each is a board byte
(0 Microdisc, 1 Jasmin, 2 Telestrat; bits 4 to 7 enable drives A to D), a walk of register
operations (restore, seek, read sector, read address, read track, write sector, the delayed
interrupt, write track, a snapshot round trip, resume), then an image of the tracks that
make_disk_seeds.py lays out. Run it again after changing it; the seeds are kept in the repository."""
import os

from make_disk_seeds import image, track

# (operation, value) pairs as floppy_controller_fuzz.cpp reads them.
WALK = [
    (0x00, 0x08), (0x07, 0), (0x03, 1), (0x00, 0x18), (0x02, 3), (0x00, 0x80), (0x0B, 7), (0x04, 0),
    (0x00, 0xC0), (0x0B, 0), (0x00, 0xE0), (0x0B, 199), (0x02, 2), (0x00, 0xA0), (0x0C, 7),
    (0x04, 0), (0x09, 0), (0x00, 0xF0), (0x0C, 199), (0x0D, 5), (0x0A, 0),
]


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "floppy_controller_fuzz")
    os.makedirs(out, exist_ok=True)
    walk = bytes([len(WALK)]) + b"".join(bytes(op) for op in WALK)
    seeds = {
        "microdisc_walk": bytes([0x10]) + walk + image(2, [track(0, 0, 17), track(1, 0, 17)], track_count=2),
        "jasmin_walk": bytes([0x11]) + walk + image(2, [track(0, 0, 17), track(0, 1, 17)]),
        "telestrat_walk": bytes([0x02]) + walk + image(1, [track(0, 0, 9, size_code=2, bad_crc_sector=3)]),
        "format_new_image": bytes([0x30]) + walk + image(1, [], track_count=0)[:20],
    }
    for name, data in seeds.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
