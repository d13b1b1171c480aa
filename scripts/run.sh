#!/usr/bin/env bash
# Sets up, builds and starts the emulator in its ready folder, on the built-in firmware.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh build
cd build/quorvane-default
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec ../emulator/quorvane "$@"
fi
# No display to open a window on: run the same machine headless for five seconds and keep a
# screenshot of it.
echo "No display found (DISPLAY is not set): running headless for 5 seconds instead."
printf '250 screenshot\n251 quit\n' > headless-demo.events
../emulator/quorvane --headless --events headless-demo.events "$@"
echo "Screenshot written: $PWD/$(ls -t Screen*.bmp | head -n 1)"
