#!/usr/bin/env bash
# The rewind history's cost with a HIRES game playing: swiv.tap from ../shared/media, started from
# its menu and steered with the keypad (fire held, left and right by turns) for a minute and more.
#   memory: the largest resident size of a --headless --warp run of 4500 frames (90 s, the last
#           60 s of it in the history) with Rewind=60, less the same run with Rewind=off;
#   processor: the processor time of the paced window run of 3500 frames (70 s) with and without
#           the history (needs DISPLAY; run it under Xvfb on a machine of its own).
# bench/rewind_bench.sh [path/to/quorvane] [media folder]
set -euo pipefail
quorvane=$(realpath "${1:-build/emulator/quorvane}")
media=$(realpath "${2:-../shared/media}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
cp "$media/tapes/swiv.tap" .
{
  echo "560 tap SPACE"
  echo "620 tap RETURN"
  echo "700 key KP0 down"
  for ((f = 720; f < 4500; f += 100)); do
    echo "$f key KP4 down"; echo "$((f + 40)) key KP4 up"
    echo "$((f + 50)) key KP6 down"; echo "$((f + 90)) key KP6 up"
  done
} > play
{ cat play; echo "4500 quit"; } > long
{ cat play; echo "3500 quit"; } > paced

run() { # rewind setting, extra options...
  local rewind=$1; shift
  printf 'AtmosRom=%s/roms/basic11b.rom\nRewind=%s\n' "$media" "$rewind" > quorvane.ini
  /usr/bin/time -f "%M %U %S %e" -o t "$quorvane" swiv.tap "$@" > /dev/null 2>&1
  cat t
}

read -r kb_on _ <<< "$(run 60 --headless --warp --events long)"
read -r kb_off _ <<< "$(run off --headless --warp --events long)"
echo "memory: Rewind=60 $kb_on KiB, Rewind=off $kb_off KiB, history $(((kb_on - kb_off) / 1024)) MiB"
if [ -n "${DISPLAY:-}" ]; then
  for rewind in off 60; do
    read -r _ user sys wall <<< "$(run $rewind --events paced)"
    echo "paced window, Rewind=$rewind: user ${user} s, system ${sys} s, wall ${wall} s," \
      "$(echo "scale=1; 100 * ($user + $sys) / $wall" | bc) % of a core"
  done
fi
