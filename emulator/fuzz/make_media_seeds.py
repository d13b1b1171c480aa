#!/usr/bin/env python3
"""Writes the seeds of the tape and disk format fuzzers into corpus/: a short .tap and its level
recording, the same tape as a WAV and as CSW (both versions), old ORICDISK images, Sedoric and
FT-DOS disks of one file each, and HFE images (made by the oricmedia given as the first argument,
e.g. build/emulator/tools/oricmedia). Run it again after changing it; the seeds are kept in the
repository."""
import os
import struct
import subprocess
import sys
import wave
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def put(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)
    return os.path.join(folder, name)


# ---- tapes --------------------------------------------------------------------------------------

def tap_program(name, start, data, kind=0x80):
    end = start + len(data) - 1
    header = bytes([0, 0, kind, 0x80, end >> 8, end & 0xFF, start >> 8, start & 0xFF, 0])
    return b"\x16\x16\x16\x24" + header + name + b"\x00" + data


def csave_halves(tap_programs):
    """The half-periods (in units of 208 cycles) the Atmos ROM's CSAVE writes, fast encoding."""
    halves = []
    for header_and_name, data in tap_programs:
        halves += [1] * 4
        def byte(v):
            halves.append(1)
            bits = [0] + [(v >> k) & 1 for k in range(8)]
            bits.append((sum(bits) & 1) ^ 1)
            for b in bits + [1, 1, 1]:
                halves.extend([1, 1] if b else [1, 2])
        for _ in range(259):
            byte(0x16)
        for v in header_and_name:
            byte(v)
        halves += [1] * 6
        for v in data:
            byte(v)
        halves += [1]
    return halves


def levels(halves):
    bits, level = [], 1
    for h in halves:
        bits += [level] * h
        level ^= 1
    bits += [1] * (-len(bits) % 8 or 8)
    return bytes(int("".join(map(str, bits[i:i + 8])), 2) for i in range(0, len(bits), 8))


def wav(halves, rate=8000):
    samples, level, t = bytearray(), 1, 0.0
    for h in halves:
        t += h * 208e-6
        while len(samples) < t * rate:
            samples.append(0xC0 if level else 0x40)
        level ^= 1
    path = os.path.join(HERE, "corpus", "tape_audio_fuzz", "fast_8000_u8.wav")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(1)
        w.setframerate(rate)
        w.writeframes(bytes(samples))


def csw(halves, version, rate=44100):
    lengths, total, previous = bytearray(), 0, 0
    for h in halves:
        total += h * 208
        samples = round(total * rate / 1e6)
        n = max(1, samples - previous)
        previous += n
        lengths += bytes([n]) if n < 256 else b"\x00" + struct.pack("<I", n)
    head = b"Compressed Square Wave\x1a"
    if version == 1:
        return head + bytes([1, 1]) + struct.pack("<H", rate) + bytes([1, 1, 0, 0, 0]) + bytes(lengths)
    return (head + bytes([2, 0]) + struct.pack("<II", rate, len(halves)) + bytes([2, 1, 0]) +
            b"seed".ljust(16, b"\x00") + zlib.compress(bytes(lengths)))


# ---- disks --------------------------------------------------------------------------------------

def crc16(data):
    crc = 0xFFFF
    for byte in data:
        crc ^= byte << 8
        for _ in range(8):
            crc = ((crc << 1) ^ 0x1021) if crc & 0x8000 else crc << 1
            crc &= 0xFFFF
    return crc


def track(number, side, sectors):
    """A track as Sedoric formats it; sectors maps a number to its 256 bytes."""
    t = bytearray(b"\x4e" * 40 + b"\x00" * 12 + b"\xc2\xc2\xc2\xfc" + b"\x4e" * 40)
    for s in range(1, 18):
        ident = bytes([0xA1, 0xA1, 0xA1, 0xFE, number, side, s, 1])
        t += b"\x00" * 12 + ident + struct.pack(">H", crc16(ident)) + b"\x4e" * 22
        payload = bytes([0xA1, 0xA1, 0xA1, 0xFB]) + sectors.get(s, bytes(256))
        t += b"\x00" * 12 + payload + struct.pack(">H", crc16(payload)) + b"\x4e" * 40
    return bytes(t + b"\x4e" * (6400 - len(t)))


