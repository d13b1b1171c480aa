#!/usr/bin/env bash
# Loading encounter_adventure_basic.tap: fast mode (traps) against the cassette signal.
# bench/tape_load_bench.sh [path/to/quorvane] [media folder] [rounds]
set -euo pipefail
qv=$(realpath "${1:-build/emulator/quorvane}")
media=$(realpath "${2:-../shared/media}")
rounds=${3:-5}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
echo "AtmosRom=$media/roms/basic11b.rom" > quorvane.ini
cp "$media/tapes/encounter_adventure_basic.tap" ENCOUNTER
chmod u+w ENCOUNTER
typed=$((150 + 6 * 16)) # the frame the Return of CLOAD"ENCOUNTER" goes down

# The text screen of the Dump, one row a line.
screen() { python3 -c "
import sys
d = open('Dump', 'rb').read()
for r in range(28):
    print(''.join(chr(b & 0x7F) if 32 <= (b & 0x7F) < 127 else ' ' for b in d[0xBB80 + 40 * r:0xBB80 + 40 * r + 40]))"; }

# Whether the Dump holds the program of the tape in RAM, from 0x0501.
loaded() { python3 -c "
import sys
d = open('Dump', 'rb').read()
t = open('$media/tapes/encounter_adventure_basic.tap', 'rb').read()[23:]
sys.exit(0 if d[0x501:0x501 + len(t)] == t else 1)"; }

# The first frame at which the script (given the frame of its final dump) leaves a Dump that
# passes the check; between lo and hi.
first_frame() {
    local script=$1 check=$2 lo=$3 hi=$4 options=${5:-}
    while ((lo < hi)); do
        local mid=$(((lo + hi) / 2))
        rm -f Dump
        printf "$script${mid} dump\n" > e
        # shellcheck disable=SC2086
        "$qv" --headless --warp --events e $options > /dev/null
        if eval "$check"; then hi=$mid; else lo=$((mid + 1)); fi
    done
    echo "$lo"
}

load='150 type CLOAD"ENCOUNTER"\\n\n'
in_ram=$(first_frame "$load" loaded "$typed" 2000)
fast=$(first_frame "$load" "screen | grep -q '[*]Encounter[*]'" "$typed" 2000)
best=999999
for _ in $(seq "$rounds"); do
    printf "${load}${fast} quit\n" > e
    start=$(date +%s%N)
    "$qv" --headless --warp --events e > /dev/null
    ms=$((($(date +%s%N) - start) / 1000000))
    ((ms < best)) && best=$ms
done
echo "fast mode: in RAM at frame $in_ram ($((in_ram - typed)) after the Return), its first text at frame $fast ($((fast - typed)) after), best wall time to it $best ms"

# The same program as a cassette signal: loaded without its auto-run, recorded by the ROM's
# CSAVE in signal mode, then loaded back from the recording by the ROM's CLOAD.
python3 -c "
d = bytearray(open('ENCOUNTER', 'rb').read()); d[7] = 0
open('ENCOUNTER', 'wb').write(d)"
printf "${load}400 tape signal\n401 tape record\n410 type CSAVE\"ENCOUNTER\"\\\\n\n30000 tape record\n30001 quit\n" > e
"$qv" --headless --warp --events e > /dev/null
mv ________ signal.tape
bytes=$(stat -c %s signal.tape)
echo "signal: $bytes bytes, $((bytes * 8 * 208 / 1000)) ms of cassette at 208 cycles a level"
rm ENCOUNTER
slow=$(first_frame "100 tape signal\n$load" loaded "$typed" 30000 "--tape signal.tape")
best=999999
for _ in $(seq "$rounds"); do
    printf "100 tape signal\n${load}${slow} quit\n" > e
    start=$(date +%s%N)
    "$qv" --headless --warp --events e --tape signal.tape > /dev/null
    ms=$((($(date +%s%N) - start) / 1000000))
    ((ms < best)) && best=$ms
done
echo "signal mode: in RAM at frame $slow ($((slow - typed)) after the Return, $(((slow - typed) * 20)) ms emulated), best wall time $best ms"
