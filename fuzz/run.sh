#!/bin/bash
# Runs the fuzz targets one after the other, each for $FUZZ_SECONDS (default 150) seconds.
#   fuzz/run.sh [target...]      (default: all four)
# Corpora grow in $FUZZ_WORK/corpus/<target> (default /tmp/importador-fuzz), seeded from the
# test fixtures; inputs that crash are saved in $FUZZ_WORK/artifacts.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
fixtures=$here/../tests/fixtures
work=${FUZZ_WORK:-/tmp/importador-fuzz}
build=${FUZZ_BUILD:-$work/build}
seconds=${FUZZ_SECONDS:-150}
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_table_open fuzz_expr fuzz_field_text fuzz_export_reader)

FUZZ_BUILD=$build "$here/build.sh" >/dev/null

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
    esac
  fi
  dict=()
  case $target in
    fuzz_table_open) dict=(-dict="$here/table.dict") ;;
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
