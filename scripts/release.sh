#!/usr/bin/env bash
# Makes the release an office is given: out/release/Importador-<version>.zip with
#   Importador.exe          the window program, 32-bit (runs on 32- and 64-bit Windows)
#   64-bits/Importador.exe  the same, 64-bit
#   importador-cli.exe      the batch tool, 32-bit
#   guia.html, guia/        the operator's guide (docs/guia.md and its pictures), when it exists
#   SHA256SUMS              the SHA-256 of every other file
# and prints the zip's own SHA-256. The version is the VERSION file's. Two runs from the same
# commit give the same bytes, in any folder: the programs carry no time or build path, and the
# zip's entries have fixed times (the commit's) and order.
# Before packing, the very files packed are checked: each imports only Windows' own DLLs and
# holds no build path; both Importador.exe pass the window program's end-to-end tests
# (tests/gui/, under Wine on Xvfb); importador-cli.exe imports the demo data under Wine. Any
# failure and no zip is made.
# Installs what is missing (scripts/setup.sh) and builds in build/windows (Release, mingw-w64),
# reusing what the Windows part of scripts/test.sh built there.
# Environment: JOBS (default 2), RELEASE_OUT (default out/release), WINEPREFIX,
#              SOURCE_DATE_EPOCH (default: the time of the last commit).
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
JOBS=${JOBS:-2}
BUILD=$ROOT/build/windows
OUT=${RELEASE_OUT:-$ROOT/out/release}
cd "$ROOT"

fail() { echo "release.sh: $*" >&2; exit 1; }
# A command that fails without a word of its own is named by its line.
trap 'echo "release.sh: line $LINENO: \"$BASH_COMMAND\" failed" >&2' ERR

bash scripts/setup.sh || fail "setup failed"
# Debian's Python, the one with python3-markdown (setup.sh) for the guide's HTML page.
PYTHON=/usr/bin/python3
[[ -x $PYTHON ]] || PYTHON=python3
version=$("$PYTHON" scripts/release_pack.py --version) || fail "no valid version in VERSION"
if [[ -z ${SOURCE_DATE_EPOCH:-} ]]; then
  SOURCE_DATE_EPOCH=$(git -C "$ROOT" log -1 --format=%ct 2>/dev/null || echo 315532800)
fi
export SOURCE_DATE_EPOCH
echo "==> Importador $version"
# A zip of an earlier run must not pass for this one's when a check below fails.
rm -f "$OUT/Importador-$version.zip"

# The build: the 64-bit tree makes the 32-bit programs too (build/windows/i686).
mkdir -p "$BUILD"
echo "==> building ($BUILD)"
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
  >"$BUILD/release-configure.log" 2>&1 ||
  { tail -n 40 "$BUILD/release-configure.log"; fail "cmake configure failed"; }
if ! cmake --build "$BUILD" -j "$JOBS" --target Importador importador-cli gui_driver \
    importador_i686 >"$BUILD/release-build.log" 2>&1; then
  grep -nE "error|Error|undefined reference" "$BUILD/release-build.log" | head -n 60
  fail "build failed (log: $BUILD/release-build.log)"
fi

# What is packed is copied once; every check below runs on these copies.
stage=$(mktemp -d "${TMPDIR:-/tmp}/importador-release.XXXXXX")
trap 'rm -rf "$stage"; sh "$ROOT/cmake/wine-run.sh" --stop || true' EXIT
mkdir -p "$stage/64-bits"
cp "$BUILD/i686/app/Importador.exe" "$stage/Importador.exe"
cp "$BUILD/app/Importador.exe" "$stage/64-bits/Importador.exe"
cp "$BUILD/i686/cli/importador-cli.exe" "$stage/importador-cli.exe"
packed=(Importador.exe 64-bits/Importador.exe importador-cli.exe)

# Only DLLs that every Windows from 7 SP1 on has: a mingw or C++ runtime DLL would be missing
# on the office's machine.
allowed=(kernel32.dll user32.dll gdi32.dll comctl32.dll ole32.dll oleaut32.dll shell32.dll
  uxtheme.dll msimg32.dll msvcrt.dll advapi32.dll version.dll comdlg32.dll shlwapi.dll)
