#!/usr/bin/env bash
# Stopped by INT, TERM or HUP, each script of tools/ that starts programs
# ends them, and what they started, before it ends itself with 128 + the
# signal's number: several at once (compare-plans.sh runs cases side by
# side, bench-milp.sh three runs), one in the foreground (ninja under
# build.sh), one started by another script (test.sh runs build.sh), the
# bad-input sweep's runs (in Python, three at once), and one that shrugs
# off TERM (ended by KILL after about five seconds). A folder
# the script removes at its end is gone; one it keeps stays. Its caller's
# process group is left alone.
# The scripts run as copies, on stand-ins: a build folder whose zandrel-run
# and zandrel-genlib are small scripts, and cmake, ninja, ctest, valgrind
# and cbc on PATH; nothing is built or planned.
set -uo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source-path=SCRIPTDIR source=lib/tool_test.sh
source "$here/tests/tools/lib/tool_test.sh"

mkdir -p "$work/tools" "$work/stubs" "$work/build" "$work/db" "$work/examples"
cp -p "$here"/tools/*.sh "$here"/tools/*.py "$here"/tools/lsan-suppressions.txt "$work/tools/"
cp -pR "$here"/tools/lib "$work/tools/"
# The bad-input sweep makes its libraries from the schema and the examples.
cp -p "$here"/db/schema.sql "$work/db/"
cp -p "$here"/examples/*.sql "$work/examples/"
touch "$work/build/libzandrel.so"

# The stand-in at work: starts a program of its own, notes both pids in
# $PIDS and waits until stopped. With STUBBORN set, both ignore TERM.
cat > "$work/at-work" <<'STUB'
#!/usr/bin/env bash
[ -z "${STUBBORN:-}" ] || trap '' TERM
sleep 1000 &
echo "$$ $!" >> "$PIDS"
wait
STUB
chmod +x "$work/at-work"
for program in ninja ctest valgrind cbc; do cp -p "$work/at-work" "$work/stubs/$program"; done
cp -p "$work/at-work" "$work/build/zandrel-run"
cat > "$work/stubs/cmake" <<'STUB'
#!/usr/bin/env bash
while [ $# -gt 0 ]; do [ "$1" != -B ] || mkdir -p "$2"; shift; done
STUB
# The library a script plans from: the request row its SQL sets.
cat > "$work/build/zandrel-genlib" <<'STUB'
#!/usr/bin/env bash
while [ $# -gt 0 ]; do [ "$1" != --out ] || out=$2; shift; done
sqlite3 "$out" "CREATE TABLE REQUEST (REQUEST_TYPE, SCENARIO_CD, OPT_ALGORITHM_CD); INSERT INTO REQUEST VALUES ('OPT', 0, 0);"
STUB
printf '#!/bin/sh\necho "0.01 seconds"\n' > "$work/build/zandrel-rawread"
# It ends as a run ends, so that bench-milp goes on to the runs it stops.
cat > "$work/build/zandrel-milp-mps" <<'STUB'
#!/usr/bin/env bash
while [ $# -gt 0 ]; do [ "$1" != --mps ] || touch "$2/milp-1.mps"; shift; done
echo "return code 0" >&2
STUB
chmod +x "$work/stubs/"* "$work/build/"*

# SCRIPT; ITS ARGUMENTS (BUILD: the stand-in build; - none); ENVIRONMENT (-
# none); the lines of pids to wait for (one a stand-in at work); the signals
# sent, one run each; its temporary folder after the stop (empty: none left,
# kept: the one it names stays).
while IFS=';' read -r script args environment lines signals folder; do
  [ "$args" != - ] || args=
  [ "$environment" != - ] || environment=
  args=${args//BUILD/$work/build}
  args=${args//TMP/$work/tmp}
  environment=${environment//BUILD/$work/build}
  for sig in $signals; do
    what="$script $args ($environment) by $sig"
    rm -rf -- "$work/pids" "$work/tmp"
    mkdir -p "$work/tmp"
    # shellcheck disable=SC2086
    PIDS=$work/pids TMPDIR=$work/tmp PATH="$work/stubs:$PATH" \
      signal_tool "$what" "$sig" "$work/pids" "$lines" env $environment "$work/tools/$script" $args || continue
    number=$(kill -l "$sig")
    [ "$status" -eq $((128 + number)) ] || fail "$what: status $status, not $((128 + number)): $(tail -3 "$work/stderr")"
    left_running "$what" "$work/pids"
    case $folder in
      empty) [ -z "$(ls -A "$work/tmp")" ] || fail "$what: left $(ls -A "$work/tmp")" ;;
      kept) [ "$(ls -A "$work/tmp" | wc -l)" -eq 1 ] || fail "$what: the folder it keeps: $(ls -A "$work/tmp")" ;;
    esac
  done
done <<'CASES'
compare-plans.sh;--only ^(opt|ldo)-none-s0$ BUILD BUILD;JOBS=2;4;TERM INT HUP;kept
compare-plans.sh;--only ^opt-none-s0$ BUILD BUILD;STUBBORN=1;2;TERM;kept
bench-load.sh;10;ZDL_BIN=BUILD;1;TERM HUP;empty
bench-milp.sh;10;ZDL_BIN=BUILD;3;TERM;kept
bench-import-instructions.sh;--stores 1 BUILD BUILD;-;1;TERM INT;empty
build.sh;-;-;1;TERM;empty
build-windows-dll.sh;-;-;1;TERM;empty
test-sanitize.sh;-;-;1;HUP;empty
test.sh;-;-;1;INT;empty
example.sh;-;-;1;TERM;empty
sweep-bad-input.py;--count 3 -j 3 --build BUILD --out TMP/sweep;-;3;TERM INT HUP;kept
CASES

# The script's own process group is its caller's: a process of the caller
# there (the sentinel) outlives the stop.
rm -f -- "$work/pids" "$work/sentinel"
set -m
(
  sleep 1000 &
  echo "$!" > "$work/sentinel"
  PIDS=$work/pids PATH="$work/stubs:$PATH" "$work/tools/build.sh" > /dev/null 2>&1 &
  echo "$!" > "$work/script"
  wait "$!"
  echo "$?" > "$work/status"
) &
caller=$!
set +m
if wait_until test -s "$work/pids"; then
  kill -TERM "$(cat "$work/script")"
  wait_until test -s "$work/status"
  [ "$(cat "$work/status" 2>/dev/null)" = 143 ] || fail "in the caller's group: status $(cat "$work/status" 2>/dev/null)"
  running "$(cat "$work/sentinel")" || fail "in the caller's group: the caller's process was stopped too"
  left_running "in the caller's group" "$work/pids"
else
  fail "in the caller's group: ninja never started"
fi
kill -KILL -- "-$caller" 2>/dev/null
wait "$caller"

[ "$failures" -eq 0 ] && echo "stopping what the tools started: all cases pass"
exit "$failures"
