#!/usr/bin/env bash
# Installs what is missing, builds importador-cli (build/native) and runs the import on the demo
# data: fresh copies of demo/ go to out/demo/, the four export files are loaded into its tables,
# then every table there is shown. Extra arguments are passed on to the import run.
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
while IFS= read -r table; do
  echo
  echo "==> $table"
  "$CLI" --mostrar "$table" || { show_rc=$?; echo "run.sh: --mostrar $table failed (exit code $show_rc)" >&2; }
done < <(find "$OUT" -type f -iname '*.dbf' | LC_ALL=C sort)

((rc == 0)) || fail "the import failed (exit code $rc)"
((show_rc == 0)) || fail "showing the tables failed"
