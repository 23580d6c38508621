#!/usr/bin/env bash
# Takes pictures (PNG) of Importador.exe under Wine on a virtual display, at 96 and 144 DPI:
# the main window, a file dialog, the wait window, the success box, the error box, the question
# about a file that looks like another stage's, the main window during a run and the undo's
# list, in docs/screenshots/.
# Builds the Windows programs first (build/windows). Environment: WINEPREFIX,
# IMPORTADOR_XVFB_DISPLAY (see tests/gui/gui_test.sh).
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=$ROOT/build/windows
bash "$ROOT/scripts/setup.sh"
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64.cmake" >/dev/null
cmake --build "$BUILD" -j "${JOBS:-2}" --target Importador gui_driver importador-cli >/dev/null
for dpi in 96 144; do
  out=$ROOT/docs/screenshots/$dpi
  mkdir -p "$out"
  for scenario in screenshots_success screenshots_error screenshots_question; do
    IMPORTADOR_DPI=$dpi IMPORTADOR_SHOTS=$out bash "$ROOT/tests/gui/gui_test.sh" "$scenario" \
      "$BUILD/app/Importador.exe" "$BUILD/tests/gui_driver.exe" "$BUILD/cli/importador-cli.exe"
  done
done
ls -l "$ROOT"/docs/screenshots/*/*.png
