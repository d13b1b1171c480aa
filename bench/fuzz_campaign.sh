#!/usr/bin/env bash
# The fuzzing campaign: every libFuzzer target of the fuzz build for a while, under ASan and
# UBSan, several at once (one a core), each on a copy of its seeds that it grows. See FUZZING.md.
#
#   bench/fuzz_campaign.sh [--build DIR] [--seconds N] [--jobs N] [--timeout N] [--only T,...] [--out DIR]
#
#   --build DIR    the fuzz build (default build-fuzz: CC=clang CXX=clang++ cmake -S . -B build-fuzz
#                  -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_FUZZ=ON -DQV_SANITIZE=ON, then
#                  cmake --build build-fuzz --target fuzz_all)
#   --seconds N    how long each target runs (default 3600)
#   --jobs N       targets run at once (default: the cores)
#   --timeout N    an input that runs longer than N seconds is a hang, kept as timeout-* (default
#                  120; libFuzzer's own 1200 would let a hang pass for a slow input)
#   --only T,...   only these targets (by name, comma-separated): a target run again after a fix
#   --out DIR      corpora, crashes and logs (default a new folder under /tmp); kept
#
# Prints one line a target (executions, coverage, features, corpus, crashes) and writes them as
# the table of FUZZING.md to DIR/results.md. A crash leaves its input as DIR/TARGET/crash-*.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-fuzz
seconds=3600
jobs=$(nproc)
timeout=120
only=""
out=""
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --timeout) timeout=$2; shift 2 ;;
    --only) only=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    *) echo "bench/fuzz_campaign.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
out=${out:-$(mktemp -d /tmp/quorvane-fuzz.XXXXXX)}
mkdir -p "$out"
out=$(realpath "$out")
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=offscreen

mapfile -t targets < <(find "$(realpath "$build")" -type f -name '*_fuzz' -perm -u+x | sort)
if [ -n "$only" ]; then
  mapfile -t targets < <(printf '%s\n' "${targets[@]}" | grep -E "/(${only//,/|})\$")
fi
[ ${#targets[@]} -gt 0 ] || { echo "bench/fuzz_campaign.sh: no fuzz targets in $build" >&2; exit 2; }

run_target() { # path
  local path=$1 name
  name=$(basename "$path")
  mkdir -p "$out/$name/corpus"
  # The seeds of the repository, and the ones the ctest runs grew, start the corpus.
  for seeds in "$PWD/emulator/fuzz/corpus/$name" "$PWD/editor/fuzz/corpus/${name%_fuzz}" \
               "$(dirname "$path")/corpus/$name" "$(dirname "$path")/${name}_corpus"; do
    [ -d "$seeds" ] && cp -r "$seeds/." "$out/$name/corpus/" 2>/dev/null || true
  done
  (cd "$out/$name" && "$path" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout="$timeout" -print_final_stats=1 \
      -artifact_prefix="$out/$name/" "$out/$name/corpus" > log.txt 2>&1) || true
}
export -f run_target
export out seconds timeout

printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_target "$1"' _ {}

{
  echo "| target | executions | coverage (edges) | features | corpus | crashes |"
  echo "|---|---|---|---|---|---|"
  for path in "${targets[@]}"; do
    name=$(basename "$path")
    log="$out/$name/log.txt"
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" 2>/dev/null | tail -n 1)
    last=$(grep -E '^#[0-9]+' "$log" 2>/dev/null | tail -n 1 || true)
    cov=$(echo "$last" | sed -n 's/.*cov: \([0-9]*\).*/\1/p')
    ft=$(echo "$last" | sed -n 's/.*ft: \([0-9]*\).*/\1/p')
    corp=$(echo "$last" | sed -n 's/.*corp: \([0-9]*\/[0-9a-zA-Z]*\).*/\1/p')
    crashes=$(find "$out/$name" -maxdepth 1 \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | wc -l)
    echo "| $name | ${runs:-?} | ${cov:-?} | ${ft:-?} | ${corp:-?} | $crashes |"
  done
} | tee "$out/results.md"
echo "corpora, logs and crashes in $out"
