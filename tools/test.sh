#!/usr/bin/env bash
# Builds everything and runs the whole test suite; runs it again built with
# the address and undefined-behaviour sanitizers; then checks that the
# module still compiles and links as a Windows x86-64 DLL.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/build.sh
(cd build && ctest --output-on-failure -j"$(nproc)")
tools/test-sanitize.sh
tools/build-windows-dll.sh
