#!/usr/bin/env bash
# Cross-compiles the procedure module (not the host layer) as a Windows
# x86-64 DLL with mingw-w64: a compile and link check, nothing is run.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-windows -G Ninja -DZDL_MODULE_ONLY=ON \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release >/dev/null
ninja -C build-windows zandrel
echo "Windows DLL built: build-windows/zandrel.dll"
