#!/usr/bin/env bash
# Installs the Debian packages the project needs. As root it installs what is missing;
# otherwise it prints the one apt-get line to run. With --check it only reports.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config clang-format
  libsdl2-dev libx11-dev libfluidsynth-dev fluid-soundfont-gm timgm6mb-soundfont
  libpng-dev libgtest-dev libgmock-dev libbenchmark-dev
  ffmpeg midicsv abcmidi clang libclang-rt-14-dev sox xvfb xauth
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
if [ "${1:-}" = "--check" ]; then
  echo "missing packages: ${missing[*]}"
  exit 1
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "Some packages are missing. Run:"
  echo "  sudo apt-get install -y --no-install-recommends ${missing[*]}"
  exit 1
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
