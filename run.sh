#!/usr/bin/env bash
# Installs the packages that building and running the window and bchtool need (not those of the
# tests: install-deps.sh --run-only), builds the window and bchtool (nothing else) in Release
# into build/ and starts build/app/bchbench.
# The bench is a window: it needs a display (X11 or Wayland).
set -euo pipefail
cd "$(dirname "$0")"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run.sh: no display: neither DISPLAY nor WAYLAND_DISPLAY is set, and the bench is a window." >&2
  echo "run.sh: run it from a desktop session, or start a virtual X server first (Debian package" >&2
  echo "run.sh: xvfb: sudo apt-get install xvfb) and look at it with a screenshot or a VNC viewer:" >&2
  echo "run.sh:     Xvfb :99 -screen 0 1024x768x24 &  DISPLAY=:99 ./run.sh" >&2
  exit 2
fi

scripts/install-deps.sh --run-only

cmake --preset release
cmake --build --preset release -j "$(nproc)"

# quorvel.ini names its files relative to the current directory; the build put it, the
# reference matrix and (after the first start) rom.asm beside the executable.
cd build/app
exec ./bchbench
