#!/usr/bin/env bash
# Puts the built instrument where hosts and desktops look for it, or takes it away.
#
#   scripts/install.sh [--system] [--uninstall] [--build-dir DIR]
#
# By default for the current user: ~/.vst3, ~/.lv2, ~/.clap, ~/.local/bin and
# ~/.local/share/applications. --system uses the same places under /usr/local
# (/usr/local/lib/clap for the CLAP), for every user (run as root). For a
# build of your own; the Debian package (scripts/release.sh) is how a release
# is installed for every user.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/identity.sh

scope=user
action=install
build_dir=build
while [ $# -gt 0 ]; do
    case "$1" in
        --system) scope=system ;;
        --uninstall) action=uninstall ;;
        --build-dir) build_dir="${2:?--build-dir needs a folder}"; shift ;;
        -h|--help) sed -n '2,8s/^# \{0,1\}//p' "$0"; exit 0 ;;
        *) echo "install.sh: unknown option $1 (try --help)" >&2; exit 2 ;;
    esac
    shift
done

if [ "$scope" = system ]; then
    vst3_dir=/usr/local/lib/vst3
    lv2_dir=/usr/local/lib/lv2
    clap_dir=/usr/local/lib/clap
    bin_dir=/usr/local/bin
    desktop_dir=/usr/local/share/applications
    icon_dir=/usr/local/share/icons/hicolor
else
    vst3_dir="$HOME/.vst3"
    lv2_dir="$HOME/.lv2"
    clap_dir="$HOME/.clap"
    bin_dir="$HOME/.local/bin"
    desktop_dir="$HOME/.local/share/applications"
    icon_dir="$HOME/.local/share/icons/hicolor"
fi

vst3="$vst3_dir/Crumbotron.vst3"
lv2="$lv2_dir/Crumbotron.lv2"
clap="$clap_dir/Crumbotron.clap"
app="$bin_dir/crumbotron"
# The package's desktop-file id: a user's entry then takes the place of the
# package's in the menu rather than showing a second Crumbotron.
desktop="$desktop_dir/$crumbotron_app_id.desktop"

if [ "$action" = uninstall ]; then
    rm -rf "$vst3" "$lv2"
    rm -f "$clap" "$app" "$desktop" "$desktop_dir/crumbotron.desktop" "$icon_dir"/*/apps/"$crumbotron_app_id".png
    echo "Removed Crumbotron from $vst3_dir, $lv2_dir, $clap_dir, $bin_dir and $desktop_dir."
    exit 0
fi

# Whichever configuration was built; a release build is preferred.
artefacts="$build_dir/Crumbotron_artefacts/Release"
for config in Release RelWithDebInfo MinSizeRel Debug; do
    if [ -e "$build_dir/Crumbotron_artefacts/$config/Standalone/Crumbotron" ]; then
        artefacts="$build_dir/Crumbotron_artefacts/$config"
        break
    fi
done
lv2_bundle="$build_dir/lv2/Crumbotron.lv2"   # built by the project itself, not by JUCE
clap_binary="$build_dir/clap/Crumbotron.clap"   # likewise
for built in "$artefacts/VST3/Crumbotron.vst3" "$lv2_bundle/manifest.ttl" "$clap_binary" "$artefacts/Standalone/Crumbotron"; do
    if [ ! -e "$built" ]; then
        echo "install.sh: $built is missing; build first (scripts/build-and-demo.sh)" >&2
        exit 1
    fi
done

mkdir -p "$vst3_dir" "$lv2_dir" "$clap_dir" "$bin_dir" "$desktop_dir"
# A bundle is replaced whole, so no file of an older build stays inside it.
rm -rf "$vst3" "$lv2"
cp -R "$artefacts/VST3/Crumbotron.vst3" "$vst3"
cp -R "$lv2_bundle" "$lv2"
install -m 755 "$clap_binary" "$clap"
install -m 755 "$artefacts/Standalone/Crumbotron" "$app"
# The name older versions of this script gave the entry.
rm -f "$desktop_dir/crumbotron.desktop"
(cd packaging/linux/icons/hicolor && for icon in */apps/"$crumbotron_app_id".png; do
    install -D -m 644 "$icon" "$icon_dir/$icon"
done)
cat > "$desktop" <<EOF
[Desktop Entry]
Type=Application
Name=Crumbotron
GenericName=Lo-fi synthesizer
Comment=A small monophonic lo-fi synthesizer by $crumbotron_vendor
Exec=$app
Icon=$crumbotron_app_id
Terminal=false
Categories=AudioVideo;Audio;Midi;
EOF

echo "VST3 plug-in:      $vst3"
echo "LV2 plug-in:       $lv2"
echo "CLAP plug-in:      $clap"
echo "Stand-alone app:   $app"
echo "Desktop entry:     $desktop"
# Hosts search the user's folders before the system's, so this copy is the
# one they load; the package's stays installed beside it.
if [ "$(dpkg-query -W -f='${db:Status-Status}' crumbotron 2>/dev/null || true)" = installed ]; then
    echo "Note: the crumbotron package is installed too; hosts load the copy in $lv2_dir, $vst3_dir and $clap_dir first"
fi
case ":$PATH:" in
    *":$bin_dir:"*) ;;
    *) echo "Note: $bin_dir is not on your PATH; start the app as $app" ;;
esac
