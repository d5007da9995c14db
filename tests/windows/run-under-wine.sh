#!/usr/bin/env bash
# Runs a Windows test program under Wine on a display of its own.
#
#   run-under-wine.sh WINE_PREFIX PROGRAM [ARGUMENTS...]
set -euo pipefail
source "$(dirname "$0")/wine-env.sh"
use_wine_prefix "$1"
shift
start_display
wine "$@"
