#!/usr/bin/env bash
# tools/sweep-bad-input.py writes under --out, which is kept from sweep to
# sweep: a link, a hard link or a FIFO under a name it writes there (its
# lists, a base library, a kept case's files) is replaced as a name, never
# written through or waited on, and the sweep goes on; a link at --out or
# at one of its folders is refused (status 2) and the folder it leads to
# left as it was. It removes only what it made: an earlier case folder
# that holds anything besides the sweep's own files is left whole and
# named, and a folder where it writes a file stops it. A run that gave no
# result is counted as one, and its tables are not checked as a plan.
# The build is a stand-in whose zandrel-run ends as a run ends and plans
# nothing.
set -uo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source-path=SCRIPTDIR source=lib/tool_test.sh
source "$here/tests/tools/lib/tool_test.sh"

mkdir -p "$work/tools" "$work/build" "$work/db" "$work/examples"
cp -p "$here"/tools/*.py "$here"/tools/lsan-suppressions.txt "$work/tools/"
cp -p "$here"/db/schema.sql "$work/db/"
cp -p "$here"/examples/*.sql "$work/examples/"
touch "$work/build/libzandrel.so"
printf '#!/bin/sh\necho "return code 0" >&2\n' > "$work/build/zandrel-run"
chmod +x "$work/build/zandrel-run"
sweep() {
  timeout "$hang_seconds" "$work/tools/sweep-bad-input.py" --count 2 -j 2 --keep --build "$work/build" --out "$work/out" \
    > "$work/stdout" 2> "$work/stderr"
}

mkdir -p "$work/outside"
for kind in symlink fifo hardlink; do
  what="$kind in --out"
  outside_bytes="the planner's notes"
  echo "$outside_bytes" > "$work/outside/file"
  rm -rf -- "$work/out"
  sweep || fail "$what: the first sweep: status $?: $(tail -3 "$work/stderr")"
  # Where the sweep makes a folder too (a case's, its first-run/): a link,
  # a FIFO or a file of several names there is removed as a name.
  names=(runs.jsonl summary.txt findings.txt cases/s1-00000/lib.db cases/s1-00000/case.json
    cases/s1-00000/stderr.txt "base/$(cd "$work/out/base" && ls | head -1)" cases/s1-00000/first-run
    cases/s1-00001)
  for name in "${names[@]}"; do
    rm -rf -- "${work:?}/out/$name"
    plant "$kind" "$work/out/$name"
  done
  sweep
  status=$?
  for name in "${names[@]}"; do check_replaced "$what: $name" "$kind" "$work/out/$name" 0; done
  [ -d "$work/out/cases/s1-00001" ] || fail "$what: no case folder at cases/s1-00001"
  [ -z "$(find "$work/out" -name '.*')" ] || fail "$what: left beside: $(find "$work/out" -name '.*')"
done

# A link at one of its folders, to a folder outside: refused, before it
# runs anything.
for name in cases base; do
  rm -rf -- "$work/out" "$work/outside"
  mkdir -p "$work/out" "$work/outside"
  ln -s "$work/outside" "$work/out/$name"
  sweep
  status=$?
  [ "$status" -eq 2 ] || fail "a link at $name: status $status, not 2: $(tail -3 "$work/stderr")"
  [ -z "$(ls -A "$work/outside")" ] || fail "a link at $name: written into the folder outside"
done

# --out itself a link to a folder: refused, before it runs anything,
# whether the folder it leads to is empty or an earlier --out.
for earlier in no yes; do
  what="--out a link to a folder (an earlier --out there: $earlier)"
  rm -rf -- "$work/out" "$work/outside"
  mkdir -p "$work/outside"
  [ "$earlier" = no ] || mkdir "$work/outside/base" "$work/outside/cases"
  ln -s "$work/outside" "$work/out"
  sweep
  status=$?
  [ "$status" -eq 2 ] || fail "$what: status $status, not 2: $(tail -3 "$work/stderr")"
  [ -z "$(find "$work/outside" -mindepth 1 ! -path "$work/outside/base" ! -path "$work/outside/cases")" ] ||
    fail "$what: written through it: $(find "$work/outside")"
done
rm -f -- "$work/out"
# A relative --out is taken from the folder the sweep runs in.
(cd "$work" && timeout "$hang_seconds" "$work/tools/sweep-bad-input.py" --count 1 --build "$work/build" \
  --out rel-out > "$work/stdout" 2> "$work/stderr")
status=$?
[ "$status" -eq 0 ] || fail "a relative --out: status $status: $(tail -3 "$work/stderr")"
[ -f "$work/rel-out/summary.txt" ] || fail "a relative --out: no summary.txt in it"

# A folder where the sweep writes a file is not its to remove: it stops
# the sweep (status 2), the folder and what it holds left as they were.
rm -rf -- "$work/out"
sweep || fail "a folder at a file's name: the first sweep: status $?: $(tail -3 "$work/stderr")"
for name in runs.jsonl summary.txt findings.txt "base/$(cd "$work/out/base" && ls | head -1)"; do
  rm -f -- "$work/out/$name"
  mkdir "$work/out/$name"
  echo "the planner's notes" > "$work/out/$name/notes.txt"
  sweep
  status=$?
  [ "$status" -eq 2 ] || fail "a folder at $name: status $status, not 2: $(tail -3 "$work/stderr")"
  grep -q "the planner's notes" "$work/out/$name/notes.txt" 2>/dev/null || fail "a folder at $name: removed"
  grep -qF "$work/out/$name" "$work/stderr" || fail "a folder at $name: not named: $(tail -3 "$work/stderr")"
  rm -rf -- "${work:?}/out/$name"
done

# An earlier case folder (cases/ID, with --replay replay/ID) is replaced
# when it holds only what the sweep writes there, each name of the kind
# the sweep makes at it (a link or a FIFO there is replaced as a name);
# anything else there is the planner's (notes, a file where the sweep makes
# a folder, a folder or a socket where it writes a file, a file where the
# case folder goes): the folder is left whole and named with what it
# holds, the run's new folder is not left beside it, and the sweep ends
# with status 1. Each line: what is planted in the earlier cases/s1-00000
# (- for the folder itself), its kind, and the words that name it after the
# folder's name.
foreign_cases='notes.txt|file|holds notes.txt
first-run/notes.txt|file|holds first-run/notes.txt
second/drafts/notes.txt|file|holds second/drafts/
drafts/notes.txt|file|holds drafts/
lib.db/notes.txt|file|holds lib.db/
first-run|file|holds first-run
second|file|holds second
log.txt|folder|holds log.txt/
second/stderr.txt|folder|holds second/stderr.txt/
case.json|socket|holds case.json
-|file|is a file'
# What an earlier sweep may have left in a case folder besides what the
# stand-in's runs leave.
sweeps_own='lib.db-journal first-run/log.txt first-run/stderr.txt second/lib.db second/stdout.txt core'
# plant_planners KIND PATH: the planner's file, folder (their notes in it)
# or socket at PATH.
plant_planners() {
  mkdir -p "$(dirname "$2")"
  case $1 in
    file) echo "the planner's notes" > "$2" ;;
    folder) mkdir "$2" && echo "the planner's notes" > "$2/notes.txt" ;;
    socket) python3 -c 'import socket, sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])' "$2" ;;
  esac
}
# tree_ids PATH: each name under PATH with its kind and inode, which a
# replacement changes even with equal bytes.
tree_ids() { find "$1" -printf '%P %y %i\n' | sort; }
rm -rf -- "$work/out"
while IFS='|' read -r plant kind named; do
  what="a kept case holding $plant ($kind)"
  sweep || fail "$what: the first sweep: status $?: $(tail -3 "$work/stderr")"
  earlier=$work/out/cases/s1-00000
  rm -f -- "$earlier/lib.db"
  at=$earlier/$plant
  [ "$plant" != - ] || at=$earlier
  rm -rf -- "$at"
  plant_planners "$kind" "$at"
  rm -rf -- "$work/before"
  cp -a "$earlier" "$work/before"
  tree_ids "$earlier" > "$work/before-ids"
  mkdir -p "$work/out/cases/s1-00001/first-run" "$work/out/cases/s1-00001/second"
  for name in $sweeps_own case.sql; do echo "an earlier sweep's" > "$work/out/cases/s1-00001/$name"; done
  sweep
  status=$?
  [ "$status" -eq 1 ] || fail "$what: status $status, not 1: $(tail -3 "$work/stderr")"
  # diff names two sockets as differing, whatever they are.
  changed=$(diff -r "$work/before" "$earlier" 2>&1 | grep -v ' is a socket while file .* is a socket$')
  [ -z "$changed" ] || fail "$what: the folder changed: $(head -5 <<< "$changed")"
  tree_ids "$earlier" 2> /dev/null | cmp -s - "$work/before-ids" || fail "$what: something in it was replaced"
  grep -qF "$earlier $named," "$work/stderr" || fail "$what: not named so: $(tail -3 "$work/stderr")"
  grep -qF "$earlier $named," "$work/out/summary.txt" || fail "$what: not in summary.txt"
  if [ ! -f "$work/out/cases/s1-00001/case.json" ] || grep -rq "an earlier sweep's" "$work/out/cases/s1-00001"; then
    fail "$what: the folder of the sweep's own files beside it was not replaced"
  fi
  [ -z "$(find "$work/out" -name '.*')" ] || fail "$what: left beside: $(find "$work/out" -name '.*')"
  rm -rf -- "$earlier"
done <<< "$foreign_cases"

replay() {
  timeout "$hang_seconds" "$work/tools/sweep-bad-input.py" --replay s1-00000 --build "$work/build" \
    --out "$work/out" > "$work/stdout" 2> "$work/stderr"
}
rm -rf -- "$work/out"
sweep || fail "replay: the sweep: status $?: $(tail -3 "$work/stderr")"
replay || fail "replay: the first replay: status $?: $(tail -3 "$work/stderr")"
earlier=$work/out/replay/s1-00000
mkdir -p "$earlier/first-run" "$earlier/second"
for name in $sweeps_own case.sql; do echo "an earlier sweep's" > "$earlier/$name"; done
replay || fail "a replay over the sweep's own files: status $?: $(tail -3 "$work/stderr")"
! grep -rq "an earlier sweep's" "$earlier" || fail "a replay over the sweep's own files: not replaced"
echo "the planner's notes" > "$earlier/notes.txt"
rm -rf -- "$work/before"
cp -a "$earlier" "$work/before"
replay
status=$?
[ "$status" -eq 1 ] || fail "a replay over a planner's notes: status $status, not 1: $(tail -3 "$work/stderr")"
diff -r "$work/before" "$earlier" > /dev/null || fail "a replay over a planner's notes: the folder changed"
grep -qF "$earlier holds notes.txt," "$work/stderr" ||
  fail "a replay over a planner's notes: not named: $(tail -3 "$work/stderr")"
[ -z "$(find "$work/out" -name '.*')" ] || fail "a replay over a planner's notes: left beside: $(find "$work/out" -name '.*')"

# A stop (INT, TERM, HUP) of a sweep over an earlier --out, sent by one
# run while the other workers make case folders and their libraries (and
# a replay's, in the foreground), leaves nothing it made beside a name
# (cases/.ID.XXXXXXXX, replay/.ID.XXXXXXXX, a list's new file), and only
# that: a planner's folder named like one stays; each earlier case folder
# is there, the earlier one or this sweep's, whole. The stand-in ends its
# runs at once as runs end; the one that makes the STOP_AT-th call sends
# the sweep the signal STOP.
mkdir -p "$work/build-stops"
touch "$work/build-stops/libzandrel.so"
cat > "$work/build-stops/zandrel-run" <<'STANDIN'
#!/bin/sh
echo call >> "$CALLS"
if [ -n "${STOP_AT:-}" ] && [ "$(wc -l < "$CALLS")" -ge "$STOP_AT" ] && mkdir "$CALLS.sent" 2> /dev/null; then
  kill -s "$STOP" "$PPID"
fi
echo "return code 0" >&2
STANDIN
chmod +x "$work/build-stops/zandrel-run"
stops_sweep() {
  rm -rf -- "$work/calls" "$work/calls.sent"
  CALLS=$work/calls timeout "$hang_seconds" "$work/tools/sweep-bad-input.py" --build "$work/build-stops" \
    --out "$work/out" "$@" > "$work/stdout" 2> "$work/stderr"
}
replayed='s1-00000 s1-00001 s1-00002 s1-00003'
rm -rf -- "$work/out"
# shellcheck disable=SC2086
if stops_sweep --count 80 --keep && stops_sweep --replay $replayed; then
  planners=$work/out/cases/.s1-00003.planner
  mkdir "$planners"
  echo "the planner's notes" > "$planners/notes.txt"
  while IFS='|' read -r sig at args; do
    what="a stop by $sig at run $at of $args"
    # shellcheck disable=SC2086
    STOP=$sig STOP_AT=$at stops_sweep $args
    status=$?
    [ "$status" -eq $((128 + $(kill -l "$sig"))) ] ||
      fail "$what: status $status, not that of the stop: $(tail -3 "$work/stderr")"
    left=$(find "$work/out" -name '.*' ! -path "$planners" ! -path "$planners/*")
    if [ -n "$left" ]; then
      fail "$what: left beside: $left"
      xargs -d '\n' rm -rf -- <<< "$left"
    fi
    grep -qx "the planner's notes" "$planners/notes.txt" 2> /dev/null || fail "$what: the planner's folder removed"
    for id in $(seq -f 's1-%05g' 0 79); do
      [ -f "$work/out/cases/$id/case.json" ] || fail "$what: cases/$id is not there whole"
    done
    for id in $replayed; do
      [ -f "$work/out/replay/$id/case.json" ] || fail "$what: replay/$id is not there whole"
    done
  done <<STOPS
TERM|3|--count 80 -j 8 --keep
INT|9|--count 80 -j 8 --keep
HUP|15|--count 80 -j 8 --keep
TERM|21|--count 80 -j 8 --keep
TERM|2|--replay $replayed
STOPS
else
  fail "stops: the earlier sweep: status $?: $(tail -3 "$work/stderr")"
fi

# A run that gave no result is counted as one ("no-result"), never by the
# return code it may have written, and its tables are not checked as a
# plan. This stand-in leaves an infinite number in a result table, which a
# run that gave a result is faulted for ("nonfinite"), and ends as a line
# of run_endings says (END_LINES, END_STATUS); its first FIRST_CALLS calls
# end as a run that gave "return code 0", and with NUMBER set each call
# leaves the number of the call instead.
mkdir -p "$work/build-ends"
touch "$work/build-ends/libzandrel.so"
cat > "$work/build-ends/zandrel-run" <<'STANDIN'
#!/bin/sh
# Called as --module M --lib sweep=LIB --log LOG STATEMENT.
calls=$(($(cat "$CALLS" 2>/dev/null || echo 0) + 1))
echo "$calls" > "$CALLS"
python3 -c 'import sqlite3, sys
con = sqlite3.connect(sys.argv[1])
con.execute("CREATE TABLE IF NOT EXISTS RES_STANDIN (X REAL)")
con.execute("INSERT INTO RES_STANDIN VALUES (?)", (float(sys.argv[2]),))
con.commit()' "${4#sweep=}" "${NUMBER:+$calls}${NUMBER:-inf}" || exit 99
if [ "$calls" -le "${FIRST_CALLS:-0}" ]; then
  echo "return code 0" >&2
  exit 0
fi
printf '%b' "$END_LINES" >&2
exit "$END_STATUS"
STANDIN
chmod +x "$work/build-ends/zandrel-run"
# sweep_ends ARGS...: one unchanged case through that stand-in; its result
# as lines "outcome" and "class: signature" in $work/result.
sweep_ends() {
  rm -f -- "$work/calls"
  CALLS=$work/calls timeout "$hang_seconds" "$work/tools/sweep-bad-input.py" --count 1 -j 1 --no-mutations \
    --build "$work/build-ends" --out "$work/out" "$@" > "$work/stdout" 2> "$work/stderr"
  status=$?
  python3 -c 'import json, sys
r = json.loads(open(sys.argv[1]).readline())
print(r["outcome"])
for f in r["findings"]:
    print(f["class"] + ": " + f["signature"])' "$work/out/runs.jsonl" > "$work/result" 2>&1
}
rm -rf -- "$work/out"
while IFS='|' read -r lines end_status named; do
  what="a run that ends with '$lines' and exit status $end_status"
  END_LINES=$lines END_STATUS=$end_status sweep_ends
  [ "$status" -eq 0 ] || fail "$what: status $status: $(tail -3 "$work/stderr")"
  outcome=$(head -1 "$work/result")
  if [ "$named" = - ]; then
    case $end_status in 0) expected=ok ;; 1) expected=warning ;; *) expected=fatal ;; esac
    [ "$outcome" = "$expected" ] || fail "$what: outcome $outcome, not $expected: $(cat "$work/result")"
    grep -qx 'nonfinite: RES_STANDIN.X' "$work/result" ||
      fail "$what: its tables were not checked: $(cat "$work/result")"
  else
    [ "$outcome" = no-result ] || fail "$what: outcome $outcome, not no-result: $(cat "$work/result")"
    grep -qxE "(no-rc|exit-status): $named" "$work/result" ||
      fail "$what: not named \"$named\": $(cat "$work/result")"
    ! grep -q '^nonfinite' "$work/result" || fail "$what: its tables were checked as a plan: $(cat "$work/result")"
    grep -q '^outcome: ok 0, warning 0, fatal 0, no-result 1 ' "$work/stdout" ||
      fail "$what: not counted so: $(grep '^outcome' "$work/stdout")"
  fi
done <<< "$run_endings"

# --twice: a second run that gave no result is named, and its tables are
# not compared with the first run's (they differ, as a nondeterministic
# plan's would); two runs that gave a result and differ are still found.
NUMBER=1 FIRST_CALLS=1 END_LINES='return code 0\n' END_STATUS=1 sweep_ends --twice --codes 0
[ "$status" -eq 0 ] || fail "--twice: status $status: $(tail -3 "$work/stderr")"
grep -qx 'exit-status: the second run: exit status 1 with return code 0' "$work/result" ||
  fail "--twice: the second run that gave no result not named: $(cat "$work/result")"
! grep -q '^nondeterministic' "$work/result" ||
  fail "--twice: a run without a result compared: $(cat "$work/result")"
NUMBER=1 FIRST_CALLS=2 sweep_ends --twice --codes 0
grep -q '^nondeterministic' "$work/result" || fail "--twice: two different plans not found: $(cat "$work/result")"

[ "$failures" -eq 0 ] && echo "sweep-bad-input: all cases pass"
exit "$failures"
