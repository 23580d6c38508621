#!/usr/bin/env bash
# One end-to-end test of Importador.exe under Wine on a virtual display (Xvfb), driven through
# gui_driver.exe as an operator would drive it.
#   gui_test.sh SCENARIO IMPORTADOR_EXE GUI_DRIVER_EXE IMPORTADOR_CLI_EXE
# SCENARIO is tests/gui/SCENARIO.gui; @D@ in it stands for the Wine drive that holds a fresh
# copy of the demo data, with the executable at @D@\Importador\Importador.exe, so that DataDir
# is @D@\FOLHA\FIRMA1. After the scenario the tables are checked with the engine (the batch
# tool's --mostrar) against a run of the batch tool, or against their copies when untouched.
# Environment: WINEPREFIX, IMPORTADOR_XVFB_DISPLAY (a display number such as :91; otherwise
# Xvfb picks a free one), IMPORTADOR_DPI (the screen's DPI, 96 unless given),
# IMPORTADOR_SHOTS (the folder where "shot" commands write, as @SHOTS@ in the scenario).
# @VERSION@ in a scenario stands for the release's version (the VERSION file).
set -euo pipefail

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
scenario=$1 exe=$2 driver=$3 cli=$4
WINE_RUN=(sh "$ROOT/cmake/wine-run.sh")
export WINEPREFIX=${WINEPREFIX:-${HOME:-/root}/.wine-importador}
export WINEDEBUG=${WINEDEBUG:--all}

work=$(mktemp -d "${TMPDIR:-/tmp}/importador-gui.XXXXXX")
xvfb_pid=
drive_link=
number_format_set=0
cleanup() {
  if ((number_format_set)); then  # back to the locale's own for the prefix's other programs
    for v in sDecimal sThousand; do
      "${WINE_RUN[@]}" reg delete 'HKCU\Control Panel\International' /v "$v" /f >/dev/null 2>&1
    done
  fi
  [[ -n $drive_link ]] && rm -f "$drive_link"
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "gui_test: $scenario: $*" >&2; exit 1; }

# The data: the demo's tables and export files, the program in its own folder.
mkdir -p "$work/d/Importador"
cp "$exe" "$work/d/Importador/Importador.exe"
cp -R "$ROOT/demo/FOLHA" "$ROOT/demo/export" "$work/d/"
# A section code that is not a number: make CODIGO_SEC numeric (no index) in this copy.
printf '001ADMINISTRACAO\r\nX2ZPRODUCAO\r\n' >"$work/d/export/secoes_ruim.txt"
if grep -q secoes_ruim "$HERE/$scenario.gui"; then
  printf '\0' | dd of="$work/d/FOLHA/FIRMA1/secao.dbf" bs=1 seek=28 conv=notrunc status=none
  printf 'N' | dd of="$work/d/FOLHA/FIRMA1/secao.dbf" bs=1 seek=43 conv=notrunc status=none
  rm -f "$work/d/FOLHA/FIRMA1/secao.cdx"
fi
cp -R "$work/d" "$work/before"

"${WINE_RUN[@]}" --init
# A drive letter no one uses yet points at the data.
letter=
for l in m n o p q r s t u v w x y; do
  # -L too: a link left dangling by a test that was killed still takes the name.
  if [[ ! -e $WINEPREFIX/dosdevices/$l: && ! -L $WINEPREFIX/dosdevices/$l: ]]; then
    letter=$l
    drive_link=$WINEPREFIX/dosdevices/$l:
    ln -s "$work/d" "$drive_link"
    break
  fi
done
[[ -n $letter ]] || fail "no free drive letter"
D=${letter^^}:

# The virtual display.
source "$HERE/xvfb.sh"
start_xvfb "$work/xvfb.log" || fail "no virtual display"
export IMPORTADOR_WINE_DISPLAY=$display

# A Brazilian machine's number format; the program's own desktop, with window frames.
desktop=ImportadorTeste
number_format_set=1
"${WINE_RUN[@]}" reg add 'HKCU\Control Panel\International' /v sDecimal /d , /f >/dev/null
"${WINE_RUN[@]}" reg add 'HKCU\Control Panel\International' /v sThousand /d . /f >/dev/null
"${WINE_RUN[@]}" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v "$desktop" /d 1024x768 /f >/dev/null
dpi=${IMPORTADOR_DPI:-96}
set_dpi() {
  "${WINE_RUN[@]}" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null
  "${WINE_RUN[@]}" reg add 'HKCC\Software\Fonts' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null
}
if ((dpi != 96)); then
  set_dpi "$dpi"
  # Back to the usual for every other program of this prefix.
  trap 'set_dpi 96; cleanup' EXIT
fi
shots=${IMPORTADOR_SHOTS:-$work}
mkdir -p "$shots"
shots=$(cd "$shots" && pwd)

