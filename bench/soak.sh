#!/usr/bin/env bash
# The soak: quorvane runs real software for an emulated day in warp, four machines at once, under
# the sanitizers, while the memory of each is sampled. See bench/README.md ("Soak").
#
#   bench/soak.sh [--build DIR] [--frames N] [--out DIR] [--every SECONDS]
#
#   --build DIR    the build tree whose quorvane runs (default build-asan: scripts/build.sh build-asan
#                  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_SANITIZE=ON)
#   --frames N     emulated frames of 20 ms each run lasts (default 4320000: a day)
#   --out DIR      where the runs' folders, outputs and memory samples go (default a new folder
#                  under /tmp); kept afterwards
#   --every S      seconds between two memory samples (default 5)
#
# The four runs: a disk game in its attract mode (1337_game.dsk on the Microdisc), a tape demo
# drawing its lines over and over (linebench.tap), BASIC printing in a loop with the printer
# switched on (into DIR/basic_printing/printed.txt), and the serial port (the 6551) sending and
# reading back through a pseudo-terminal whose far end echoes (socat, which scripts/setup.sh
# installs; the run is left out without it, and the summary says so). The serial program shows
# on its bottom row how many bytes it sent and read back, and the last one read. The media come
# from ORIC_MEDIA (default ../shared/media).
#
# Each run ends at its last frame with a screenshot (DIR/NAME/Screen1.png) and a snapshot
# (DIR/NAME/Dump). It must end with status 0 and nothing from the sanitizers, and its resident
# memory must stay flat: at the end no more than SOAK_GROWTH_KIB (default 1024) above what it held
# a tenth of the way in. The printing run must have printed and the serial run must have read
# back what it sent. The samples are in DIR/memory.csv (seconds, then each run's VmRSS in KiB);
# the summary is printed and written to DIR/summary.txt. Exit status 0 when every run passes.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-asan
frames=4320000
out=""
every=5
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --frames) frames=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    --every) every=$2; shift 2 ;;
    *) echo "bench/soak.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
media=$(realpath "${ORIC_MEDIA:-$PWD/../shared/media}")
quorvane=$(realpath "$build/emulator/quorvane")
growth=${SOAK_GROWTH_KIB:-1024}
[ -x "$quorvane" ] || { echo "bench/soak.sh: no $quorvane (build $build first)" >&2; exit 2; }
[ -d "$media/roms" ] || { echo "bench/soak.sh: no media in $media (set ORIC_MEDIA)" >&2; exit 2; }
out=${out:-$(mktemp -d /tmp/quorvane-soak.XXXXXX)}
mkdir -p "$out"
out=$(realpath "$out")

export SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan-suppressions.txt}
unset DISPLAY ORIC

roms="AtmosRom=$media/roms/basic11b.rom
MicrodiscEprom=$media/roms/microdis.rom"
# F1, Down to the menu's last row (the printer), Return switches it on, F1 closes the menu.
printer_on="100 tap F1"
for i in $(seq 0 15); do printer_on+=$'\n'"$((110 + 6 * i)) tap DOWN"; done
printer_on+=$'\n'"220 tap RETURN"$'\n'"235 tap F1"

names=()
pids=()
start_run() { # name, settings, events, arguments...
  local name=$1 settings=$2 events=$3
  shift 3
  mkdir -p "$out/$name"
  printf '%s\n' "$settings" > "$out/$name/quorvane.ini"
  # The last frames drawn whole (a warp run draws less), for the screenshot.
  printf '%s\n%s pictures whole\n%s screenshot png\n%s dump\n' "$events" "$((frames - 3))" "$((frames - 1))" \
    "$frames" > "$out/$name/e"
  (cd "$out/$name" && exec "$quorvane" --headless --warp --events e "$@" > output.txt 2>&1) &
  names+=("$name")
  pids+=($!)
}

start_run disk_game "$roms" "" -d "$media/disks/1337_game.dsk"
start_run tape_demo "$roms" "150 type CLOAD\"\"\\n" --tape "$media/tapes/linebench.tap"
start_run basic_printing "$roms
Printer=yes
PrinterOutput=printed.txt" "$printer_on
300 type 10 LPRINT \"LINE \";I:I=I+1:GOTO 10\\n
600 type RUN\\n"
echo_pid=""
if command -v socat >/dev/null; then
  socat PTY,link="$out/tty",raw,echo=0 EXEC:cat > "$out/socat.txt" 2>&1 &
  echo_pid=$!
  for _ in $(seq 50); do [ -e "$out/tty" ] && break; sleep 0.1; done
  # 19200 bit/s, 8 data bits, one stop bit; DTR and RTS on; then send a byte whenever the
  # transmitter is empty, read whatever has come back, and show the counts on the bottom row.
  start_run serial_echo "$roms