def image(tracks):
    header = b"MFM_DISK" + struct.pack("<III", 1, len(tracks), 1)
    return header + b"\x00" * (256 - len(header)) + b"".join(tracks)


def sector(*parts):
    return b"".join(parts).ljust(256, b"\x00")


def sedoric_disk():
    name = sector(b"\xd0" * 4 + b"\x00\x64\x00\x0a\x00", b"SEED DISK".ljust(21))
    bitmap = sector(b"\xff\x00", struct.pack("<HH", 300, 1), bytes([21, 17, 1, 21]))
    directory = sector(b"\x00\x00\x20", b"\x00" * 13, b"HELLO    COM", bytes([20, 5, 2, 0x40]))
    descriptor = sector(b"\x00\x00\xff\x41", struct.pack("<HHHH", 0x0500, 0x0510, 0x0500, 1), bytes([20, 6]))
    data = sector(bytes(range(17)))
    tracks = [track(t, 0, {}) for t in range(20)]
    tracks.append(track(20, 0, {1: name, 2: bitmap, 4: directory, 5: descriptor, 6: data}))
    return image(tracks)


def ftdos_disk():
    first = sector(b"\x00\x00\xff\x00", bytes([20, 5]) + b"UHELLO   .BASS" + struct.pack("<H", 2))
    descriptor = sector(b"\xff\x00", struct.pack("<HH", 0x0500, 100), bytes([20, 6, 0xFF, 0xFF]))
    data = sector(b"FT-DOS DATA")
    tracks = [track(t, 0, {}) for t in range(20)]
    tracks.append(track(20, 0, {1: sector(b"\xff" * 3), 2: first, 5: descriptor, 6: data}))
    return image(tracks)


def oricdisk(sides, tracks, sectors):
    header = b"ORICDISK" + struct.pack("<III", sides, tracks, sectors)
    body = bytes((i * 13) & 0xFF for i in range(sides * tracks * sectors * 256))
    return header + b"\x00" * (256 - len(header)) + body


def main():
    tape = tap_program(b"SEED", 0x0600, bytes(range(0, 256, 5)))
    tape2 = tape + tap_program(b"TWO", 0x9000, b"\x16\x16\x16\x24data", 0x00)
    put("tape_formats_fuzz", "two_programs.tap", tape2)
    halves = csave_halves([(tape[3:tape.index(b"\x00", 13) + 1], tape[tape.index(b"\x00", 13) + 1:])])
    put("tape_formats_fuzz", "fast.levels", levels(halves))
    wav(halves)
    put("csw_fuzz", "v1_rle", csw(halves, 1))
    put("csw_fuzz", "v2_zrle", csw(halves, 2))
    put("oric_disk_fuzz", "one_track", oricdisk(1, 1, 17))
    # The drives open these formats too, and write back into them.
    put("disk_image_fuzz", "oricdisk_two_tracks", oricdisk(1, 2, 17))
    old = put("oric_disk_fuzz", "two_sides_19", oricdisk(2, 1, 19))
    put("disk_files_fuzz", "sedoric", sedoric_disk())
    put("disk_files_fuzz", "ftdos", ftdos_disk())
    if len(sys.argv) > 1:
        for name in ("v1", "v3"):
            target = os.path.join(HERE, "corpus", "hfe_image_fuzz", name + ".hfe")
            os.makedirs(os.path.dirname(target), exist_ok=True)
            subprocess.run([sys.argv[1], "convert", old, target], check=True)
        subprocess.run([sys.argv[1], "convert", os.path.join(HERE, "corpus", "disk_image_fuzz", "oricdisk_two_tracks"),
                        os.path.join(HERE, "corpus", "disk_image_fuzz", "hfe_two_tracks.hfe")], check=True)
        # The tool writes version 1; version 3's signature on the same tracks reads the same.
        with open(os.path.join(HERE, "corpus", "hfe_image_fuzz", "v3.hfe"), "r+b") as f:
            f.write(b"HXCHFEV3")


if __name__ == "__main__":
    main()
