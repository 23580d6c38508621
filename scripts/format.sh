#!/usr/bin/env bash
# Formats the C++ sources in place with clang-format (.clang-format at the top of the tree).
# Usage: bash scripts/format.sh [--check]    --check only lists files that would change.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
command -v clang-format >/dev/null || bash scripts/setup.sh
mapfile -t files < <(git ls-files -co --exclude-standard -- \
  '*.cpp' '*.h' '*.hpp' '*.cc' ':!:build/**' ':!:out/**')
((${#files[@]})) || exit 0
if [[ ${1:-} == --check ]]; then
  clang-format --dry-run --Werror "${files[@]}"
else
  clang-format -i "${files[@]}"
fi
