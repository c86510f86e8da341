#!/usr/bin/env bash
# Builds everything and runs the whole test suite; runs it again built with
# the address and undefined-behaviour sanitizers; then checks that the
# module still compiles and links as a Windows x86-64 DLL.
set -euo pipefail
usage() {
  cat <<'USAGE'
usage: tools/test.sh
Builds into build/ (tools/build.sh) and runs the whole test suite there;
builds and runs it again with the address and undefined-behaviour sanitizers
(tools/test-sanitize.sh, into build-sanitize/); then cross-compiles the
module as a Windows DLL (tools/build-windows-dll.sh, into build-windows/).
Exit status: 0 when every step passed; non-zero at the first that failed.
USAGE
}
if [ $# -eq 1 ] && { [ "$1" = -h ] || [ "$1" = --help ]; }; then usage; exit 0; fi
if [ $# -gt 0 ]; then echo "test.sh: takes no arguments, not: $*" >&2; usage >&2; exit 2; fi
cd "$(dirname "$0")/.."
tools/build.sh
(cd build && ctest --output-on-failure -j"$(nproc)")
tools/test-sanitize.sh
tools/build-windows-dll.sh
