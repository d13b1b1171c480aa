#!/usr/bin/env bash
# Runs one third-party conformance image through run6502 and checks its final line.
# usage: conformance.sh RUN6502 DEFAULT_DIR FILE EXPECTED_LINE_REGEX [run6502 options...]
# The suites' folder is $ORIC_CPU_TESTS, else DEFAULT_DIR. A missing image skips the test
# (exit 77) unless ORIC_MEDIA_REQUIRED=1, when it fails.
set -u
run6502=$1
default_dir=$2
file=$3
expected=$4
shift 4
dir=${ORIC_CPU_TESTS:-$default_dir}
image=$dir/$file
if [ ! -f "$image" ]; then
    if [ "${ORIC_MEDIA_REQUIRED:-0}" = 1 ]; then
        echo "missing $image (ORIC_MEDIA_REQUIRED=1)"
        exit 1
    fi
    echo "skipped: $image not found (set ORIC_CPU_TESTS to the suites' folder)"
    exit 77
fi
line=$("$run6502" "$image" "$@")
status=$?
echo "$line"
if [ "$status" -ne 0 ]; then
    echo "run6502 did not stop at the success address (exit status $status)"
    exit 1
fi
if ! echo "$line" | grep -Eqx "$expected"; then
    echo "expected a line matching: $expected"
    exit 1
fi
