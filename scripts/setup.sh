#!/usr/bin/env bash
# Installs what building and testing need on a fresh Debian 12 machine: the Debian packages
# that are missing, then the front end's npm packages from the lock files.
set -euo pipefail
cd "$(dirname "$0")/.."

debian_packages=(
  build-essential cmake pkg-config git
  qt6-base-dev qt6-webengine-dev qt6-webengine-dev-tools qt6-webchannel-dev libqt6webenginecore6-bin
  qt6-translations-l10n
  libcurl4-openssl-dev libssl-dev nlohmann-json3-dev libicu-dev libbrotli-dev libgtest-dev libgmock-dev
  libx11-dev libxss-dev libgl-dev
  xvfb xauth x11-utils xdotool openbox wmctrl dbus dbus-x11 chromium fonts-dejavu-core imagemagick openssl
  dpkg-dev fakeroot desktop-file-utils appstream
)

missing=()
for pkg in "${debian_packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$pkg")
  fi
done
# Node.js may come from elsewhere than Debian (with its own npm); only a machine without
# it gets Debian's.
if ! command -v node >/dev/null 2>&1; then missing+=(nodejs); fi
if ! command -v npm >/dev/null 2>&1; then missing+=(npm); fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing Debian packages: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

install_npm() {
  local dir=$1
  # Reinstall only when the lock file changed since the last install.
  if [ ! -f "$dir/node_modules/.package-lock.json" ] || [ "$dir/package-lock.json" -nt "$dir/node_modules/.package-lock.json" ]; then
    (cd "$dir" && npm ci --no-audit --no-fund)
  fi
}
install_npm web
