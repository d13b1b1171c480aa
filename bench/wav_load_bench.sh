#!/usr/bin/env bash
# Loading encounter_adventure_basic.tap from a WAV of its cassette, in one command with --warp:
# in signal mode through the ROM's own loader, and at once with --tape-fast.
# bench/wav_load_bench.sh [build folder] [media folder] [rounds]
set -euo pipefail
build=$(realpath "${1:-build}")
media=$(realpath "${2:-../shared/media}")
rounds=${3:-5}
qv=$build/emulator/quorvane
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
echo "AtmosRom=$media/roms/basic11b.rom" > quorvane.ini
"$build/emulator/tools/oricmedia" convert "$media/tapes/encounter_adventure_basic.tap" encounter.wav
echo "WAV: $(stat -c %s encounter.wav) bytes, 16-bit mono 44100 Hz"

# Whether the Dump holds the program of the tape in RAM, from 0x0501.
loaded() { python3 -c "
import sys
d = open('Dump', 'rb').read()
t = open('$media/tapes/encounter_adventure_basic.tap', 'rb').read()[23:]
sys.exit(0 if d[0x501:0x501 + len(t)] == t else 1)"; }

# The first frame whose Dump holds the program, between lo and hi.
first_frame() {
    local lo=$1 hi=$2 options=$3
    while ((lo < hi)); do
        local mid=$(((lo + hi) / 2))
        rm -f Dump
        printf "${mid} dump\n" > e
        # shellcheck disable=SC2086
        "$qv" --headless --warp --events e $options encounter.wav > /dev/null
        if loaded; then hi=$mid; else lo=$((mid + 1)); fi
    done
    echo "$lo"
}

for options in "" "--tape-fast"; do
    frame=$(first_frame 100 20000 "$options")
    best=999999
    for _ in $(seq "$rounds"); do
        printf "${frame} quit\n" > e
        start=$(date +%s%N)
        # shellcheck disable=SC2086
        "$qv" --headless --warp --events e $options encounter.wav > /dev/null
        ms=$((($(date +%s%N) - start) / 1000000))
        ((ms < best)) && best=$ms
    done
    echo "${options:-signal mode}: in RAM at frame $frame ($((frame * 20 / 1000)) s emulated), best wall time $best ms (WAV read and decoded included)"
done
