#!/usr/bin/env bash
# Installs what building, running and testing need: Debian packages (only the
# missing ones) and the npm packages of the lock file (only when it changed).
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential pkg-config cmake git
  libgtk-3-dev libwebkit2gtk-4.1-dev libsoup-3.0-dev libbrotli-dev
  libayatana-appindicator3-dev libkeybinder-3.0-dev libsecret-1-dev libnotify-dev
  libgdk-pixbuf-2.0-dev nlohmann-json3-dev libgtest-dev libsodium-dev
  xvfb xauth x11-utils xdotool xclip dbus gnome-keyring libsecret-tools
  webkit2gtk-driver python3 python3-gi clang clang-format libclang-rt-14-dev
  zbar-tools librsvg2-bin webp chromium qpdf poppler-utils oathtool qrencode
  gstreamer1.0-libav gstreamer1.0-plugins-base-apps gstreamer1.0-plugins-good gstreamer1.0-tools
  keepassxc pass gnupg
  python3-cryptography python3-cbor2 python3-nacl sqlite3 time xdg-utils openssl
  nodejs npm
)

missing=()
for package in "${packages[@]}"; do
  # nodejs and npm may come from elsewhere than Debian: a working command is enough.
  case "$package" in
    nodejs) command -v node >/dev/null && continue ;;
    npm) command -v npm >/dev/null && continue ;;
  esac
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if ((${#missing[@]})); then
  echo "Installing Debian packages: ${missing[*]}"
  sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" >/dev/null
fi

if [ ! -f node_modules/.package-lock.json ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  echo "Installing npm packages"
  npm ci --no-audit --no-fund --loglevel=error
fi
