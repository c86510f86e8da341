#!/usr/bin/env bash
# Every script under tools/ answers -h and --help with its usage on standard
# output and status 0, and an unknown option, wherever it stands, with its
# usage on standard error and a non-zero status, before it builds, installs,
# runs or writes anything.
# Each runs as a copy in a folder with no checkout around it, and the
# programs a script builds, installs or runs with are stand-ins on PATH that
# note their call: a script that went on past its arguments calls one of
# them, or leaves a file (a build folder, a temporary one) behind.
set -uo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source-path=SCRIPTDIR source=lib/tool_test.sh
source "$here/tests/tools/lib/tool_test.sh"

# The copy and everything it may write into lie in $box; what the test
# notes of each call, in $seen beside it.
box=$work/box
seen=$work/seen
mkdir -p "$box/tools" "$box/stubs" "$box/cwd" "$box/tmp" "$seen"
cp -p "$here"/tools/*.sh "$here"/tools/*.py "$box/tools/"
cp -pR "$here"/tools/lib "$box/tools/"
for program in cmake ninja ctest sqlite3 apt-get sudo setarch cbc make c++ g++ x86_64-w64-mingw32-g++; do
  printf '#!/bin/sh\necho "%s $*" >> "%s/called"\nexit 1\n' "$program" "$seen" > "$box/stubs/$program"
  chmod +x "$box/stubs/$program"
done
tree_of() { (cd "$box" && find . | LC_ALL=C sort); }
before=$(tree_of)

# run SCRIPT ARG...: the copy, from an empty folder, with the stand-ins first
# on PATH and temporary files kept inside the copy's folder.
run() {
  local script=$1
  shift
  (cd "$box/cwd" && PATH="$box/stubs:$PATH" TMPDIR="$box/tmp" timeout "$hang_seconds" "$box/tools/$script" "$@" \
    > "$seen/stdout" 2> "$seen/stderr")
}
# Nothing built, installed, run or written.
did_nothing() {  # WHAT
  [ ! -e "$seen/called" ] || { fail "$1: called $(tr '\n' ';' < "$seen/called")"; rm -f -- "$seen/called"; }
  [ "$(tree_of)" = "$before" ] || fail "$1: left files: $(diff <(echo "$before") <(tree_of) | grep '^>' | tr '\n' ' ')"
}

# refused SCRIPT ARG...: a non-zero status and the usage on standard error,
# nothing on standard output, nothing built, run or written.
refused() {
  local what="$*" status
  run "$@"; status=$?
  [ "$status" -ne 0 ] || fail "$what: status 0"
  grep -qi 'usage: ' "$seen/stderr" || fail "$what: no usage on standard error"
  [ ! -s "$seen/stdout" ] || fail "$what: wrote to standard output: $(head -3 "$seen/stdout")"
  did_nothing "$what"
}

scripts=()
for path in "$here"/tools/*.sh "$here"/tools/*.py; do scripts+=("$(basename "$path")"); done
[ ${#scripts[@]} -ge 13 ] || fail "only ${#scripts[@]} scripts found"
for script in "${scripts[@]}"; do
  for help in --help -h; do
    run "$script" "$help"; status=$?
    [ "$status" -eq 0 ] || fail "$script $help: status $status"
    grep -qi '^usage: ' "$seen/stdout" || fail "$script $help: no usage on standard output"
    grep -qi 'exit status' "$seen/stdout" || fail "$script $help: the usage says nothing of the exit status"
    [ ! -s "$seen/stderr" ] || fail "$script $help: wrote to standard error: $(head -3 "$seen/stderr")"
    did_nothing "$script $help"
  done
  refused "$script" --no-such-option
done

# An unknown option anywhere, or an option without its value, is refused as
# at once: after the words a script takes (a folder that would be made, a
# build that would start), and among the options tools/test-sanitize.sh
# passes on to ctest, which would run every test whatever it was given.
while read -r script args; do
  # shellcheck disable=SC2086
  refused "$script" $args
done <<'CASES'
test-sanitize.sh -R
test-sanitize.sh -R host --bogus
test-sanitize.sh -j many
test-sanitize.sh -V -LE
check-identical.sh capture --bogus
check-identical.sh repeat -x
check-identical.sh compare a --bogus
compare-plans.sh a --bogus
compare-plans.sh --only x a -b
run-transcripts.sh out --bogus
bench-load.sh 250 --bogus
bench-milp.sh 20 --bogus
sweep-bad-input.py --count 1 --bogus
CASES

[ "$failures" -eq 0 ] && echo "usage of ${#scripts[@]} scripts: all cases pass"
exit "$failures"