echo "==> checking the import tables and build paths"
for f in "${packed[@]}"; do
  case $f in
    64-bits/*) objdump=x86_64-w64-mingw32-objdump ;;
    *) objdump=i686-w64-mingw32-objdump ;;
  esac
  dlls=$("$objdump" -p "$stage/$f" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z')
  [[ -n $dlls ]] || fail "$f: no import table found"
  for dll in $dlls; do
    [[ " ${allowed[*]} " == *" $dll "* ]] || fail "$f imports $dll, which is not part of Windows"
  done
  echo "    $f: $(echo $dlls)"
  # A build path would make the bytes depend on where the tree was checked out.
  for p in "$ROOT" "$BUILD"; do
    if grep -qaF "$p" "$stage/$f"; then fail "$f holds the build path $p"; fi
  done
done

export WINEPREFIX=${WINEPREFIX:-${HOME:-/root}/.wine-importador}
export WINEDEBUG=${WINEDEBUG:--all}
sh cmake/wine-run.sh --init || fail "the Wine prefix $WINEPREFIX could not be made"

# The batch tool: its version, then the demo import and a check of every line against the
# tables it loaded, under Wine, on a fresh copy of the demo data.
echo "==> importador-cli.exe: --version and the demo import (Wine)"
cli=$stage/importador-cli.exe
said=$(sh cmake/wine-run.sh "$cli" --version </dev/null | tr -d '\r') ||
  fail "importador-cli.exe --version failed"
[[ $said == "importador-cli $version" ]] ||
  fail "importador-cli.exe --version says '$said', the release is $version"
mkdir -p "$stage/demo"
cp -R demo/. "$stage/demo/"
win() { local p=$1; echo "Z:${p//\//\\}"; }
demo_args=(
  --dados "$(win "$stage/demo/FOLHA/FIRMA1")"
  --funcionarios "$(win "$stage/demo/export/funcionarios.txt")"
  --secoes "$(win "$stage/demo/export/secoes.txt")"
  --funcoes "$(win "$stage/demo/export/funcoes.txt")"
  --sindicatos "$(win "$stage/demo/export/sindicatos.txt")"
  --separador-decimal ,
)
log=$stage/demo.log
if ! sh cmake/wine-run.sh "$cli" "${demo_args[@]}" </dev/null >"$log" 2>&1; then
  cat "$log"
  fail "importador-cli.exe failed on the demo data"
fi
for table in funciona.dbf secao.dbf FUNCAO.dbf sindicat.dbf; do
  grep -q "$table: [0-9]* registro(s) carregado(s)" "$log" ||
    { cat "$log"; fail "importador-cli.exe did not load $table"; }
done
if ! sh cmake/wine-run.sh "$cli" --verificar "${demo_args[@]}" </dev/null >"$log" 2>&1; then
  cat "$log"
  fail "importador-cli.exe --verificar found problems after the demo import"
fi
rm -rf "$stage/demo"

# The window program, both of them, as an operator drives it.
echo "==> Importador.exe: end-to-end tests (Wine, Xvfb)"
for f in Importador.exe 64-bits/Importador.exe; do
  for scenario in import_all stage2_fails close_at_once undo_after_failure; do
    # One more try only when the display or the driver gave up (a window that did not come in
    # time on a loaded machine); tables that differ from the batch tool's fail at once.
    tries=0
    until bash tests/gui/gui_test.sh "$scenario" "$stage/$f" "$BUILD/tests/gui_driver.exe" \
        "$BUILD/cli/importador-cli.exe" >"$stage/gui.log" 2>&1; do
      tail -n 40 "$stage/gui.log"
      if ((++tries < 2)) && grep -qE "gui_test: $scenario: (no virtual display|the scenario failed)" \
          "$stage/gui.log"; then
        echo "    $f: $scenario did not run through; trying it once more"
        continue
      fi
      fail "$f failed the end-to-end test $scenario ($(grep -E '^gui_test: ' "$stage/gui.log" | tail -n 1))"
    done
    echo "    $f: $scenario passed"
  done
done

guide=()
if [[ -f docs/guia.md ]]; then
  guide=(--guide docs/guia.md)
else
  echo "==> docs/guia.md does not exist yet: the zip goes without the operator's guide"
fi
files=()
for f in "${packed[@]}"; do files+=(--file "$f=$stage/$f"); done
echo "==> packing"
"$PYTHON" scripts/release_pack.py --out "$OUT" "${files[@]}" "${guide[@]}" ||
  fail "packing failed"
