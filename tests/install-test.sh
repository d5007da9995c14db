#!/usr/bin/env bash
# scripts/install.sh into a scratch home, as a user runs it, then --uninstall.
#   tests/install-test.sh BUILD_DIR
set -euo pipefail
build_dir="$(cd "$1" && pwd)"
cd "$(dirname "$0")/.."

home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export HOME="$home"

fail() { echo "FAIL: $*" >&2; exit 1; }

scripts/install.sh --build-dir "$build_dir" > "$home/out.txt"
installed=(
    "$home/.vst3/Crumbotron.vst3/Contents/x86_64-linux/Crumbotron.so"
    "$home/.lv2/Crumbotron.lv2/manifest.ttl"
    "$home/.lv2/Crumbotron.lv2/dsp.ttl"
    "$home/.lv2/Crumbotron.lv2/Crumbotron.so"
    "$home/.lv2/Crumbotron.lv2/CrumbotronEditor.so"
    "$home/.clap/Crumbotron.clap"
    "$home/.local/share/applications/com.tallowmerelabs.crumbotron.desktop"
    "$home/.local/share/icons/hicolor/48x48/apps/com.tallowmerelabs.crumbotron.png"
)
for file in "${installed[@]}"; do
    [ -s "$file" ] || fail "$file was not installed"
done
[ -x "$home/.local/bin/crumbotron" ] || fail "the app is not installed as a program"
grep -q "^Exec=$home/.local/bin/crumbotron$" "$home/.local/share/applications/com.tallowmerelabs.crumbotron.desktop" \
    || fail "the desktop entry does not start the installed app"
grep -q "$home/.lv2/Crumbotron.lv2" "$home/out.txt" || fail "install.sh does not say where the LV2 went"
grep -q "$home/.clap/Crumbotron.clap" "$home/out.txt" || fail "install.sh does not say where the CLAP went"
cmp -s "$build_dir/clap/Crumbotron.clap" "$home/.clap/Crumbotron.clap" || fail "the CLAP installed is not the one built"

# A second install replaces the bundles whole: nothing of an older build stays.
touch "$home/.lv2/Crumbotron.lv2/stale.ttl"
scripts/install.sh --build-dir "$build_dir" > /dev/null
[ ! -e "$home/.lv2/Crumbotron.lv2/stale.ttl" ] || fail "a file of an older install survived"

scripts/install.sh --uninstall > /dev/null
for gone in "$home/.vst3/Crumbotron.vst3" "$home/.lv2/Crumbotron.lv2" "$home/.clap/Crumbotron.clap" "$home/.local/bin/crumbotron" \
            "$home/.local/share/applications/com.tallowmerelabs.crumbotron.desktop" \
            "$home/.local/share/icons/hicolor/48x48/apps/com.tallowmerelabs.crumbotron.png"; do
    [ ! -e "$gone" ] || fail "$gone is still there after --uninstall"
done

if scripts/install.sh --build-dir "$home/no-build" 2> "$home/err.txt"; then
    fail "installing from a folder with nothing built succeeded"
fi
[ "$(wc -l < "$home/err.txt")" -eq 1 ] || fail "a missing build should give one line on stderr"
echo "install.sh: installed, replaced, uninstalled"
