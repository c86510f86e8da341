#!/usr/bin/env bash
# Builds the module, the host and every test with AddressSanitizer and
# UndefinedBehaviorSanitizer into build-sanitize/ and runs the whole suite
# there. Any report fails the run: undefined behaviour does not recover, and
# leaks are reported at exit (but for the few inside the solver's libraries that
# tools/lsan-suppressions.txt names, which the host has no pointer to free).
set -euo pipefail
# INT, TERM or HUP ends cmake, ninja or ctest (run_child), and what they
# started (compilers, tests), before the script ends: left to themselves,
# they would build or test on.
# shellcheck source-path=SCRIPTDIR source=lib/stop-children.sh
source "$(dirname "$(realpath -- "${BASH_SOURCE[0]}")")/lib/stop-children.sh"
# shellcheck source-path=SCRIPTDIR source=lib/parallel-levels.sh
source "$(dirname "$(realpath -- "${BASH_SOURCE[0]}")")/lib/parallel-levels.sh"
usage() {
  cat <<'USAGE'
usage: tools/test-sanitize.sh [CTEST_OPTION...]
Builds the module, the host layer and every test with AddressSanitizer and
UndefinedBehaviorSanitizer into build-sanitize/ of this script's checkout
and runs ctest there (--output-on-failure, as many tests at once as
CTEST_PARALLEL_LEVEL says, else as the machine has cores) with the options
given. Any report fails the run, but for the leaks inside the solver's
libraries that tools/lsan-suppressions.txt names.
CMAKE_BUILD_PARALLEL_LEVEL=N runs N build steps at once (default: ninja's
own, a few more than the machine has cores). The ctest options it passes on:
  -R REGEX, -E REGEX    only the tests whose names match, or do not match, REGEX
  -L REGEX, -LE REGEX   only the tests whose labels (unit, host, e2e) match, or
                        do not match, REGEX
  -j N                  N tests at once
  --timeout SECONDS     a time limit for each test
  --repeat MODE:N       MODE until-fail, until-pass or after-timeout
  -N, -V, -VV, -Q, --stop-on-failure, --rerun-failed, --schedule-random,
  --progress            as ctest reads them
-h or --help alone prints this. Any other argument, or an option without
its value, prints this on standard error and ends the script with status 2
before anything is built.
INT, TERM or HUP ends the build or the tests going on (and what they started).
Exit status: ctest's (0 when every test passed); 2 usage or a level that is
not a whole number from 1; 128 + N when signal N (INT, TERM, HUP) stopped
it; non-zero when the build failed.
USAGE
}
if [ $# -eq 1 ] && { [ "$1" = -h ] || [ "$1" = --help ]; }; then usage; exit 0; fi
# ctest itself runs every test whatever else it is given, so an option
# mistyped here would be found only after a build of several minutes, and
# then ignored: every argument is checked first.
bad_usage() { echo "test-sanitize.sh: $*" >&2; usage >&2; exit 2; }
args=("$@")
for ((i = 0; i < ${#args[@]}; ++i)); do
  option=${args[$i]}
  case $option in
    -R | -E | -L | -LE | -j | --timeout | --repeat)
      ((i + 1 < ${#args[@]})) || bad_usage "$option needs a value"
      value=${args[$((i + 1))]}
      case $option in
        -j) [[ $value =~ ^[1-9][0-9]*$ ]] || bad_usage "-j needs a count of tests, not '$value'" ;;
        --timeout) [[ $value =~ ^[0-9]+(\.[0-9]+)?$ ]] || bad_usage "--timeout needs seconds, not '$value'" ;;
        --repeat) [[ $value =~ ^(until-fail|until-pass|after-timeout):[1-9][0-9]*$ ]] ||
          bad_usage "--repeat needs until-fail:N, until-pass:N or after-timeout:N, not '$value'" ;;
        *) [ -n "$value" ] || bad_usage "$option needs a non-empty REGEX" ;;
      esac
      i=$((i + 1))
      ;;
    -N | -V | -VV | -Q | --stop-on-failure | --rerun-failed | --schedule-random | --progress) ;;
    *) bad_usage "unknown option '$option'" ;;
  esac
done
# The levels in the environment, checked as the arguments are.
check_levels test-sanitize.sh CMAKE_BUILD_PARALLEL_LEVEL CTEST_PARALLEL_LEVEL
ninja_jobs
cd "$(dirname "$0")/.."
flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
run_child cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
run_child ninja -C build-sanitize "${ninja_jobs[@]}" unit_tests host_tests e2e_tests zandrel zandrel-run zandrel-genlib
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1:strict_string_checks=1:detect_stack_use_after_return=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# Leaks inside the solver's libraries that the host has no pointer to free.
export LSAN_OPTIONS="suppressions=$PWD/tools/lsan-suppressions.txt:print_suppressions=0"
# A -j among the options given comes after this one, and wins.
run_child ctest --test-dir build-sanitize --output-on-failure -j"${CTEST_PARALLEL_LEVEL:-$(nproc)}" "$@"
