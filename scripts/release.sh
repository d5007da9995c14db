#!/usr/bin/env bash
# Builds every release artefact from a fresh build folder into dist/, each
# with a SHA-256 checksum beside it (FILE.sha256, for sha256sum -c):
#
#   scripts/release.sh
#
#   crumbotron_VERSION_amd64.deb              Debian 12 package
#   crumbotron-VERSION-linux-x86_64.tar.gz    the same files for other distributions
#   Crumbotron-VERSION-win64-setup.exe        Windows installer
#   Crumbotron-VERSION-win64.zip              Windows zip
#   crumbotron-VERSION-web.zip                the web page
#
# The build folders are build-release, build-release-windows and
# build-release-web, made afresh each time. docs/releasing.md says how the
# artefacts are checked before they are published.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

. scripts/identity.sh
version=$crumbotron_version
build=$root/build-release
dist=$root/dist
jobs=$(nproc)

# Each artefact with its checksum, named by the file alone so that
# sha256sum -c works in whatever folder both are downloaded to.
publish() {
    local file=$1
    cp "$file" "$dist/"
    (cd "$dist" && sha256sum "$(basename "$file")" > "$(basename "$file").sha256")
}

linux() {
    scripts/setup-debian.sh
    rm -rf "$build"
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCRUMBOTRON_BUILD_TESTS=OFF -DCRUMBOTRON_BUILD_BENCHMARKS=OFF
    cmake --build "$build" -j"$jobs"
    (cd "$build" && cpack -G DEB)
    publish "$build/package/crumbotron_${version}_amd64.deb"
    linux_tarball
}

# The package's tree under usr/, stripped as in the package, with a note on
# where to put it. Owners, order and times are fixed so the same build packs
# the same bytes.
linux_tarball() {
    local name=crumbotron-$version-linux-x86_64
    local stage=$build/tarball/$name
    rm -rf "$build/tarball"
    DESTDIR=$stage cmake --install "$build" --prefix /usr --strip
    cp "$build/packaging/INSTALL.txt" "$stage/"
    tar -C "$build/tarball" --sort=name --owner=0 --group=0 --numeric-owner \
        --mtime="@$(git log -1 --format=%ct 2>/dev/null || date +%s)" -czf "$build/$name.tar.gz" "$name"
    publish "$build/$name.tar.gz"
}

windows() {
    rm -rf "$root/build-release-windows"
    CRUMBOTRON_WINDOWS_BUILD=build-release-windows scripts/build-windows.sh
    publish "$root/build-release-windows/Crumbotron-$version-win64-setup.exe"
    publish "$root/build-release-windows/Crumbotron-$version-win64.zip"
}

# The page alone: what a web server serves, not the patched JUCE or objects
# the build leaves beside it.
web() {
    local out=$root/build-release-web
    local name=crumbotron-$version-web
    rm -rf "$out"
    CRUMBOTRON_WEB_OUT=$out/build scripts/web.sh build
    cp -r "$out/build/site" "$out/$name"
    (cd "$out" && zip -q -r -X "$name.zip" "$name")
    publish "$out/$name.zip"
}

if [ -n "$(git status --porcelain 2>/dev/null)" ]; then
    echo "release.sh: note: the worktree has uncommitted changes; the artefacts hold them" >&2
fi
rm -rf "$dist"
mkdir -p "$dist"
linux
windows
web

echo
echo "Crumbotron $version, built into $dist:"
(cd "$dist" && for file in *; do
    case "$file" in *.sha256) continue ;; esac
    printf '  %-44s %s\n' "$file" "$(cut -c1-16 "$file.sha256")..."
done)
echo "Check a download with: sha256sum -c FILE.sha256"
