#!/usr/bin/env bash
# Installs the Debian packages that building and testing Murmel need.
# Quick when everything is already there; fails loudly when a package cannot be installed.
set -euo pipefail

PACKAGES=(
  # toolchain and test frameworks
  g++ cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  # runtime, networking, TLS
  libboost1.81-dev libboost-url1.81-dev
  libcurl4-openssl-dev libssl-dev ca-certificates
  # storage, text, formatting
  libsqlite3-dev sqlite3 libicu-dev libopencc-dev libopencc-data libfmt-dev
  # test oracles and reference implementations
  nlohmann-json3-dev flac libflac-dev nghttp2-server
  # desktop: X11 with XInput 2 raw events and XTest; a virtual display and a key sender for tests
  libx11-dev libxi-dev libxtst-dev xvfb xdotool
  # clipboard: owner changes, the client behind a request, PNG and TIFF images; a clipboard tool for tests
  libxfixes-dev libxres-dev libpng-dev libtiff-dev xclip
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

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then SUDO="sudo"; else
    echo "setup: need root or sudo to install: ${missing[*]}" >&2; exit 1
  fi
fi

echo "setup: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
if ! $SUDO apt-get update -qq; then
  echo "setup: apt-get update failed" >&2; exit 1
fi
if ! $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"; then
  echo "setup: could not install: ${missing[*]}" >&2; exit 1
fi
for p in "${missing[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    echo "setup: package $p is still not installed" >&2; exit 1
  fi
done
