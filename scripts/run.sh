#!/usr/bin/env bash
# Installs what is missing and runs the import on fresh copies of the demo data (out/demo/).
# With a display (DISPLAY set): builds Importador.exe (build/windows) and opens its window under
# Wine, the executable at <drive>:\Importador\Importador.exe on a Wine drive mapped to out/demo/,
# so that DataDir is the demo's FOLHA\FIRMA1; the export files are in <drive>:\export.
# Without one: builds importador-cli (build/native), loads the four export files into the tables,
# and says how to see the window. Either way every table is shown afterwards. Extra arguments are
# passed on to importador-cli.
set -uo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
JOBS=${JOBS:-2}
BUILD=$ROOT/build/native
CLI=$BUILD/cli/importador-cli
cd "$ROOT" || exit 1

fail() { echo "run.sh: $*" >&2; exit 1; }

bash scripts/setup.sh || fail "setup failed"

compgen -G "cli/*.cpp" >/dev/null || fail "importador-cli does not exist yet (no cli/*.cpp)"

echo "==> building importador-cli ($BUILD)"
mkdir -p "$BUILD"
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$BUILD/configure.log" 2>&1 ||
  { tail -n 40 "$BUILD/configure.log"; fail "cmake configure failed (log: $BUILD/configure.log)"; }
if ! cmake --build "$BUILD" -j "$JOBS" --target importador-cli >"$BUILD/build-cli.log" 2>&1; then
  grep -nE "error|Error|undefined reference" "$BUILD/build-cli.log" | head -n 60
  tail -n 20 "$BUILD/build-cli.log"
  fail "build failed (log: $BUILD/build-cli.log)"
fi
[[ -x $CLI ]] || fail "$CLI was not built"

OUT=out/demo
echo "==> fresh demo data in $OUT/"
rm -rf "$OUT"
mkdir -p "$OUT"
cp -R demo/. "$OUT/"

# The tables of the demo, as paths under out/demo/, for the closing line.
table_list() {
  find "$OUT" -type f -iname '*.dbf' | LC_ALL=C sort | sed "s|^$OUT/||" | paste -sd ' ' -
}

# The last line of the run: what happened and where the tables are, so that it need not be
# looked for above the dump of the tables.
closing_line() {
  local what=$1 rc=$2
  if ((rc == 0)); then
    echo "==> Result: $what ended with exit code 0; the loaded tables are in $ROOT/$OUT/ ($(table_list))"
  else
    echo "==> Result: $what FAILED with exit code $rc (its message is above); the demo tables are in $ROOT/$OUT/ ($(table_list))"
  fi
}

show_tables() {
  local table show_rc=0
  while IFS= read -r table; do
    echo
    echo "==> $table"
    "$CLI" --mostrar "$table" || { show_rc=$?; echo "run.sh: --mostrar $table failed" >&2; }
  done < <(find "$OUT" -type f -iname '*.dbf' | LC_ALL=C sort)
  return $show_rc
}

if [[ -n ${DISPLAY:-} ]]; then
  WBUILD=$ROOT/build/windows
  echo "==> building Importador.exe ($WBUILD)"
  cmake -S . -B "$WBUILD" -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
    >"$WBUILD.configure.log" 2>&1 || fail "cmake configure failed (log: $WBUILD.configure.log)"
  cmake --build "$WBUILD" -j "$JOBS" --target Importador >"$WBUILD.build.log" 2>&1 ||
    fail "build failed (log: $WBUILD.build.log)"
  mkdir -p "$OUT/Importador"
  cp "$WBUILD/app/Importador.exe" "$OUT/Importador/"
  export WINEPREFIX=${WINEPREFIX:-${HOME:-/root}/.wine-importador}
  sh cmake/wine-run.sh --init
  # The demo's figures have a decimal comma, as the machines the program is made for.
  sh cmake/wine-run.sh reg add 'HKCU\Control Panel\International' /v sDecimal /d , /f >/dev/null
  drive=
  for l in i j k l m n o p q r s t u v w x y; do
    if [[ ! -e $WINEPREFIX/dosdevices/$l: ]]; then drive=$l; break; fi
  done
  [[ -n $drive ]] || fail "no free Wine drive letter"
  ln -s "$ROOT/$OUT" "$WINEPREFIX/dosdevices/$drive:"
  trap 'rm -f "$WINEPREFIX/dosdevices/$drive:"' EXIT
  D=${drive^^}:
  echo "==> Importador.exe at $D\Importador\Importador.exe; the export files are in $D\export"
  before=$(find "$OUT" -type f -iname '*.dbf' -exec md5sum {} + | LC_ALL=C sort)
  IMPORTADOR_WINE_DISPLAY=$DISPLAY sh cmake/wine-run.sh "$D\Importador\Importador.exe"
  rc=$?
  after=$(find "$OUT" -type f -iname '*.dbf' -exec md5sum {} + | LC_ALL=C sort)
  changed=$(comm -13 <(echo "$before") <(echo "$after") | wc -l)
  echo "==> Importador.exe ended with exit code $rc"
  show_tables || echo "run.sh: showing the tables failed" >&2
  if ((changed == 0)); then
    closing_line "the window program Importador.exe, closed with no table changed," "$rc"
  else
    closing_line "the window program Importador.exe, which changed $changed table(s)," "$rc"
  fi
  exit $rc
fi
echo "==> no display: importador-cli runs the demo. To see the window, run this script in a"
echo "    desktop session (DISPLAY set); docs/screenshots/ shows it."

args=(
  --dados "$OUT/FOLHA/FIRMA1"
  --funcionarios "$OUT/export/funcionarios.txt"
  --secoes "$OUT/export/secoes.txt"
  --funcoes "$OUT/export/funcoes.txt"
  --sindicatos "$OUT/export/sindicatos.txt"
  --separador-decimal ","
  "$@"
)
echo "==> importador-cli ${args[*]}"
"$CLI" "${args[@]}"
rc=$?
echo "==> import finished with exit code $rc"

show_rc=0
show_tables || show_rc=1

((show_rc == 0)) || echo "run.sh: showing the tables failed" >&2
closing_line "the import by importador-cli" "$rc"
((rc == 0 && show_rc == 0)) || exit 1
