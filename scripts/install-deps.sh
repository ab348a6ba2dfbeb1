#!/usr/bin/env bash
# Installs every Debian package needed to build, run and test the program.
set -euo pipefail
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
PKGS=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6dbus6 qt6-multimedia-dev libqt6multimedia6
  qt6-qpa-plugins libgl-dev libxkbcommon-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav gstreamer1.0-tools
  # The preview's demuxers for MPEG program streams (.mpg, .mpeg, .vob) and transport
  # streams (.ts, .mts, .m2ts) are in the "bad" set, the one for .wmv/.asf in the "ugly" set.
  gstreamer1.0-plugins-bad gstreamer1.0-plugins-ugly
  ffmpeg
  # spumux, which the tests use to make a DVD source with a picture subtitle.
  dvdauthor
  clang libclang-rt-14-dev
  xvfb xauth x11-utils desktop-file-utils appstream
  dbus python3 python3-dbus python3-gi python3-dbusmock
  adwaita-icon-theme
  # bench/bench_jobs compares several conversions at once with GNU parallel.
  parallel
  # tests/packaging/kubernetes_example.py reads the shipped Kubernetes manifest.
  python3-yaml
  # bench/bench_inputlatency types with XTest and reads the screen back with Xlib.
  libx11-dev libxtst-dev
)
missing=()
for p in "${PKGS[@]}"; do
  # Read whole, then searched: "dpkg-query | grep -q" under pipefail may fail on SIGPIPE.
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  grep -q "install ok installed" <<<"$status" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  $SUDO apt-get update
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
