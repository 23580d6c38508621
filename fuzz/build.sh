#!/bin/bash
# Builds the libFuzzer targets with clang into $FUZZ_BUILD (default /tmp/importador-fuzz/build).
#   fuzz/build.sh [target...]      (default: all)
# Installs clang and its fuzzer runtime from Debian when they are missing.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${FUZZ_BUILD:-/tmp/importador-fuzz/build}

# The surest test of the runtime is linking a do-nothing fuzzer with it.
can_link_fuzzer() {
  printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n' |
    clang++ -x c++ -fsanitize=fuzzer,address,undefined - -o /dev/null >/dev/null 2>&1
}
if ! command -v clang++ >/dev/null 2>&1 || ! can_link_fuzzer; then
  apt-get update
  DEBIAN_FRONTEND=noninteractive apt-get install -y clang libclang-rt-14-dev
fi

cmake -S "$here" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build "$build" -j"${JOBS:-$(nproc)}" "${targets[@]}"
