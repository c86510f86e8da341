#!/usr/bin/env bash
# Builds everything and runs the whole test suite; runs it again built with
# the address and undefined-behaviour sanitizers; then checks that the
# module still compiles and links as a Windows x86-64 DLL.
set -euo pipefail
# INT, TERM or HUP ends the build, the tests or the script going on
# (run_child), and what they started, before the script ends.
# shellcheck source-path=SCRIPTDIR source=lib/stop-children.sh
source "$(dirname "$(realpath -- "${BASH_SOURCE[0]}")")/lib/stop-children.sh"
# shellcheck source-path=SCRIPTDIR source=lib/parallel-levels.sh
source "$(dirname "$(realpath -- "${BASH_SOURCE[0]}")")/lib/parallel-levels.sh"
usage() {
  cat <<'USAGE'
usage: tools/test.sh
Builds into build/ (tools/build.sh) and runs the whole test suite there;
builds and runs it again with the address and undefined-behaviour sanitizers
(tools/test-sanitize.sh, into build-sanitize/); then cross-compiles the
module as a Windows DLL (tools/build-windows-dll.sh, into build-windows/).
Environment, for a machine it shares with other work:
  CMAKE_BUILD_PARALLEL_LEVEL=N  N build steps at once in every build
                                (default: as many as the machine has cores)
  CTEST_PARALLEL_LEVEL=N        N tests at once in both runs of the suite
                                (default: as many as the machine has cores)
INT, TERM or HUP ends the step going on (and what it started).
Exit status: 0 when every step passed; 2 usage or a level that is not a
whole number from 1; 128 + N when signal N (INT, TERM, HUP) stopped it;
non-zero at the first step that failed.
USAGE
}
if [ $# -eq 1 ] && { [ "$1" = -h ] || [ "$1" = --help ]; }; then usage; exit 0; fi
if [ $# -gt 0 ]; then echo "test.sh: takes no arguments, not: $*" >&2; usage >&2; exit 2; fi
# Every core by default; the levels given are passed on to the scripts below,
# which would otherwise take every core each.
cores=$(nproc)
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$cores}
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$cores}
check_levels test.sh CMAKE_BUILD_PARALLEL_LEVEL CTEST_PARALLEL_LEVEL
cd "$(dirname "$0")/.."
run_child tools/build.sh
run_child ctest --test-dir build --output-on-failure -j"$CTEST_PARALLEL_LEVEL"
run_child tools/test-sanitize.sh
run_child tools/build-windows-dll.sh
