#!/usr/bin/env bash
# Runs a command with a virtual display for the Wine programs it starts
# (IMPORTADOR_WINE_DISPLAY, read by cmake/wine-run.sh):  with_display.sh COMMAND [ARGS...]
set -uo pipefail
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$HERE/xvfb.sh"
log=$(mktemp)
xvfb_pid=
trap '[[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null; rm -f "$log"' EXIT
start_xvfb "$log" || { cat "$log"; echo "with_display.sh: no virtual display" >&2; exit 1; }
IMPORTADOR_WINE_DISPLAY=$display "$@"
