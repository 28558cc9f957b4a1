#!/usr/bin/env bash
# Installs the Debian packages that building and testing Murmel need, then the pinned npm packages
# that the table generators and tests read (into node_modules/, which git and the build ignore).
# Quick when everything is already there; fails loudly when a package cannot be installed.
set -euo pipefail

PACKAGES=(
  # toolchain and test frameworks; the compiler cache makes a second run of either command quick,
  # and mold links the large test executables in a tenth of GNU ld's time
  g++ cmake ninja-build pkg-config ccache mold
  libgtest-dev libgmock-dev libbenchmark-dev
  # runtime, networking, TLS
  libboost1.81-dev libboost-url1.81-dev
  libcurl4-openssl-dev libssl-dev ca-certificates
  # storage, text, formatting
  libsqlite3-dev sqlite3 libicu-dev libopencc-dev libopencc-data libfmt-dev
  # the entity-component scheduler's work-stealing pool (oneTBB)
  libtbb-dev
  # test oracles and reference implementations
  nlohmann-json3-dev flac libflac-dev nghttp2-server libcairo2-dev libglu1-mesa-dev
  # secrets, login item and permission probes; tests run their own session bus and keyring, and
  # store a sign-in with secret-tool as the README tells a user to
  libsecret-1-dev libglib2.0-bin gnome-keyring dbus libsecret-tools
  # the menu-bar item: a StatusNotifierItem spoken through GIO's GDBus
  libglib2.0-dev
  # derived identifiers: BLAKE3's C sources, and b3sum for independent test vectors
  librust-blake3-dev b3sum
  # the update client: Ed25519 signatures, SHA-512 and strict Base64
  libsodium-dev
  # the update packages: Zstandard frames
  libzstd-dev
  # audio: capture resampling, the sound server client, and a private server for the tests;
  # the single-producer queue and libsoxr are benchmark references only
  libspeexdsp-dev libpulse-dev pulseaudio pulseaudio-utils libreaderwriterqueue-dev libsoxr-dev
  # audio: the FFT behind the partitioned convolver (BSD)
  libkissfft-dev
  # desktop: X11 with XInput 2 (raw events, the window shell's touches) and XTest; a virtual display and a key sender for tests
  libx11-dev libxi-dev libxtst-dev xvfb xdotool
  # the windows' tests read the program's screenshots back as text
  tesseract-ocr tesseract-ocr-eng
  # the window shell: Xlib over XCB (one connection for the GPU surface and the events), XKB keysyms,
  # RandR monitors and rates, Shape and MIT-SHM; xrandr and xrdb for its tests' monitors and DPI
  libx11-xcb-dev libxkbcommon-x11-dev libxrandr-dev libxext-dev x11-xserver-utils
  # clipboard: owner changes, the client behind a request, PNG and TIFF images; a clipboard tool for tests
  libxfixes-dev libxres-dev libpng-dev libtiff-dev xclip
  # fonts: face loading and shaping, and the installed faces the system candidates name
  libfreetype-dev libharfbuzz-dev libharfbuzz-bin
  fonts-noto-core fonts-noto-cjk fonts-noto-color-emoji fonts-dejavu-core fonts-dejavu-extra fonts-inter-variable
  # fonts: installed families through fontconfig, and the metric-compatible faces it substitutes
  # for Arial, Times New Roman and Courier New
  libfontconfig-dev fonts-liberation2
  # text insertion: the accessibility bus and its client library
  libatspi2.0-dev at-spi2-core
  # and a small GTK 3 window with a text and a password entry for the tests, with and without a window manager
  libgtk-3-dev openbox
  # 3D assets: JPEG images, Zstandard-compressed texture levels (above) and ASTC blocks; the mesh codec
  # library, the glTF reader and the BC1/BC3 encoder are test and benchmark oracles only
  libjpeg-dev libastcenc-dev libmeshoptimizer-dev libtinygltf-dev libsquish-dev
  # the GPU: the Vulkan loader for Dawn (the software driver comes from backports, below)
  libvulkan1
  # the GPU: EGL and GLES for Dawn's OpenGL ES backend, the second choice
  libegl1 libegl-mesa0 libgles2
  # the GPU: vulkaninfo, for diagnosis only
  vulkan-tools
)

# node and npm come from Debian only when the machine has none of its own.
NODE_PACKAGES=()
command -v node >/dev/null 2>&1 || NODE_PACKAGES+=(nodejs)
command -v npm >/dev/null 2>&1 || NODE_PACKAGES+=(npm)

missing=()
for p in "${PACKAGES[@]}" "${NODE_PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

install_missing() {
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
}

if [ ${#missing[@]} -gt 0 ]; then
  install_missing
fi

# Mesa's software Vulkan driver (lavapipe) from bookworm-backports: Dawn's Vulkan backend refuses
# the lavapipe of stock bookworm, which lacks the dynamic-indexing features Dawn requires.
backports_list=/etc/apt/sources.list.d/bookworm-backports.sources
if ! dpkg-query -W -f='${Status} ${Version}' mesa-vulkan-drivers 2>/dev/null | grep -q "install ok installed .*bpo12"; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then SUDO="sudo"; else
      echo "setup: need root or sudo to install mesa-vulkan-drivers from bookworm-backports" >&2; exit 1
    fi
  fi
  export DEBIAN_FRONTEND=noninteractive
  if ! grep -rqs "bookworm-backports" /etc/apt/sources.list /etc/apt/sources.list.d/; then
    echo "setup: adding the bookworm-backports source" >&2
    printf 'Types: deb\nURIs: http://deb.debian.org/debian\nSuites: bookworm-backports\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' |
      $SUDO tee "$backports_list" >/dev/null
  fi
  if ! $SUDO apt-get update -qq; then
    echo "setup: apt-get update failed" >&2; exit 1
  fi
  if ! $SUDO apt-get install -y -qq --no-install-recommends -t bookworm-backports mesa-vulkan-drivers; then
    echo "setup: could not install mesa-vulkan-drivers from bookworm-backports" >&2; exit 1
  fi
  if ! dpkg-query -W -f='${Status} ${Version}' mesa-vulkan-drivers 2>/dev/null | grep -q "install ok installed .*bpo12"; then
    echo "setup: mesa-vulkan-drivers from bookworm-backports is still not installed" >&2; exit 1
  fi
fi

# The npm packages, exactly as the lock file pins them. `npm ci` starts from an empty
# node_modules, so it runs only when the lock file changed since the last install.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
stamp="$root/node_modules/.installed-lock-sha256"
lock_sum="$(sha256sum "$root/package-lock.json" | cut -d' ' -f1)"
if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$lock_sum" ]; then
  echo "setup: npm ci" >&2
  if ! (cd "$root" && npm ci --ignore-scripts --no-audit --no-fund --no-update-notifier >&2); then
    echo "setup: npm ci failed" >&2; exit 1
  fi
  echo "$lock_sum" > "$stamp"
fi
