#!/usr/bin/env bash
# Installs the Debian 12 packages vezizeder needs to build, run and test (only what is missing).
set -euo pipefail
PKGS=(build-essential cmake ninja-build pkg-config
      qt6-base-dev qt6-base-dev-tools qt6-image-formats-plugins qt6-translations-l10n libqt6sql6-sqlite libqt6sql6-psql
      libsodium-dev libxlsxwriter-dev libopenjp2-7-dev libjpeg62-turbo-dev libtiff-dev libgdal-dev zlib1g-dev libproj-dev libsqlite3-dev libseccomp-dev
      libicu-dev fonts-noto-cjk xdg-utils postgresql xvfb xauth poppler-utils unzip zip unicode-data)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
