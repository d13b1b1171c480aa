#!/usr/bin/env python3
"""Disk figures of quorvane with the real Sedoric system disk on an Atmos with Microdisc.

    bench/disk_bench.py [path/to/quorvane] [rounds]

1. The first frame at which Sedoric's "Ready" prompt shows, under --headless --warp, and the
   best wall time of a run from start to that frame (process start included), over rounds.
2. The emulated time of saving and of loading a 40 KiB file: SAVE"BIG",A#1000,E#AFFF (40960
   bytes) is typed, then LOAD"BIG" in a new run; each time is the frames from the Return press
   to the first frame whose screen shows "Ready" after the command (one frame is 20 ms, so the
   figures are good to one frame); an error message on the screen stops the run.

It needs ORIC_MEDIA (default ../shared/media) with roms/ and disks/sedoric40_system.dsk, works
in a fresh folder under /tmp and removes it at the end."""
import os
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
QUORVANE = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build/emulator/quorvane")
ROUNDS = int(sys.argv[2]) if len(sys.argv) > 2 else 7
MEDIA = os.environ.get("ORIC_MEDIA") or os.path.join(ROOT, "../shared/media")


def screen(dump):
    rows = []
    for r in range(28):
        row = dump[0xBB80 + 40 * r:0xBB80 + 40 * r + 40]
        rows.append("".join(chr(b & 0x7F) if 32 <= (b & 0x7F) < 127 else " " for b in row).rstrip())
    return rows


def run(folder, events, disk=None):
    """Runs quorvane on d.dsk (first a fresh copy of disk, when given); the text screen of its Dump."""
    if disk:
        shutil.copyfile(disk, os.path.join(folder, "d.dsk"))
    with open(os.path.join(folder, "e"), "w") as f:
        f.write(events)
    dump = os.path.join(folder, "Dump")
    if os.path.exists(dump):
        os.remove(dump)
    subprocess.run([QUORVANE, "-d", "d.dsk", "--headless", "--warp", "--events", "e"], cwd=folder,
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if not os.path.exists(dump):
        return []
    with open(dump, "rb") as f:
        return screen(f.read())


def first_frame(folder, prefix, low, high, done, disk=None):
    """The smallest frame in [low, high] whose dump satisfies done (which stays true after)."""
    while low < high:
        mid = (low + high) // 2
        if done(run(folder, prefix + "%d dump\n" % mid, disk)):
            high = mid
        else:
            low = mid + 1
    return low


def main():
    folder = tempfile.mkdtemp(prefix="qvdisk.")
    try:
        with open(os.path.join(folder, "quorvane.ini"), "w") as f:
            f.write("AtmosRom=%s/roms/basic11b.rom\nMicrodiscEprom=%s/roms/microdis.rom\nDriveA=yes\n"
                    % (MEDIA, MEDIA))
        system = os.path.join(folder, "system.dsk")
        shutil.copyfile(os.path.join(MEDIA, "disks/sedoric40_system.dsk"), system)
        os.chmod(system, 0o644)
        shutil.copyfile(system, os.path.join(folder, "d.dsk"))

        prompt = first_frame(folder, "", 1, 500, lambda rows: any(r.strip() == "Ready" for r in rows))
        best = None
        for _ in range(ROUNDS):
            start = time.perf_counter()
            run(folder, "%d quit\n" % prompt)
            elapsed = time.perf_counter() - start
            best = elapsed if best is None else min(best, elapsed)
        print("Sedoric prompt: frame %d (%.2f s of the machine), best wall time %.1f ms over %d runs"
              % (prompt, prompt * 0.02, best * 1000, ROUNDS))

        def ready_after(command):
            def done(rows):
                at = next((i for i, r in enumerate(rows) if command in r), None)
                return at is not None and any(r.strip() == "Ready" for r in rows[at + 1:])
            return done

        def no_error(rows):
            return not any("ERROR" in r for r in rows)

        save = 'SAVE"BIG",A#1000,E#AFFF'
        frame = first_frame(folder, "100 type %s\n300 tap RETURN\n" % save, 300, 3000, ready_after(save), system)
        rows = run(folder, "100 type %s\n300 tap RETURN\n%d dump\n" % (save, frame), system)
        assert no_error(rows), rows
        print("SAVE of 40960 bytes: Ready %d frames after Return: %.2f s of the machine"
              % (frame - 300, (frame - 300) * 0.02))

        load = 'LOAD"BIG"'
        frame = first_frame(folder, "100 type %s\n300 tap RETURN\n" % load, 300, 3000, ready_after(load))
        rows = run(folder, "100 type %s\n300 tap RETURN\n%d dump\n" % (load, frame))
        assert no_error(rows), rows
        seconds = (frame - 300) * 0.02
        print("LOAD of 40960 bytes: Ready %d frames after Return: %.2f s of the machine, %.0f KiB/s"
              % (frame - 300, seconds, 40 / seconds))
    finally:
        shutil.rmtree(folder)


main()
