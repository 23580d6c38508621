#!/usr/bin/env bash
# Installs what Importador needs to build and test on Debian 12 (run as root, or with sudo at
# hand). Installs only what is missing; a machine that has everything is left untouched.
set -euo pipefail

PACKAGES=(
  build-essential cmake g++ git ca-certificates
  googletest libgtest-dev libbenchmark-dev nlohmann-json3-dev
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix mingw-w64
  wine wine64 wine32:i386
  xvfb xdotool x11-utils imagemagick python3-pil
  python3 python3-dbfread python3-dbf python3-markdown libdbd-xbase-perl time
  clang-format util-linux
  clang libclang-rt-14-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

SUDO=()
if [[ $(id -u) -ne 0 ]]; then
  command -v sudo >/dev/null || { echo "setup.sh: must run as root (missing: ${missing[*]})" >&2; exit 1; }
  SUDO=(sudo)
fi

echo "setup.sh: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
log=$(mktemp)
# The 32-bit Importador.exe runs under Wine's 32-bit half, an i386 package.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${SUDO[@]}" dpkg --add-architecture i386
fi
if ! { "${SUDO[@]}" apt-get update -qq &&
       "${SUDO[@]}" apt-get install -y -qq "${missing[@]}"; } >"$log" 2>&1; then
  tail -n 40 "$log" >&2
  rm -f "$log"
  echo "setup.sh: apt-get failed" >&2
  exit 1
fi
rm -f "$log"
