#!/usr/bin/env bash
# tools/compare-plans.sh passes a case only when both runs gave a result: a
# run that could not load its module, died by a signal or ended without a
# return code fails its case, named with what the runner said, counted, and
# the script fails; so does a library that could not be made, and a case
# whose earlier folder in a kept ZDL_OUT holds what the tool did not write.
# The builds are stand-ins: zandrel-run in folders a/ and b/ does what
# RUN_a or RUN_b says, and zandrel-genlib what GENLIB says.
set -uo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
tool=$here/tools/compare-plans.sh
# shellcheck source-path=SCRIPTDIR source=lib/tool_test.sh
source "$here/tests/tools/lib/tool_test.sh"

mkdir -p "$work/a" "$work/b"
# ok: writes a result table and ends as a run ends (or as END_LINES and
# END_STATUS say, tool_test.sh); load: the runner's own
# failure to load its module (exit status 3, no return code); crash: dies
# by a signal before its return code; mute: ends 0 without one.
cat > "$work/a/zandrel-run" <<'STUB'
#!/usr/bin/env bash
mode=RUN_$(basename "$(dirname "$0")")
lib=${2#*=}
case ${!mode:-ok} in
  ok)
    sqlite3 "$lib" "CREATE TABLE RES_STUB (X); INSERT INTO RES_STUB VALUES (1);"
    printf '%b' "${END_LINES:-return code 0\n}" >&2
    exit "${END_STATUS:-0}" ;;
  load) printf 'zandrel-run: cannot load module: libzandrel.so: cannot open shared object file\nusage: ...\n' >&2; exit 3 ;;
  crash) echo "Processing Delivery 1"; kill -SEGV $$ ;;
  mute) ;;
