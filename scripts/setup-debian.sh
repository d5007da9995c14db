#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine needs to build and test Crumbotron,
# and any further packages named on the command line.
set -euo pipefail

packages=(
    cmake g++ make pkg-config lld
    juce-modules-source juce-tools
    libasound2-dev libx11-dev libxext-dev libxinerama-dev libxrandr-dev libxcursor-dev
    libfreetype-dev libfontconfig1-dev
    libflac-dev libvorbis-dev libogg-dev libpng-dev libjpeg-dev zlib1g-dev
    libgtest-dev libbenchmark-dev
    libjack-jackd2-dev liblilv-dev lv2-dev sordi
    dpf-source qtractor
    jackd2 xvfb xdotool
    clang libclang-rt-14-dev
    dpkg-dev lintian desktop-file-utils appstream lilv-utils man-db zip
    "$@"
)

"$(dirname "$0")/install-missing.sh" "${packages[@]}"
