#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the bench need, skipping those already
# present. Works as root or through sudo.
# Usage: scripts/install-deps.sh [--run-only] [extra-package...]
#   --run-only  only what building and running the window and bchtool needs (run.sh): not the
#               test frameworks, the hardware simulators and synthesis tools, or the packaging
#               and manual-page tools the tests use
set -euo pipefail

# Building and running the window and bchtool.
run_packages=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-svg-dev libinih-dev libcli11-dev fonts-dejavu-core
  nlohmann-json3-dev python3
)
# The tests and the benchmarks: GoogleTest and Google Benchmark, the tools the hardware files are
# checked with, dpkg-shlibdeps and file (CPack's .deb), groff (the manual page's check),
# multimon-ng (an outside reader of encode --pocsag's transmissions), and the
# Python module with its tests and its notebook example (pybind11, numpy, pytest, matplotlib),
# and the one-machine Slurm the job-array scripts of scripts/slurm/ are tested on (slurm-wlm, munge).
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev
  srecord iverilog ghdl verilator yosys
  dpkg-dev file groff-base lintian devscripts desktop-file-utils multimon-ng
  pybind11-dev python3-dev python3-numpy python3-pytest python3-matplotlib
  slurm-wlm munge
)

packages=("${run_packages[@]}")
if [ "${1:-}" = "--run-only" ]; then
  shift
else
  packages+=("${test_packages[@]}")
fi
packages+=("$@")

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null 2>&1; then
  sudo=(sudo)
else
  echo "error: packages missing (${missing[*]}) and neither root nor sudo is available" >&2
  exit 1
fi

echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