esac
STUB
cp "$work/a/zandrel-run" "$work/b/zandrel-run"
cat > "$work/genlib" <<'STUB'
#!/usr/bin/env bash
while [ $# -gt 0 ]; do [ "$1" != --out ] || out=$2; shift; done
if [ "${GENLIB:-ok}" = fail ]; then echo "zandrel-genlib: --stores must be at least 1" >&2; exit 2; fi
sqlite3 "$out" "CREATE TABLE REQUEST (REQUEST_TYPE, SCENARIO_CD, OPT_ALGORITHM_CD); INSERT INTO REQUEST VALUES ('OPT', 0, 0);"
STUB
chmod +x "$work/a/zandrel-run" "$work/b/zandrel-run" "$work/genlib"

# RUN_a | RUN_b | GENLIB | exit status | a line the output must hold | a
# line it must not hold ('-' none).
while IFS='|' read -r run_a run_b genlib expected line never; do
  what="A $run_a, B $run_b, genlib $genlib"
  rm -rf -- "$work/out"
  RUN_a=$run_a RUN_b=$run_b GENLIB=$genlib ZDL_GENLIB=$work/genlib ZDL_OUT=$work/out \
    timeout "$hang_seconds" "$tool" --only '^opt-none-s0$' "$work/a" "$work/b" > "$work/stdout" 2> "$work/stderr"
  status=$?
  [ "$status" -eq "$expected" ] || fail "$what: status $status, not $expected: $(cat "$work/stdout" "$work/stderr")"
  grep -qF -- "$line" "$work/stdout" || fail "$what: no line '$line': $(cat "$work/stdout" "$work/stderr")"
  [ "$never" = - ] || ! grep -qF -- "$never" "$work/stdout" || fail "$what: a line '$never': $(cat "$work/stdout")"
done <<'CASES'
ok|ok|ok|0|1 cases: 1 same, 0 differ, 0 vary from run to run, 0 timed out, 0 gave no result|FAILED
load|load|ok|1|FAILED   opt-none-s0: A exit status 3, no return code: zandrel-run: cannot load module: libzandrel.so|same     opt-none-s0
load|load|ok|1|1 cases: 0 same, 0 differ, 0 vary from run to run, 0 timed out, 1 gave no result|same     opt-none-s0
ok|load|ok|1|B exit status 3, no return code: zandrel-run: cannot load module|A exit status
crash|crash|ok|1|A exit status 139 (SIGSEGV), no return code: Processing Delivery 1|same     opt-none-s0
ok|mute|ok|1|B exit status 0, no return code|same     opt-none-s0
ok|ok|fail|1|NO LIBRARY opt-none-s0: |timed out, 0 gave no result
ok|ok|fail|1|ended with exit status 2: zandrel-genlib: --stores must be at least 1|same     opt-none-s0
CASES

# Both runs end as run_endings says: a run whose exit status is not its
# return code's gave no result and is named with both, never "same".
while IFS='|' read -r end_lines end_status named; do
  what="runs ending '$end_lines' with $end_status"
  rm -rf -- "$work/out"
  END_LINES=$end_lines END_STATUS=$end_status ZDL_GENLIB=$work/genlib ZDL_OUT=$work/out \
    timeout "$hang_seconds" "$tool" --only '^opt-none-s0$' "$work/a" "$work/b" > "$work/stdout" 2> "$work/stderr"
  status=$?
  if [ "$named" = - ]; then
    [ "$status" -eq 0 ] && grep -qF "1 cases: 1 same," "$work/stdout" ||
      fail "$what: status $status: $(cat "$work/stdout" "$work/stderr")"
  else
    [ "$status" -eq 1 ] && grep -qF "FAILED   opt-none-s0: A $named" "$work/stdout" &&
      grep -qF "; B $named" "$work/stdout" && ! grep -qF "same     opt-none-s0" "$work/stdout" ||
      fail "$what: status $status: $(cat "$work/stdout" "$work/stderr")"
  fi
done <<<"$run_endings"

# A case's result from an earlier run in a kept ZDL_OUT is not this run's:
# with the library not made now, the earlier "same" does not count.
rm -rf -- "$work/out"
ZDL_GENLIB=$work/genlib ZDL_OUT=$work/out "$tool" --only '^opt-none-s0$' "$work/a" "$work/b" > /dev/null 2>&1 ||
  fail "first run in a kept folder: status $?"
GENLIB=fail ZDL_GENLIB=$work/genlib ZDL_OUT=$work/out "$tool" --only '^opt-none-s0$' "$work/a" "$work/b" \
  > "$work/stdout" 2>&1
status=$?
[ "$status" -eq 1 ] && grep -q "0 same, .* 1 gave no result" "$work/stdout" ||
  fail "second run in a kept folder: status $status: $(cat "$work/stdout")"

# A kept ZDL_OUT may hold anything under a case's names: a link or a FIFO
# there is replaced as a name, never written through or waited on (a run's
# log is opened before its time limit starts), and a hard link's other
# name keeps its bytes; the run goes on. A link at the case's folder leads
# to a folder outside, which stays as it was.
names=(a.log b.log a.db b.db library.log input.db result a b)
# first_run WHAT: a new ZDL_OUT holding the case of a first run, and a
# planner's file outside it, holding outside_bytes (check_replaced).
outside_bytes="the planner's notes"
first_run() {
  rm -rf -- "$work/out" "$work/outside"
  mkdir -p "$work/outside"
  echo "$outside_bytes" > "$work/outside/file"
  ZDL_GENLIB=$work/genlib ZDL_OUT=$work/out "$tool" --only '^opt-none-s0$' "$work/a" "$work/b" > /dev/null 2>&1 ||
    fail "$1: the first run: status $?"
}
for kind in symlink fifo hardlink folder; do
  what="kept ZDL_OUT, $kind"
  first_run "$what"
  if [ "$kind" = folder ]; then
    rm -rf -- "$work/out/opt-none-s0"
    ln -s "$work/outside" "$work/out/opt-none-s0"
  else
    for name in "${names[@]}"; do
      rm -rf -- "$work/out/opt-none-s0/$name"
      plant "$kind" "$work/out/opt-none-s0/$name"
    done
  fi
  ZDL_GENLIB=$work/genlib ZDL_OUT=$work/out timeout "$hang_seconds" "$tool" --only '^opt-none-s0$' "$work/a" "$work/b" \
    > "$work/stdout" 2> "$work/stderr"
  status=$?
  if [ "$kind" = folder ]; then
    check_replaced "$what" link "$work/out/opt-none-s0" 0
  else
    for name in "${names[@]}"; do check_replaced "$what at $name" "$kind" "$work/out/opt-none-s0/$name" 0; done
  fi
  [ "$(ls -A "$work/outside")" = file ] || fail "$what: written into the folder outside: $(ls -A "$work/outside")"
  # Read only as a plain file: a FIFO left there by a tool that did not
  # replace it would hold the read for ever.
  [ -f "$work/out/opt-none-s0/result" ] && grep -qx 'same     opt-none-s0' "$work/out/opt-none-s0/result" ||
    fail "$what: no result in the case's folder"
  [ "$(ls -A "$work/out")" = opt-none-s0 ] || fail "$what: left in ZDL_OUT: $(ls -A "$work/out")"
done
# An earlier case's folder in a kept ZDL_OUT is replaced only when it is the
# tool's: marked so, and holding nothing but what the tool writes there,
# each of the kind it writes there. Anything else (a planner's notes beside
# the tables or among them, a folder of theirs, a link of theirs, a file of
# theirs named as one of the tool's folders, a folder at a file's name, the
# journal of a writer of the kept library) or a folder without the mark (an
# earlier version's) refuses the case, named with it and counted, and the
# folder is left whole. What the tool writes there (a cut run's journal
# too) is replaced, and so is a link or a FIFO at one of its names: "same".
# What is done in the folder after the first run | the words the refusal
# names it with ('-': the folder is replaced).
snapshot() {  # DIR: each name's kind, inode, size and time, each file's sum
  (cd "$1" && find . -printf '%p %y %i %s %T@\n' | LC_ALL=C sort && find . -type f -exec cksum {} + | LC_ALL=C sort)
}
case_dir=$work/out/opt-none-s0
while IFS='|' read -r change named; do
  what="an earlier case's folder, then: $change"
  first_run "$what"
  (cd "$case_dir" && eval "$change") || fail "$what: could not be done"
  before=$(snapshot "$case_dir")
  inode=$(stat -c %i -- "$case_dir")
  ZDL_GENLIB=$work/genlib ZDL_OUT=$work/out timeout "$hang_seconds" "$tool" --only '^opt-none-s0$' "$work/a" "$work/b" \
    > "$work/stdout" 2> "$work/stderr"
  status=$?
  if [ "$named" = - ]; then
    [ "$status" -eq 0 ] && grep -qx 'same     opt-none-s0' "$work/stdout" && ! grep -q REFUSED "$work/stdout" ||
      fail "$what: status $status: $(cat "$work/stdout" "$work/stderr")"
    [ "$(stat -c %i -- "$case_dir")" != "$inode" ] && [ -f "$case_dir/result" ] &&
      grep -qx 'same     opt-none-s0' "$case_dir/result" ||
      fail "$what: the earlier folder not replaced: $(ls -A "$case_dir")"
    [ ! -e "$case_dir/a.db-journal" ] || fail "$what: the cut run's journal is still there"
  else
    if [ "$status" -eq 1 ] && grep -q "0 same, .* 1 gave no result" "$work/stdout" &&
      grep -F "REFUSED  opt-none-s0: $case_dir " "$work/stdout" > "$work/refused"; then
      for word in $named; do
        grep -qF -- "$word" "$work/refused" || fail "$what: '$word' not named: $(cat "$work/stdout")"
      done
    else
      fail "$what: status $status, not refused: $(cat "$work/stdout" "$work/stderr")"
    fi
    [ "$(snapshot "$case_dir")" = "$before" ] || fail "$what: the folder changed: $(diff <(echo "$before") <(snapshot "$case_dir"))"
  fi
  [ "$(cat "$work/outside/file")" = "$outside_bytes" ] || fail "$what: the file outside changed"
  [ "$(ls -A "$work/out")" = opt-none-s0 ] || fail "$what: left in ZDL_OUT: $(ls -A "$work/out")"
done <<'CASES'
:|-
touch a.db-journal b2.db-wal a2.timeout && rm a/rc && ln -s ../../outside/file a/rc|-
rm b/rc && mkfifo b/rc && mkfifo a2|-
echo "DC minimums to check with the buyer" > notes.txt|(notes.txt)
echo "why this table differs" > a/notes.txt|(a/notes.txt)
mkdir drafts && echo draft > drafts/plan.txt|(drafts/)
mkdir a/RES_STUB2|(a/RES_STUB2)
ln -s ../outside/file notes.txt|(notes.txt)
mkfifo b/notes|(b/notes)
echo "a writer killed" > input.db-journal|(input.db-journal)
touch library.txt result.txt a.db.bak|library.txt a.db.bak result.txt
rm .made-by-compare-plans|lacks .made-by-compare-plans
rm -r a && echo "a planner's table" > a|(a)
rm -r b && echo "a planner's table" > b|(b)
echo "a planner's table" > a2|(a2)
echo "a planner's table" > b2|(b2)
echo "a planner's table" > a2 && echo "DC minimums to check with the buyer" > notes.txt|notes.txt
rm input.db && mkdir input.db|(input.db/)
rm -r ./* .made-by-compare-plans|lacks .made-by-compare-plans
CASES
# At the case's own name the tool only ever makes a folder: a planner's
# file there (of one name) refuses the case and is kept, while a hard link
# (a file of several names) is replaced as a name, its other name keeping
# its bytes, as a symbolic link is.
for kind in file hardlink; do
  what="a $kind at the case's name"
  first_run "$what"
  rm -r -- "$case_dir"
  if [ "$kind" = file ]; then echo "a planner's plan" > "$case_dir"; else ln -- "$work/outside/file" "$case_dir"; fi
  ZDL_GENLIB=$work/genlib ZDL_OUT=$work/out timeout "$hang_seconds" "$tool" --only '^opt-none-s0$' "$work/a" "$work/b" \
    > "$work/stdout" 2> "$work/stderr"
  status=$?
  if [ "$kind" = file ]; then
    [ "$status" -eq 1 ] && grep -qF "REFUSED  opt-none-s0: $case_dir is a file" "$work/stdout" ||
      fail "$what: status $status, not refused: $(cat "$work/stdout" "$work/stderr")"
    [ -f "$case_dir" ] && [ "$(cat "$case_dir")" = "a planner's plan" ] || fail "$what: the file not kept"
  else
    [ "$status" -eq 0 ] && [ -d "$case_dir" ] && grep -qx 'same     opt-none-s0' "$case_dir/result" ||
      fail "$what: status $status, not replaced: $(cat "$work/stdout" "$work/stderr")"
  fi
  [ "$(cat "$work/outside/file")" = "$outside_bytes" ] || fail "$what: the file outside changed"
  [ "$(ls -A "$work/out")" = opt-none-s0 ] || fail "$what: left in ZDL_OUT: $(ls -A "$work/out")"
done

# A stop (INT, TERM or HUP) while an earlier case's folder is being
# replaced leaves at the case's name the earlier folder whole or the new one
# whole, and nothing of the tool's beside it. The stop lands where a
# stand-in for mv or rm holds the tool: it does what the real one does,
# and, the first time its arguments match HANG (CASE for the case's folder
# in ZDL_OUT), waits to be stopped before it (before) or after it (after).
mkdir -p "$work/bin"
for cmd in mv rm; do
  printf '#!/usr/bin/env bash\nreal=%q\n' "$(command -v "$cmd")" > "$work/bin/$cmd"
  cat >> "$work/bin/$cmd" <<'STUB'
hang=
if [ -n "${HANG:-}" ] && [[ "$*" == $HANG ]] && mkdir -- "$HANG_ONCE" 2>/dev/null; then hang=$HANG_WHEN; fi
wait_for_stop() { sleep 1000 & echo "$$ $!" >> "$RUN_PIDS"; wait; }
[ "$hang" != before ] || wait_for_stop
"$real" "$@"
status=$?
[ "$hang" != after ] || wait_for_stop
exit "$status"
STUB
  chmod +x "$work/bin/$cmd"
done
# What a case's folder holds, and each file's sum, but not where or when.
contents() {  # DIR
  (cd "$1" && find . -mindepth 1 -printf '%p %y %s\n' | LC_ALL=C sort && find . -type f -exec cksum {} + | LC_ALL=C sort)
}
# signal | the command held | when | its arguments | what stands at CASE
while IFS='|' read -r sig cmd when args left; do
  what="$sig while $cmd $args ($when)"
  first_run "$what"
  before=$(snapshot "$case_dir")
  made=$(contents "$case_dir")
  inode=$(stat -c %i -- "$case_dir")
  rm -rf -- "$work/hung" "$work/pids"
  HANG=${args//CASE/$case_dir} HANG_WHEN=$when HANG_ONCE=$work/hung RUN_PIDS=$work/pids PATH=$work/bin:$PATH \
    ZDL_GENLIB=$work/genlib ZDL_OUT=$work/out \
    signal_tool "$what" "$sig" "$work/pids" 1 "$tool" --only '^opt-none-s0$' "$work/a" "$work/b" || continue
  number=$(kill -l "$sig")
  [ "$status" -eq $((128 + number)) ] || fail "$what: status $status, not $((128 + number)): $(cat "$work/stderr")"
  left_running "$what" "$work/pids"
  if [ "$left" = earlier ]; then
    [ "$(snapshot "$case_dir" 2>&1)" = "$before" ] ||
      fail "$what: the earlier folder changed: $(diff <(echo "$before") <(snapshot "$case_dir" 2>&1))"
  else
    [ -d "$case_dir" ] && [ "$(stat -c %i -- "$case_dir")" != "$inode" ] && [ "$(contents "$case_dir")" = "$made" ] ||
      fail "$what: not the new folder, whole: $(ls -Ai "$work/out" "$case_dir" 2>&1)"
  fi
  [ "$(ls -A "$work/out")" = opt-none-s0 ] || fail "$what: left in ZDL_OUT: $(ls -A "$work/out")"
done <<'CASES'
INT|mv|before|*-- CASE *|earlier
TERM|mv|after|*-- CASE *|earlier
HUP|mv|before|*-- */.compare-plans.*/opt-none-s0 CASE|earlier
INT|mv|after|*-- */.compare-plans.*/opt-none-s0 CASE|new
TERM|rm|after|*/b/rc|new
HUP|rm|after|*/a/RES_STUB|new
CASES

# A ZDL_OUT that is no folder is refused before anything runs.
echo "a planner's notes" > "$work/notes"
ZDL_GENLIB=$work/genlib ZDL_OUT=$work/notes "$tool" --only '^opt-none-s0$' "$work/a" "$work/b" \
  > "$work/stdout" 2> "$work/stderr"
status=$?
[ "$status" -eq 3 ] && [ "$(cat "$work/notes")" = "a planner's notes" ] || fail "ZDL_OUT a file: status $status"

[ "$failures" -eq 0 ] && echo "compare-plans: all cases pass"
exit "$failures"
