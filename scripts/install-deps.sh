#!/usr/bin/env bash
# Installs every Debian package the build and the tests need. A no-op when all are present.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  clang libclang-rt-14-dev
  qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools qt6-translations-l10n qt6-qpa-plugins libgl-dev libxcb1-dev
  libjsoncpp-dev libcurl4-openssl-dev libssl-dev libmbedtls-dev zlib1g-dev
  libavutil-dev libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavfilter-dev
  libasound2-dev libsecret-1-dev libcpp-httplib-dev
  libgtest-dev libgmock-dev
  fonts-noto-cjk
  xvfb xauth x11-utils xdotool imagemagick
  dbus gnome-keyring python3 openssl ca-certificates
  ffmpeg
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
