#!/usr/bin/env bash
# Installs what building, running and testing need on Debian 12, and only
# what is missing. Runs as root, or through sudo.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config
  qtbase5-dev qtbase5-dev-tools libqt5svg5-dev
  libboost-log-dev libboost-thread-dev libboost-filesystem-dev libboost-system-dev
  libboost-date-time-dev libboost-program-options-dev
  libxml2-dev libexpat1-dev libssl-dev openssl libkrb5-dev krb5-kdc krb5-admin-server krb5-user
  libgtest-dev libgmock-dev libbenchmark-dev
  dbus clang-format
  lldb  # the crash tests open the dumps they make in it
  # the pop-up tests lay notices out with each common desktop face
  fonts-dejavu-core fonts-noto-core fonts-liberation2
  # and the title-bar tests GNOME's face too
  fonts-cantarell
  # the pop-up tests show a window under X11 on a private display
  xvfb
  # the title-bar and wheel tests run a real window manager on that display
  openbox x11-utils xdotool
  # the autostart tests load and start the entry with GLib's loader (gio)
  libglib2.0-bin
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
