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
for binary in "$@"; do
    imports="$(x86_64-w64-mingw32-objdump -p "$binary" | sed -n 's/^\s*DLL Name: //p')"
    [ -n "$imports" ] || { fail "no imports read from $binary"; continue; }
    for dll in $imports; do
        if [ -z "$(find "$system32" -maxdepth 1 -iname "$dll" -print -quit)" ]; then
            fail "$(basename "$binary") needs $dll, which Windows does not have"
        fi
    done
    echo "$(basename "$binary"): $(echo $imports)"
done
finish "Windows' own DLLs"
