#!/usr/bin/env bash
# The web build and its tests: the node renderer against the native one (which
# the main build makes), and the page in Debian's chromium through Playwright.
set -euo pipefail
cd "$(dirname "$0")/../.."

missing=()
for package in chromium nodejs; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
command -v npm > /dev/null || missing+=(npm)
if [ ${#missing[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

scripts/web.sh build
# playwright-core alone: the browser is Debian's chromium, nothing is downloaded.
(cd tests/web && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
node --test tests/web/renderer.test.mjs tests/web/page.test.mjs
