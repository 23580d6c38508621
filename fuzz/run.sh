#!/bin/bash
# Runs the fuzz targets one after the other, each for $FUZZ_SECONDS (default 150) seconds.
#   fuzz/run.sh [target...]      (default: all five)
# Corpora grow in $FUZZ_WORK/corpus/<target> (default /tmp/importador-fuzz), seeded from the
# test fixtures; inputs that crash are saved in $FUZZ_WORK/artifacts.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
fixtures=$here/../tests/fixtures
work=${FUZZ_WORK:-/tmp/importador-fuzz}
build=${FUZZ_BUILD:-$work/build}
seconds=${FUZZ_SECONDS:-150}
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_table_open fuzz_expr fuzz_field_text fuzz_export_reader fuzz_import)

FUZZ_BUILD=$build "$here/build.sh" "${targets[@]}" >/dev/null

seed_tables() {
  local out=$1 n=0 dbf base
  while IFS= read -r -d '' dbf; do
    base=${dbf%.*}
    {
      cat "$dbf"
      for memo in "$base.fpt" "$base.FPT" "$base.dbt"; do
        [ -f "$memo" ] && { printf '#FPT#'; cat "$memo"; break; }
      done
      for cdx in "$base.cdx" "$base.CDX"; do
        [ -f "$cdx" ] && { printf '#CDX#'; cat "$cdx"; break; }
      done
    } >"$out/table-$((n += 1))"
  done < <(find "$fixtures" -iname '*.dbf' -print0)
}

seed_expressions() {
  local out=$1 n=0 line
  while IFS= read -r line; do
    # The expression, its terminator and a record of plausible field contents.
    printf '%s\0 NOME COMPLETO%300s   123.45   7 1.250000020240229T\001\000\000\000' "$line" "" \
      >"$out/expr-$((n += 1))"
  done <"$here/expr_seeds.txt"
}

seed_field_texts() {
  local out=$1 n=0 seed
  # type (C N F I D L), width, decimals, separator and year; then the text.
  for seed in '\000\012\000\000Joao da Silva' '\001\012\002\001 -1234,565' \
      '\001\004\000\000 32767' '\002\024\004\000 1.5E3' '\003\004\000\000 $7FFFFFFF' \
      '\004\010\000\000 29/02/2024' '\004\010\000\001 1/1/99' '\005\001\000\000 tRu'; do
    printf "$seed" >"$out/text-$((n += 1))"
  done
}

seed_export_files() {
  local out=$1 n=0 txt
  for txt in "$fixtures"/ponto-export/*.txt; do
    { printf '\003'; cat "$txt"; } >"$out/export-$((n += 1))"
  done
  printf '\000a\r\nb\rc\n\032tail' >"$out/export-$((n += 1))"
}

# A stage byte, a separator byte, the stage's table with its companions, and export lines:
# the fixtures, the tables other programs write, and files that are not what they seem.
seed_imports() {
  local out=$1 n=0 stage table sep memo cdx txt
  local tables=(ponto-loaded/export/funciona ponto/FOLHA/FIRMA1/secao ponto/FOLHA/FIRMA1/FUNCAO
                ponto-loaded/export/sindicat)
  local exports=(funcionarios secoes funcoes sindicatos)
  for stage in 0 1 2 3; do
    table=$fixtures/${tables[$stage]}
    txt=$fixtures/ponto-export/${exports[$stage]}.txt
    for sep in 0 1; do
      {
        printf "\\$(printf '%03o' "$stage")\\$(printf '%03o' "$sep")"
        cat "$table.dbf"
        memo=$table.fpt
        [ -f "$memo" ] && { printf '#FPT#'; cat "$memo"; }
        cdx=$table.cdx
        [ -f "$cdx" ] && { printf '#CDX#'; cat "$cdx"; }
        printf '#TXT#'
        head -c 1200 "$txt"
      } >"$out/import-$((n += 1))"
    done
  done
  # Memo fields in tables that announce no memo file (dBASE III; Visual FoxPro, flag clear),
  # a text file as table, a line without line end far past any layout.
  python3 - "$out" <<'PY'
import struct, sys
out = sys.argv[1]
def table(version, memo_len):
    vfp = version == 0x30
    fields = [(b"CODIGO_SID", b"C", 3), (b"DESC_SID", b"M", memo_len)]
    header = 32 + 32 * len(fields) + 1 + (263 if vfp else 0)
    h = struct.pack("<BBBBIHH16xBB2x", version, 124, 1, 1, 0, header, 1 + 3 + memo_len, 0, 3)
    off = 1
    for name, kind, width in fields:
        h += name.ljust(11, b"\0") + kind + struct.pack("<I", off if vfp else 0) + bytes([width]) + bytes(15)
        off += width
    return (h + b"\r").ljust(header, b"\0") + b"\x1a"
seeds = {
    "import-memo-dbase3": b"\x03\x01" + table(0x03, 10) + b"#TXT#001X\n",
    "import-memo-vfp": b"\x03\x00" + table(0x30, 4) + b"#TXT#001X\r\n002Y",
    "import-text-table": b"\x03\x01CODIGO;NOME\r\n001;X\r\n#TXT#001X\n",
    "import-long-line": b"\x03\x01" + table(0x03, 10) + b"#TXT#" + b"A" * 5000,
}
for name, data in seeds.items():
    open(f"{out}/{name}", "wb").write(data)
PY
}

mkdir -p "$work/artifacts"
failed=()
for target in "${targets[@]}"; do
  corpus=$work/corpus/$target
  mkdir -p "$corpus"
  if [ -z "$(ls -A "$corpus")" ]; then
    case $target in
      fuzz_table_open) seed_tables "$corpus" ;;
      fuzz_expr) seed_expressions "$corpus" ;;
      fuzz_field_text) seed_field_texts "$corpus" ;;
      fuzz_export_reader) seed_export_files "$corpus" ;;
      fuzz_import) seed_imports "$corpus" ;;
    esac
  fi
  dict=()
  case $target in
    fuzz_table_open | fuzz_import) dict=(-dict="$here/table.dict") ;;
    fuzz_expr) dict=(-dict="$here/expr.dict") ;;
  esac
  echo "== $target: $seconds s"
  # A finding stops only its own target; the others still run.
  "$build/$target" "$corpus" "${dict[@]}" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -max_len=131072 -print_final_stats=1 \
    -artifact_prefix="$work/artifacts/$target-" >"$work/$target.log" 2>&1 || failed+=("$target")
  grep -E -e '^(Done|stat::|SUMMARY|artifact_prefix|==[0-9]+==ERROR)' -e 'runtime error' \
    "$work/$target.log" | tail -n 30
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "findings in: ${failed[*]} (see $work/artifacts)"
  exit 1
fi
