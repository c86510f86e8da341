#!/usr/bin/env bash
# Cross-compiles the procedure module (not the host layer) as a Windows
# x86-64 DLL with mingw-w64: a compile and link check, nothing is run.
set -euo pipefail
# INT, TERM or HUP ends cmake or ninja (run_child), and the compilers ninja
# started, before the script ends: left to itself, ninja would build on.
# shellcheck source-path=SCRIPTDIR source=lib/stop-children.sh
source "$(dirname "$(realpath -- "${BASH_SOURCE[0]}")")/lib/stop-children.sh"
# shellcheck source-path=SCRIPTDIR source=lib/parallel-levels.sh
source "$(dirname "$(realpath -- "${BASH_SOURCE[0]}")")/lib/parallel-levels.sh"
usage() {
  cat <<'USAGE'
usage: tools/build-windows-dll.sh
Cross-compiles the procedure module (not the host layer) with mingw-w64 as a
Windows x86-64 DLL, build-windows/zandrel.dll of this script's checkout: a
compile and link check, nothing is run.
CMAKE_BUILD_PARALLEL_LEVEL=N runs N build steps at once (default: ninja's
own, a few more than the machine has cores).
INT, TERM or HUP ends the build going on (cmake or ninja, and what it started).
Exit status: 0 built; 2 usage or a level that is not a whole number from 1;
128 + N when signal N (INT, TERM, HUP) stopped it; another non-zero when
configuring or building failed.
USAGE
}
if [ $# -eq 1 ] && { [ "$1" = -h ] || [ "$1" = --help ]; }; then usage; exit 0; fi
if [ $# -gt 0 ]; then echo "build-windows-dll.sh: takes no arguments, not: $*" >&2; usage >&2; exit 2; fi
check_levels build-windows-dll.sh CMAKE_BUILD_PARALLEL_LEVEL
ninja_jobs
cd "$(dirname "$0")/.."
run_child cmake -S . -B build-windows -G Ninja -DZDL_MODULE_ONLY=ON \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release >/dev/null
run_child ninja -C build-windows "${ninja_jobs[@]}" zandrel
echo "Windows DLL built: build-windows/zandrel.dll"
