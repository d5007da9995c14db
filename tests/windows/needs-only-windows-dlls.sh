#!/usr/bin/env bash
# Each program and plug-in imports only DLLs that Windows itself has (those in
# a fresh Wine prefix's system32), so nothing else needs to be installed:
# no MinGW runtime, no zlib, no codec DLL.
#
#   needs-only-windows-dlls.sh WINE_PREFIX BINARY...
set -uo pipefail
source "$(dirname "$0")/wine-env.sh"
use_wine_prefix "$1"
shift
system32="$WINEPREFIX/drive_c/windows/system32"
failures=0
for binary in "$@"; do
    imports="$(x86_64-w64-mingw32-objdump -p "$binary" | sed -n 's/^\s*DLL Name: //p')"
    [ -n "$imports" ] || { echo "FAILED: no imports read from $binary"; failures=$((failures + 1)); continue; }
    for dll in $imports; do
        if [ -z "$(find "$system32" -maxdepth 1 -iname "$dll" -print -quit)" ]; then
            echo "FAILED: $(basename "$binary") needs $dll, which Windows does not have"
            failures=$((failures + 1))
        fi
    done
    echo "$(basename "$binary"): $(echo $imports)"
done
[ "$failures" = 0 ]
