#!/usr/bin/env bash
# tools/test.sh takes as many build steps and tests at once as
# CMAKE_BUILD_PARALLEL_LEVEL and CTEST_PARALLEL_LEVEL say, else as the
# machine has cores, in every build and ctest run it starts, also those of
# tools/test-sanitize.sh and tools/build-windows-dll.sh; each build script
# called on its own honours the level it is given and leaves ninja its own
# default without one. A level set empty is taken as unset; any other that
# is not a whole number from 1 stops the script before it builds anything.
# The scripts run as copies, with cmake, ninja and ctest stand-ins on PATH
# that note their calls: nothing is built.
set -uo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source-path=SCRIPTDIR source=lib/tool_test.sh
source "$here/tests/tools/lib/tool_test.sh"

mkdir -p "$work/tools" "$work/stubs"
cp -p "$here"/tools/*.sh "$work/tools/"
cp -pR "$here"/tools/lib "$work/tools/"
cat > "$work/stubs/cmake" <<'STUB'
#!/usr/bin/env bash
while [ $# -gt 0 ]; do [ "$1" != -B ] || mkdir -p "$2"; shift; done
STUB
printf '#!/bin/sh\necho "ninja $*" >> "$CALLS"\n' > "$work/stubs/ninja"
printf '#!/bin/sh\necho "ctest $*" >> "$CALLS"\n' > "$work/stubs/ctest"
chmod +x "$work/stubs/"*
cores=$(nproc)

# SCRIPT | the levels set (- for none) | the -j every ninja call has (none:
# no -j) | the ninja calls | the -j every ctest call has | the ctest calls |
# the exit status. CORES is the machine's count.
while IFS='|' read -r script levels ninja_j ninja_calls ctest_j ctest_calls expected; do
  what="$script with $levels"
  [ "$levels" != - ] || levels=
  rm -f -- "$work/calls"
  # shellcheck disable=SC2086
  (cd "$work" && env -u CMAKE_BUILD_PARALLEL_LEVEL -u CTEST_PARALLEL_LEVEL $levels CALLS="$work/calls" \
    PATH="$work/stubs:$PATH" "tools/$script" > "$work/stdout" 2> "$work/stderr"); status=$?
  [ "$status" -eq "$expected" ] || { fail "$what: status $status: $(tail -3 "$work/stderr")"; continue; }
  if [ "$expected" -ne 0 ]; then
    grep -q "PARALLEL_LEVEL must be a whole number from 1" "$work/stderr" || fail "$what: $(head -1 "$work/stderr")"
    [ ! -e "$work/calls" ] || fail "$what: built anyway: $(cat "$work/calls")"
    continue
  fi
  for program in ninja ctest; do
    if [ "$program" = ninja ]; then want=$ninja_j calls=$ninja_calls; else want=$ctest_j calls=$ctest_calls; fi
    want=${want//CORES/$cores}
    n=$(grep -c "^$program " "$work/calls")
    [ "$n" -eq "$calls" ] || fail "$what: $n calls of $program, not $calls"
    while IFS= read -r call; do
      if [ "$want" = none ]; then
        [[ $call != *" -j"* ]] || fail "$what: $call"
      else
        if [[ " $call " != *" $want "* ]]; then
          fail "$what: '$call' lacks $want"
        elif [ "$(grep -o -- ' -j' <<< "$call" | wc -l)" -ne 1 ]; then
          fail "$what: '$call' has more than one -j"
        fi
      fi
    done < <(grep "^$program " "$work/calls")
  done
done <<'CASES'
test.sh|-|-j CORES|3|-jCORES|2|0
test.sh|CMAKE_BUILD_PARALLEL_LEVEL=3|-j 3|3|-jCORES|2|0
test.sh|CTEST_PARALLEL_LEVEL=2|-j CORES|3|-j2|2|0
build.sh|-|none|1|-|0|0
build.sh|CMAKE_BUILD_PARALLEL_LEVEL=3|-j 3|1|-|0|0
build-windows-dll.sh|CMAKE_BUILD_PARALLEL_LEVEL=3|-j 3|1|-|0|0
test-sanitize.sh|CTEST_PARALLEL_LEVEL=2|none|1|-j2|1|0
test.sh|CMAKE_BUILD_PARALLEL_LEVEL= CTEST_PARALLEL_LEVEL=|-j CORES|3|-jCORES|2|0
build.sh|CMAKE_BUILD_PARALLEL_LEVEL=|none|1|-|0|0
test-sanitize.sh|CTEST_PARALLEL_LEVEL=|none|1|-jCORES|1|0
test.sh|CTEST_PARALLEL_LEVEL=all|-|0|-|0|2
test.sh|CMAKE_BUILD_PARALLEL_LEVEL=0|-|0|-|0|2
build.sh|CMAKE_BUILD_PARALLEL_LEVEL=-4|-|0|-|0|2
test-sanitize.sh|CTEST_PARALLEL_LEVEL=2x|-|0|-|0|2
CASES

[ "$failures" -eq 0 ] && echo "parallel levels: all cases pass"
exit "$failures"