AsynchronousController=yes
SerialPort=$(readlink -f "$out/tty")" "150 type 10 POKE #31F,#1F:POKE #31E,#0B\\n
450 type 20 IF PEEK(#31D) AND 16 THEN POKE #31C,65:S=S+1\\n
850 type 30 IF PEEK(#31D) AND 8 THEN X=PEEK(#31C):R=R+1:GOSUB 50\\n
1250 type 40 GOTO 20\\n
1350 type 50 PLOT 2,26,STR\$(S)+\" SENT\"+STR\$(R)+\" BACK\"+STR\$(X):RETURN\\n
1800 type RUN\\n"
else
  echo "bench/soak.sh: socat not found (scripts/setup.sh installs it), the serial run is left out" |
    tee "$out/summary.txt"
fi

# Memory: a line of VmRSS values every few seconds while any run is alive.
began=$(date +%s)
{
  printf 'seconds'
  printf ',%s' "${names[@]}"
  printf '\n'
} > "$out/memory.csv"
while :; do
  alive=0
  line=$(( $(date +%s) - began ))
  for pid in "${pids[@]}"; do
    rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status" 2>/dev/null || true)
    [ -n "$rss" ] && alive=1
    line+=",${rss:-}"
  done
  [ "$alive" = 1 ] || break
  echo "$line" >> "$out/memory.csv"
  sleep "$every"
done

codes=()
for pid in "${pids[@]}"; do
  code=0
  wait "$pid" || code=$?
  codes+=("$code")
done
{
  echo "soak of $frames frames ($(awk -v f="$frames" 'BEGIN {printf "%.1f", f / 50 / 3600}') emulated hours)" \
       "with $quorvane, $(( $(date +%s) - began )) s"
  for i in "${!names[@]}"; do
    name=${names[$i]}
    code=${codes[$i]}
    column=$((i + 2))
    # The memory at the first sample, a tenth of the way in, half way and at the last sample.
    samples=$(tail -n +2 "$out/memory.csv" | cut -d, -f"$column" | grep -v '^$' || true)
    count=$(printf '%s\n' "$samples" | grep -c . || true)
    first=$(printf '%s\n' "$samples" | head -n 1)
    early=$(printf '%s\n' "$samples" | sed -n "$(( count / 10 + 1 ))p")
    middle=$(printf '%s\n' "$samples" | sed -n "$(( count / 2 + 1 ))p")
    last=$(printf '%s\n' "$samples" | tail -n 1)
    reported=$(grep -c -E 'ERROR: (Address|Leak)Sanitizer|runtime error:' "$out/$name/output.txt" || true)
    # The snapshot is written at the last frame.
    wall=?
    [ -f "$out/$name/Dump" ] && wall=$(( $(stat -c %Y "$out/$name/Dump") - began ))
    verdict=pass
    if [ "$code" != 0 ] || [ "$reported" != 0 ] || [ ! -f "$out/$name/Dump" ]; then verdict=fail; fi
    if [ -n "$early" ] && [ -n "$last" ] && [ $((last - early)) -gt "$growth" ]; then verdict=fail; fi
    did=""
    case $name in
      basic_printing)
        printed=$(stat -c %s "$out/$name/printed.txt" 2>/dev/null || echo 0)
        did=", printed $printed bytes, the last line \"$(tail -n 1 "$out/$name/printed.txt" 2>/dev/null | tr -d '\r')\""
        [ "$printed" -gt 0 ] || verdict=fail ;;
      serial_echo)
        # The bottom row of the text screen (0xBB80 + 27 x 40) in the snapshot: PLOT 2,26 writes
        # there, beside the row's paper and ink.
        row=$(tail -c +49081 "$out/$name/Dump" 2>/dev/null | head -c 40 | tr -c '0-9A-Z ' ' ' | tr -s ' ' |
              sed 's/^ //; s/ $//')
        did=", its bottom row \"$row\""
        echo "$row" | grep -q -E '^[0-9]+ SENT [1-9][0-9]* BACK 65$' || verdict=fail ;;
    esac
    echo "$name: exit $code, sanitizer reports $reported, wall ${wall} s$did, VmRSS ${first:-?} KiB at the start," \
         "${early:-?} at a tenth, ${middle:-?} half way, ${last:-?} at the end ($count samples): $verdict"
  done
} | tee -a "$out/summary.txt"
[ -n "$echo_pid" ] && kill "$echo_pid" 2>/dev/null || true
echo "runs, outputs and samples in $out"
! grep -q ': fail$' "$out/summary.txt"
