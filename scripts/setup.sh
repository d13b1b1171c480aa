#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, and the browser tests' npm packages;
# does nothing when all are present.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  libgtest-dev libgmock-dev
  libsdl2-dev libedit-dev nlohmann-json3-dev libzstd-dev
  libpng-dev libavcodec-dev libavformat-dev libavutil-dev libswscale-dev libswresample-dev ffmpeg
  libsndfile1-dev zlib1g-dev sox
  qt6-base-dev
  cc65
  clang libclang-rt-14-dev clang-format
  xvfb xauth xdotool xclip libgl1-mesa-dri
  valgrind
  socat
  emscripten chromium
)
# The browser tests drive Chromium with puppeteer-core from npm: Debian's Node.js and npm unless
# the machine has a Node.js of its own.
command -v npm >/dev/null || packages+=(nodejs npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The browser tests' npm packages, as the lock file pins them.
tests=emulator/host/browser/tests
cd "$(dirname "$0")/.."
if [ ! -d "$tests/node_modules/puppeteer-core" ]; then
  (cd "$tests" && npm ci --no-audit --no-fund --ignore-scripts --loglevel=error)
fi
