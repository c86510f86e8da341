#!/usr/bin/env bash
# Builds the module, the host and every test with AddressSanitizer and
# UndefinedBehaviorSanitizer into build-sanitize/ and runs the whole suite
# there. Any report fails the run: undefined behaviour does not recover, and
# leaks are reported at exit (but for the few inside the solver's libraries that
# tools/lsan-suppressions.txt names, which the host has no pointer to free).
set -euo pipefail
usage() {
  cat <<'USAGE'
usage: tools/test-sanitize.sh [CTEST_ARGUMENT...]
Builds the module, the host layer and every test with AddressSanitizer and
UndefinedBehaviorSanitizer into build-sanitize/ of this script's checkout
and runs ctest there with the arguments given (e.g. -R NAME). Any report
fails the run, but for the leaks inside the solver's libraries that
tools/lsan-suppressions.txt names. -h or --help alone prints this; any
other arguments go to ctest.
Exit status: ctest's (0 when every test passed); non-zero when the build
failed.
USAGE
}
if [ $# -eq 1 ] && { [ "$1" = -h ] || [ "$1" = --help ]; }; then usage; exit 0; fi
cd "$(dirname "$0")/.."
flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
ninja -C build-sanitize unit_tests host_tests e2e_tests zandrel zandrel-run zandrel-genlib
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1:strict_string_checks=1:detect_stack_use_after_return=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# Leaks inside the solver's libraries that the host has no pointer to free.
export LSAN_OPTIONS="suppressions=$PWD/tools/lsan-suppressions.txt:print_suppressions=0"
(cd build-sanitize && ctest --output-on-failure -j"$(nproc)" "$@")
