#!/bin/sh
# Runs a Windows program under Wine, headless and quiet. CMake uses it as the cross-compiling
# emulator, so ctest in a Windows build runs each test (and the test listing) through it.
#   wine-run.sh PROGRAM.exe [ARGS...]   run a program
#   wine-run.sh --init                  only make sure the Wine prefix exists and is ready
#   wine-run.sh --stop                  end this prefix's wineserver and every program in it
# The prefix is $WINEPREFIX when set, else $HOME/.wine-importador. It is created on first use
# (wineboot takes 10-20 s); if that was interrupted, the default prefix is made again.
set -e

default_prefix=${HOME:-/root}/.wine-importador
: "${WINEPREFIX:=$default_prefix}"
: "${WINEDEBUG:=-all}"
# No Mono/Gecko installers (they would ask through a window), no desktop menu entries.
WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"
# Lets a test know it runs under Wine (Windows code can also look for ntdll's wine_get_version).
IMPORTADOR_UNDER_WINE=1
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES IMPORTADOR_UNDER_WINE
unset DISPLAY WAYLAND_DISPLAY
# The window tests name the virtual display their program is to use.
if [ -n "${IMPORTADOR_WINE_DISPLAY:-}" ]; then DISPLAY=$IMPORTADOR_WINE_DISPLAY; export DISPLAY; fi

# Seconds the wineserver stays up after the last program ends, so back-to-back tests share it.
persist=${IMPORTADOR_WINE_PERSIST:-30}
ready="$WINEPREFIX/.importador-ready"
lock="$WINEPREFIX.lock"    # held while the prefix is created or the wineserver started
users="$WINEPREFIX.users"  # held shared by every running program, so --stop spares them

init_prefix() {
  [ -f "$ready" ] && return 0
  mkdir -p "$(dirname "$WINEPREFIX")"
  # Several tests may start at once: one creates the prefix, the others wait for it.
  exec 9>"$lock"
  flock 9
  if [ ! -f "$ready" ]; then
    # Our own prefix, half made: start again. Someone else's prefix is only brought up to date.
    if [ "$WINEPREFIX" = "$default_prefix" ] && [ -d "$WINEPREFIX" ]; then
      wineserver -k >/dev/null 2>&1 || true
      rm -rf "$WINEPREFIX"
    fi
    WINEARCH=win64 wineboot -i </dev/null >/dev/null 2>&1 8>&- 9>&- || true
    wineserver -w >/dev/null 2>&1 || true
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      echo "wine-run.sh: could not create the Wine prefix $WINEPREFIX" >&2
      exit 1
    fi
    wine reg add 'HKCU\Software\Wine' /v Version /d win10 /f </dev/null >/dev/null 2>&1 8>&- 9>&- ||
      true
    wineserver -w >/dev/null 2>&1 || true
    touch "$ready"
  fi
  flock -u 9
  exec 9>&-
}

# Starts the wineserver, and Wine's own background programs (services.exe, winedevice.exe...),
# with no tie to our output. Started by the program under test they would keep its stderr open,
# and ctest (or whoever reads the output) would wait for them until the wineserver exits.
start_server() {
  exec 9>"$lock"
  flock 9
  if wineserver -p"$persist" </dev/null >/dev/null 2>&1 8>&- 9>&-; then
    wine cmd /c exit </dev/null >/dev/null 2>&1 8>&- 9>&- || true
  fi
  flock -u 9
  exec 9>&-
}

case "${1:-}" in
  --init)
    init_prefix
    exit 0 ;;
  --stop)
    # Only when no program of this prefix runs (another build's tests may be using it); else
    # the wineserver ends by itself $persist seconds after the last program.
    [ -d "$WINEPREFIX" ] || exit 0
    exec 8>"$users"
    if flock -x -n 8; then wineserver -k >/dev/null 2>&1 || true; fi
    exit 0 ;;
  "")
    echo "usage: wine-run.sh PROGRAM.exe [ARGS...] | --init | --stop" >&2
    exit 2 ;;
esac

init_prefix
exec 8>"$users"
flock -s 8
start_server
exec wine "$@"