shots_win="Z:${shots//\//\\}"
version=$(head -n 1 "$ROOT/VERSION")
sed -e "s/@D@/$D/g" -e "s|@SHOTS@|${shots_win//\\/\\\\}|g" -e "s/@VERSION@/$version/g" \
  "$HERE/$scenario.gui" >"$work/script.gui"
echo "==> $scenario with $exe on drive $D, display $display"
if ! "${WINE_RUN[@]}" "$driver" "$desktop" "Z:${work//\//\\}\\script.gui"; then
  fail "the scenario failed"
fi

show() { "${WINE_RUN[@]}" "$cli" --mostrar "Z:${1//\//\\}" | tr -d '\r' | tail -n +2; }

# Tables as the batch tool loads the same files.
reference() {
  local ref=$work/ref
  cp -R "$work/before" "$ref"
  "${WINE_RUN[@]}" "$cli" --dados "Z:${ref//\//\\}\\FOLHA\\FIRMA1" "$@" --separador-decimal , >/dev/null
}
same_table() {  # loaded-by-the-window reference-or-copy
  diff <(show "$1") <(show "$2") >"$work/diff" || { head -n 20 "$work/diff"; fail "$1 differs"; }
}
same_bytes() {
  cmp -s "$1" "$2" || fail "$1 changed"
}

x=$work/d ref=$work/ref before=$work/before
wz() { echo "Z:${1//\//\\}"; }
case $scenario in
  import_all)
    reference --funcionarios "$(wz "$ref/export/funcionarios.txt")" \
      --secoes "$(wz "$ref/export/secoes.txt")" --funcoes "$(wz "$ref/export/funcoes.txt")" \
      --sindicatos "$(wz "$ref/export/sindicatos.txt")"
    for t in export/funciona.dbf FOLHA/FIRMA1/secao.dbf FOLHA/FIRMA1/FUNCAO.dbf \
             export/sindicat.dbf; do
      same_table "$x/$t" "$ref/$t"
      [[ $(show "$x/$t" | grep -c .) -gt 3 ]] || fail "$t holds no records"
    done
    ;;
  stage2_fails)
    reference --funcionarios "$(wz "$ref/export/funcionarios.txt")"
    same_table "$x/export/funciona.dbf" "$ref/export/funciona.dbf"
    [[ $(show "$x/export/funciona.dbf" | grep -c .) -gt 3 ]] || fail "funciona.dbf holds no records"
    for f in FOLHA/FIRMA1/secao.dbf FOLHA/FIRMA1/FUNCAO.dbf FOLHA/FIRMA1/FUNCAO.cdx \
             export/sindicat.dbf export/sindicat.cdx; do
      same_bytes "$x/$f" "$before/$f"
    done
    ;;
  wrong_file)
    reference --funcionarios "$(wz "$ref/export/funcionarios.txt")" \
      --funcoes "$(wz "$ref/export/funcoes.txt")"
    for t in export/funciona.dbf FOLHA/FIRMA1/FUNCAO.dbf; do
      same_table "$x/$t" "$ref/$t"
    done
    for f in FOLHA/FIRMA1/secao.dbf FOLHA/FIRMA1/secao.cdx export/sindicat.dbf; do
      same_bytes "$x/$f" "$before/$f"
    done
    ;;
  undo_after_restart)
    reference --funcionarios "$(wz "$ref/export/funcionarios.txt")" \
      --funcoes "$(wz "$ref/export/funcoes.txt")" \
      --sindicatos "$(wz "$ref/export/sindicatos.txt")"
    for t in export/funciona.dbf FOLHA/FIRMA1/FUNCAO.dbf export/sindicat.dbf; do
      same_table "$x/$t" "$ref/$t"
    done
    same_table "$x/FOLHA/FIRMA1/secao.dbf" "$before/FOLHA/FIRMA1/secao.dbf"
    [[ -f $x/FOLHA/FIRMA1/importador.pastas ]] || fail "no record of the export folders"
    ;;
  undo_after_failure)
    for f in export/funciona.dbf export/funciona.fpt export/funciona.cdx \
             FOLHA/FIRMA1/secao.dbf FOLHA/FIRMA1/FUNCAO.dbf export/sindicat.dbf; do
      same_bytes "$x/$f" "$before/$f"
    done
    [[ -f $x/export/funciona.dbf.anterior ]] || fail "the undone import is not kept"
    ;;
  screenshots_*)
    for f in "$shots"/*.bmp; do convert "$f" "${f%.bmp}.png" && rm -f "$f"; done
    ;;
  close_at_once)
    diff -r "$x" "$before" >/dev/null || fail "a file changed"
    ;;
  *) fail "unknown scenario" ;;
esac
echo "==> $scenario passed"
