#!/usr/bin/env bash
# Times lopfile against `tail -c +21` stripping the first 20 bytes of the same 512 MiB file.
# Usage: bench/lopfile_vs_tail.sh [path/to/lopfile] [rounds]
# Prints the best wall time of each over the rounds (alternating, after one warm-up round that also
# checks both outputs are identical) and the ratio lopfile / tail. Goal: ratio at most 1.05.
set -euo pipefail
cd "$(dirname "$0")/.."
lopfile=$(realpath "${1:-build/lopfile/lopfile}")
rounds=${2:-7}
[ -x "$lopfile" ] || { echo "no lopfile binary at $lopfile (build it first)" >&2; exit 1; }

work=$(mktemp -d /tmp/lopfile_bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
head -c 512M /dev/urandom >"$work/src"

run_lopfile() { "$lopfile" "$work/src" 20 "$work/out_lopfile" >/dev/null; }
run_tail() { tail -c +21 "$work/src" >"$work/out_tail"; }

# Wall time in microseconds of one run, the previous output removed first.
time_us() {
    rm -f "$work/out_lopfile" "$work/out_tail"
    local start=$EPOCHREALTIME
    "$1"
    local end=$EPOCHREALTIME
    echo $(((${end/./} - ${start/./})))
}

run_lopfile
run_tail
cmp "$work/out_lopfile" "$work/out_tail" || { echo "outputs differ" >&2; exit 1; }

best_lopfile=
best_tail=
for _ in $(seq "$rounds"); do
    t=$(time_us run_lopfile)
    if [ -z "$best_lopfile" ] || [ "$t" -lt "$best_lopfile" ]; then best_lopfile=$t; fi
    t=$(time_us run_tail)
    if [ -z "$best_tail" ] || [ "$t" -lt "$best_tail" ]; then best_tail=$t; fi
done

awk -v l="$best_lopfile" -v t="$best_tail" -v r="$rounds" 'BEGIN {
    printf "512 MiB, offset 20, best of %d rounds\n", r
    printf "lopfile      %8.1f ms\n", l / 1000
    printf "tail -c +21  %8.1f ms\n", t / 1000
    printf "ratio lopfile/tail %.3f (goal <= 1.05)\n", l / t
}'
