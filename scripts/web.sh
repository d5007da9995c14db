#!/usr/bin/env bash
# The instrument in a web browser.
#   scripts/web.sh build    compiles it to WebAssembly into build/web/ (or the folder
#                           $CRUMBOTRON_WEB_OUT names), and the page's site into its site/
#   scripts/web.sh serve    serves build/web/site/ on http://localhost:8800/ (PORT=... for another port)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=${CRUMBOTRON_WEB_OUT:-$root/build/web}
# Only what the page needs, so a server of this folder serves nothing else.
site=$out/site
juce_modules=/usr/share/juce/modules

# Debian's emscripten finds acorn (which node-acorn installs) only through NODE_PATH.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

install_packages() {
    scripts/install-missing.sh emscripten node-acorn nodejs juce-modules-source
}

# JUCE's modules as Debian ships them, copied and patched for WebAssembly;
# the plug-ins keep building against the unchanged ones.
patched_juce() {
    local patch=$root/web/juce-wasm.patch
    local stamp=$out/juce/.patched
    if [ -f "$stamp" ] && cmp -s "$patch" "$stamp"; then
        return
    fi
    rm -rf "$out/juce"
    mkdir -p "$out/juce"
    cp -r "$juce_modules"/{juce_core,juce_events,juce_graphics,juce_audio_basics,juce_audio_formats} "$out/juce/"
    patch -s -d "$out/juce" -p1 < "$patch"
    cp "$patch" "$stamp"
}

# One translation unit per module; of juce_graphics only the colour its
# headers make at start-up (the layout needs nothing else of it).
module_units() {
    mkdir -p "$out/obj"
    local module
    for module in juce_core juce_events juce_audio_basics juce_audio_formats; do
        write_if_changed "$out/obj/$module.cpp" "#include <$module/$module.cpp>"
    done
    write_if_changed "$out/obj/juce_Colour.cpp" \
        "#include <juce_graphics/juce_graphics.h>
#include <juce_graphics/colour/juce_Colour.cpp>"
}

write_if_changed() {
    [ -f "$1" ] && [ "$(cat "$1")" = "$2" ] || printf '%s\n' "$2" > "$1"
}

build() {
    install_packages
    patched_juce
    module_units
    make --no-print-directory -f web/build/Makefile -j"$(nproc)" ROOT="$root" OUT="$out" JUCE="$out/juce"
    rm -rf "$site"
    mkdir -p "$site/images"
    cp Resources/images/*.png "$site/images/"
    cp web/page/* "$out/crumbotron.wasm" "$site/"
    node web/build/site.mjs "$site"
    cp web/page/crumbotron-wasm.mjs web/render/crumbotron-render.mjs "$out/"
    chmod +x "$out/crumbotron-render.mjs"
    echo "built $out: crumbotron-render.mjs, and the page in $site (scripts/web.sh serve)"
}

serve() {
    local port=${PORT:-8800}
    [ -f "$out/crumbotron.wasm" ] || build
    echo "Crumbotron: open http://localhost:$port/"
    exec node "$root/web/serve.mjs" "$site" "$port"
}

case "${1:-}" in
    build) build ;;
    serve) serve ;;
    *) echo "usage: scripts/web.sh build|serve" >&2; exit 2 ;;
esac
