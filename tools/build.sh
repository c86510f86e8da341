#!/usr/bin/env bash
# Configures and builds the module, the runner, the tests and the benchmarks into build/.
set -euo pipefail
usage() {
  cat <<'USAGE'
usage: tools/build.sh
Configures (CMake, Ninja, RelWithDebInfo) and builds the module, the runner,
the tools, the tests and the benchmarks into build/ of this script's
checkout; ninja prints its progress.
Exit status: 0 built; non-zero when configuring or building failed.
USAGE
}
if [ $# -eq 1 ] && { [ "$1" = -h ] || [ "$1" = --help ]; }; then usage; exit 0; fi
if [ $# -gt 0 ]; then echo "build.sh: takes no arguments, not: $*" >&2; usage >&2; exit 2; fi
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C build
