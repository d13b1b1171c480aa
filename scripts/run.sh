#!/usr/bin/env bash
# Sets up, builds and starts the emulator on its built-in default.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh build
build/lopfile/lopfile --version
