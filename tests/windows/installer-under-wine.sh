#!/usr/bin/env bash
# The installer in a fresh Windows (a new Wine prefix): a silent install puts
# every file in place, with its Start-menu entry and uninstaller; a VST3 host's
# scan of the standard folder finds the bundle and it passes the host checks
# there; the silent uninstall takes it all away and leaves the user's presets.
#
#   installer-under-wine.sh WINE_PREFIX SETUP_EXE VST3_HOST_TESTS_EXE VERSION
set -uo pipefail
setup="$2" host_tests="$3" version="$4"
rm -rf "$1"
source "$(dirname "$0")/wine-env.sh"
use_wine_prefix "$1"
start_display || exit 1
stage="$(dirname "$setup")/stage"

drive_c="$WINEPREFIX/drive_c"
install_dir="$drive_c/Program Files/TALLOWMERE LABS/Crumbotron"
vst3_bundle="$drive_c/Program Files/Common Files/VST3/Crumbotron.vst3"
clap_file="$drive_c/Program Files/Common Files/CLAP/Crumbotron.clap"
start_menu="$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Crumbotron"
presets="$(windows_user_folder)/AppData/Roaming/TALLOWMERE LABS/Crumbotron/Presets"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Crumbotron'
# The factory presets and the one the user adds.
presets_expected=$(( $(find "$(dirname "$0")/../../Resources/presets" -name '*.xml' | wc -l) + 1 ))

wine "$setup" /S
wineserver --wait

for file in Crumbotron.exe crumbotron-render.exe README.txt LICENSE.txt; do
    cmp -s "$stage/$file" "$install_dir/$file" || fail "$file is not installed as built"
done
[ -f "$install_dir/uninstall.exe" ] || fail "no uninstaller"
(cd "$stage/Crumbotron.vst3" && find . -type f) | while read -r file; do
    cmp -s "$stage/Crumbotron.vst3/$file" "$vst3_bundle/$file" || echo "$file"
done >"$WINEPREFIX/missing"
[ -f "$vst3_bundle/Contents/x86_64-win/Crumbotron.vst3" ] && [ ! -s "$WINEPREFIX/missing" ] \
    || fail "the VST3 bundle is not installed as built: $(cat "$WINEPREFIX/missing")"
cmp -s "$stage/Crumbotron.clap" "$clap_file" || fail "the CLAP is not installed as built in Common Files\\CLAP"
[ -f "$start_menu/Crumbotron.lnk" ] || fail "no Start-menu entry"
wine reg query "$uninstall_key" /v DisplayVersion 2>/dev/null | grep -qwF "$version" || fail "no uninstaller registered for $version"

# A host scanning the standard VST3 folder, then checking what it found.
CRUMBOTRON_VST3_BUNDLE='C:\Program Files\Common Files\VST3\Crumbotron.vst3\Contents\x86_64-win\Crumbotron.vst3' \
    wine "$host_tests" --gtest_filter='InstalledVst3.*:Vst3Fixture.*' --gtest_brief=1 \
    || fail "the installed VST3 did not pass the host checks"

# The installed renderer runs and writes the factory presets; the user adds one.
wine "$install_dir/crumbotron-render.exe" --save-preset "Mine" --set resonance=0.4 \
    || fail "the installed renderer did not save a preset"
[ -f "$presets/Mine.xml" ] && [ "$(find "$presets" -name '*.xml' | wc -l)" = "$presets_expected" ] \
    || fail "the presets are not in $presets"

wine "$install_dir/uninstall.exe" /S
wineserver --wait
for left in "$install_dir" "$(dirname "$install_dir")" "$vst3_bundle" "$clap_file" "$start_menu"; do
    [ ! -e "$left" ] || fail "left after uninstalling: $left"
done
! wine reg query "$uninstall_key" >/dev/null 2>&1 || fail "the uninstaller is still registered"
[ -f "$presets/Mine.xml" ] && [ "$(find "$presets" -name '*.xml' | wc -l)" = "$presets_expected" ] \
    || fail "the user's presets did not survive uninstalling"

finish installer
