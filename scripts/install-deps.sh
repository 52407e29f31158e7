#!/usr/bin/env bash
# Installs every system package the build, the application and the tests need.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  libsqlite3-dev sqlite3 nlohmann-json3-dev libgtest-dev
  libglib2.0-dev libgtk-3-dev libwebkit2gtk-4.1-dev
  libcurl4-openssl-dev libssl-dev
  zlib1g-dev libbz2-dev liblzma-dev libzstd-dev
  libbrotli-dev brotli libicu-dev
  ffmpeg
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad gstreamer1.0-libav
  nodejs npm
  fonts-noto-color-emoji
  # The splash's first font: without it, its first paint waits while the families after it are looked up.
  fonts-inter
  xvfb xauth dbus-daemon webkit2gtk-driver xdotool imagemagick openbox x11-utils
  python3 ca-certificates curl openssl p7zip-full time
  python3-mutagen libimage-exiftool-perl flac mediainfo mp3val
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# node and npm may come from outside Debian's packages; accept them when present.
if command -v node >/dev/null && command -v npm >/dev/null; then
  filtered=()
  for p in "${missing[@]}"; do [[ $p == nodejs || $p == npm ]] || filtered+=("$p"); done
  missing=("${filtered[@]}")
fi

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
