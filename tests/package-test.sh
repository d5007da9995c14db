#!/usr/bin/env bash
# The Debian package as a user gets it: made from the build by CPack, passed by
# lintian, installed with dpkg, found where hosts, shells and desktops look,
# then removed and purged without a trace.
#
#   tests/package-test.sh BUILD_DIR LV2_URI VST3_HOST_TESTS
#
# It installs into this machine's /usr, so it runs only where that is meant:
# on CI's throwaway machine (CI=true) or when CRUMBOTRON_PACKAGE_TEST=1 asks
# for it, as root. Otherwise it says why it skipped and exits 77, which ctest
# reports as skipped.
set -euo pipefail
build_dir="$(cd "$1" && pwd)"
lv2_uri="$2"
vst3_host_tests="$3"

skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAIL: $*" >&2; exit 1; }

if [ "${CI:-}" != true ] && [ "${CRUMBOTRON_PACKAGE_TEST:-}" != 1 ]; then
    skip "this test installs into /usr; set CRUMBOTRON_PACKAGE_TEST=1 (or CI=true) to run it"
fi
[ "$(id -u)" -eq 0 ] || skip "dpkg -i needs root"
installed_status() { dpkg-query -W -f='${db:Status-Status}' crumbotron 2>/dev/null || true; }
known_to_dpkg() { [ -n "$(installed_status)" ] && [ "$(installed_status)" != not-installed ]; }
! known_to_dpkg || skip "a crumbotron package is already on this machine; this test would replace it"

work="$(mktemp -d)"
remove_package() {
    ! known_to_dpkg || dpkg --purge crumbotron > /dev/null
    rm -rf "$work"
}
trap remove_package EXIT

version="$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build_dir/CPackConfig.cmake")"
(cd "$build_dir" && cpack -G DEB > "$work/cpack.log") || { cat "$work/cpack.log"; fail "cpack could not make the package"; }
deb="$build_dir/package/crumbotron_${version}_amd64.deb"
[ -f "$deb" ] || fail "$deb was not made"

# Warnings are explained in docs/releasing.md; an error fails.
lintian --fail-on error "$deb" > "$work/lintian.txt" 2>&1 || lintian_failed=yes
grep -v 'running with root privileges' "$work/lintian.txt" || true
[ -z "${lintian_failed:-}" ] || fail "lintian reports an error"

# Each path the package brings, and whether it was there before.
dpkg-deb --fsys-tarfile "$deb" | tar -t | sed 's|^\./|/|; s|/$||' | grep -v '^/\?$' | sort > "$work/package-paths"
while read -r path; do [ -e "$path" ] && echo "$path"; done < "$work/package-paths" > "$work/there-before" || true

dpkg -i "$deb" > "$work/dpkg.log" || { cat "$work/dpkg.log"; fail "dpkg -i failed"; }

# A scratch home, so what is found is the system's copy and no user's.
export HOME="$work/home"
mkdir -p "$HOME"
unset LV2_PATH VST3_PATH
lv2ls | grep -qxF "$lv2_uri" || fail "lilv does not list $lv2_uri from the system folders"
lv2info "$lv2_uri" > "$work/lv2info.txt" || fail "lv2info cannot read $lv2_uri"
grep -q 'file:///usr/lib/lv2/Crumbotron.lv2/' "$work/lv2info.txt" || fail "lilv found the plug-in, but not in /usr/lib/lv2"

CRUMBOTRON_VST3_BUNDLE=/usr/lib/vst3/Crumbotron.vst3 "$vst3_host_tests" --gtest_filter='Vst3*' --gtest_brief=1 \
    || fail "JUCE's VST3 host does not play the plug-in installed in /usr/lib/vst3"

# The CLAP, where the build makes one.
[ ! -e "$build_dir/clap/Crumbotron.clap" ] || [ -s /usr/lib/clap/Crumbotron.clap ] \
    || fail "the build has a CLAP plug-in but the package does not put it in /usr/lib/clap"

# From PATH as a user has it, not from the build.
export PATH=/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin
[ "$(command -v crumbotron-render)" = /usr/bin/crumbotron-render ] || fail "crumbotron-render is not on PATH"
crumbotron-render --help | grep -q '^usage: crumbotron-render' || fail "crumbotron-render --help prints no usage"
crumbotron-render "$work/note.wav" --note 60:100:0:0.2 --seconds 0.5 --seed 1 || fail "the installed renderer cannot render"
[ -s "$work/note.wav" ] || fail "the installed renderer wrote nothing"
[ -x /usr/bin/crumbotron ] || fail "the app is not installed as /usr/bin/crumbotron"
man -w crumbotron > /dev/null && man -w crumbotron-render > /dev/null || fail "a manual page is missing"

app_id=com.tallowmerelabs.crumbotron
desktop-file-validate "/usr/share/applications/$app_id.desktop" || fail "the desktop entry does not validate"
appstreamcli validate --no-net "/usr/share/metainfo/$app_id.metainfo.xml" || fail "the metainfo does not validate"
icon="$(sed -n 's/^Icon=//p' "/usr/share/applications/$app_id.desktop")"
for size in 16 32 48 256; do
    [ -s "/usr/share/icons/hicolor/${size}x$size/apps/$icon.png" ] || fail "no ${size}x$size icon named $icon"
done

dpkg -r crumbotron > /dev/null
[ "$(installed_status)" != installed ] || fail "dpkg -r left the package installed"
dpkg --purge crumbotron > /dev/null
! known_to_dpkg || fail "the package is still known to dpkg after --purge"
while read -r path; do [ -e "$path" ] && echo "$path"; done < "$work/package-paths" > "$work/there-after" || true
diff -u "$work/there-before" "$work/there-after" || fail "paths the package brought are still there after purge"
echo "crumbotron_${version}_amd64.deb: lintian clean of errors; installed, found by lilv, the VST3 host and PATH; removed and purged"
