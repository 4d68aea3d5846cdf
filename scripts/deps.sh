#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, when any is missing.
set -euo pipefail

packages=(
    build-essential cmake pkg-config
    libgtest-dev libgmock-dev googletest libbenchmark-dev libgmp-dev
    zlib1g-dev libdeflate-dev libgif-dev libssl-dev libsodium-dev
    imagemagick sox libsox-fmt-base
    view3dscene libcoin-dev
    qt6-base-dev xvfb xauth desktop-file-utils shared-mime-info libglib2.0-bin xdg-utils
    clang libclang-rt-14-dev
    qt6-declarative-dev qt6-quick3d-dev qt6-shadertools-dev qml6-module-quick3d qml6-module-quick3d-helpers
    qml6-module-qtquick qml6-module-qtqml-workerscript libgl1-mesa-dri
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done

if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    SUDO=""
    if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
