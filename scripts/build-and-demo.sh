#!/usr/bin/env bash
# Builds the instrument, installs it into the user's plug-in folders and
# renders a short demo with its picture.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup-debian.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
# Only what is installed and played here; scripts/test.sh builds the rest.
cmake --build build -j"$(nproc)" --target Crumbotron_VST3 Crumbotron_Standalone Crumbotron_LV2 Crumbotron_CLAP crumbotron-render

echo
scripts/install.sh

mkdir -p build/demo
build/crumbotron-render build/demo/demo.wav --png build/demo/demo.png --seed 1 \
    --preset "Killer lead" \
    --note 48:110:0:0.4 --note 55:110:0.5:0.4 --note 60:110:1:0.4 --note 63:110:1.5:0.9 \
    --note 36:100:2.6:0.8

echo "Demo recording:    $PWD/build/demo/demo.wav"
echo "Its picture:       $PWD/build/demo/demo.png"
echo "Renderer:          $PWD/build/crumbotron-render"
echo "Presets:           ~/.config/TALLOWMERE LABS/Crumbotron/Presets (written at the first start)"
echo "Take it away with: scripts/install.sh --uninstall"
