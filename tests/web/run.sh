#!/usr/bin/env bash
# The web build and its tests: the node renderer against the native one (which
# the main build makes), and the page in Debian's chromium through Playwright.
set -euo pipefail
cd "$(dirname "$0")/../.."

# npm may come with a node of its own rather than from Debian.
npm=()
command -v npm > /dev/null || npm=(npm)
scripts/install-missing.sh chromium nodejs "${npm[@]}"

scripts/web.sh build
# playwright-core alone: the browser is Debian's chromium, nothing is downloaded.
(cd tests/web && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
node --test tests/web/renderer.test.mjs tests/web/page.test.mjs tests/web/page-faults.test.mjs tests/web/page-features.test.mjs tests/web/page-song.test.mjs
