# shellcheck shell=bash
# Sourced by the build and test scripts of tools/: the parallel levels that
# a caller on a machine shared with other work sets, CMAKE_BUILD_PARALLEL_LEVEL
# (build steps at once) and CTEST_PARALLEL_LEVEL (tests at once), as the
# build tools name them.

# check_levels SCRIPT_NAME VARIABLE...: each VARIABLE that is set and not
# empty (an empty one is taken as unset) must be a whole number from 1;
# otherwise the script says so, prints its usage (the sourcing script's
# usage function) on standard error and exits 2, before it builds or runs
# anything.
check_levels() {
  local script=$1 level
  shift
  for level in "$@"; do
    [ -z "${!level:-}" ] || [[ ${!level} =~ ^[1-9][0-9]*$ ]] || {
      echo "$script: $level must be a whole number from 1, not '${!level}'" >&2
      usage >&2
      exit 2
    }
  done
}

# ninja_jobs: the options that give ninja CMAKE_BUILD_PARALLEL_LEVEL, which
# it does not read itself (-j N, or none for ninja's own default), into the
# array ninja_jobs.
ninja_jobs() {
  ninja_jobs=()
  [ -z "${CMAKE_BUILD_PARALLEL_LEVEL:-}" ] || ninja_jobs=(-j "$CMAKE_BUILD_PARALLEL_LEVEL")
}
