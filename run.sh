#!/usr/bin/env bash
# Installs the packages that building and running the window and bchtool need (not those of the
# tests: install-deps.sh --run-only), builds the window and bchtool (nothing else) in Release
# into build/ and starts build/app/bchbench.
# Usage: ./run.sh [--build-only]   (--build-only: build, and start nothing)
# The bench is a window: it needs a display (X11 or Wayland). Without one the build is still
# made, so that bchtool can be used, and run.sh says how to get a display and exits with 2.
set -euo pipefail
cd "$(dirname "$0")"

build_only=false
case "${1:-}" in
  "") ;;
  --build-only) build_only=true ;;
  *) echo "run.sh: unknown argument '$1'; usage: ./run.sh [--build-only]" >&2; exit 2 ;;
esac

scripts/install-deps.sh --run-only

cmake --preset release
cmake --build --preset release -j "$(nproc)"
echo "run.sh: bchtool is build/tools/bchtool/bchtool, the window build/app/bchbench" >&2
$build_only && exit 0

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run.sh: no display: neither DISPLAY nor WAYLAND_DISPLAY is set, and the bench is a window." >&2
  echo "run.sh: run it from a desktop session, or start a virtual X server first (Debian package" >&2
  echo "run.sh: xvfb: sudo apt-get install xvfb) and look at it with a screenshot or a VNC viewer:" >&2
  echo "run.sh:     Xvfb :99 -screen 0 1024x768x24 &  DISPLAY=:99 ./run.sh" >&2
  echo "run.sh: the build is made: build/tools/bchtool/bchtool works without a display." >&2
  exit 2
fi

# quorvel.ini names its files relative to the current directory; the build put it, the
# reference matrix and (after the first start) rom.asm beside the executable.
cd build/app
exec ./bchbench
