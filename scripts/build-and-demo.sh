#!/usr/bin/env bash
# Builds the instrument, its tools and tests, then renders a short demo.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup-debian.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$(nproc)"

mkdir -p build/demo
build/crumbotron-render build/demo/demo.wav --seed 1 \
    --preset "Killer lead" \
    --note 48:110:0:0.4 --note 55:110:0.5:0.4 --note 60:110:1:0.4 --note 63:110:1.5:0.9 \
    --note 36:100:2.6:0.8

echo
echo "Demo rendered to:   build/demo/demo.wav"
echo "Plug-in bundles:    build/Crumbotron_artefacts/Release/VST3/Crumbotron.vst3"
echo "                    build/Crumbotron_artefacts/Release/LV2/Crumbotron.lv2"
echo "Stand-alone app:    build/Crumbotron_artefacts/Release/Standalone/Crumbotron"
