#!/usr/bin/env bash
# Installs the Debian packages that `make run` and `make test` need. As root it installs what
# is missing, waiting for another package manager to finish first; otherwise it prints the
# one apt-get line to run. With --check it only reports. Extra package names after the
# options are installed too (CI adds clang-format).
set -euo pipefail

check=0
web=0
while [ $# -gt 0 ]; do
  case "$1" in
    --check) check=1 ;;
    --web) web=1 ;;  # the browser build and its test too
    *) break ;;
  esac
  shift
done

PACKAGES=(
  # building
  build-essential cmake pkg-config
  libsdl2-dev libfluidsynth-dev libpng-dev libgtest-dev libbenchmark-dev
  libavformat-dev libavcodec-dev libavutil-dev
  # running: General MIDI SoundFonts (the default and the small one the tests use)
  fluid-soundfont-gm timgm6mb-soundfont
  # tests: recording, the song file's peers, a display for the window's tests and its keys
  ffmpeg midicsv abcmidi xvfb xdotool
  "$@"
)
if [ $web = 1 ]; then
  # the page: the compiler, the module its optimizer needs, the SoundFont served beside it,
  # the browser its test drives, and the tool that compresses FluidR3 for `make web-sf3`
  PACKAGES+=(emscripten node-acorn nodejs timgm6mb-soundfont chromium sf3convert)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
if [ $check = 1 ]; then
  echo "missing packages: ${missing[*]}"
  exit 1
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "Some packages are missing. Run:"
  echo "  sudo apt-get install -y --no-install-recommends ${missing[*]}"
  exit 1
fi

# Another apt or dpkg (unattended upgrades, a second CI job) may hold the lock: wait for it,
# up to ten minutes, instead of failing.
wait_s=600
export DEBIAN_FRONTEND=noninteractive
apt_get() {
  local start=$SECONDS out
  while :; do
    if out=$(apt-get -o DPkg::Lock::Timeout=$wait_s "$@" 2>&1); then
      return 0
    fi
    if ! grep -qi "could not get lock\|unable to lock" <<<"$out" || ((SECONDS - start > wait_s)); then
      echo "$out" >&2
      return 1
    fi
    sleep 5
  done
}
echo "Installing: ${missing[*]}"
apt_get update -qq
apt_get install -y -qq --no-install-recommends "${missing[@]}"
