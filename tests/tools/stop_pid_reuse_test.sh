#!/usr/bin/env bash
# A stop signals only the process groups a tool started that are still its
# own, and all of those. A job that ended while the tool waited for another
# has given up its pid, its group's id, which the system may hand to any
# program; a stop that signalled that group once reached such a program.
# Here an unrelated program (setsid sleep, the leader of a group of its own)
# is given the pid of a process of the tool's that ended, and must outlive
# the stop, while what the tool still runs is ended:
# - a script sourcing tools/lib/stop-children.sh, its short job ended before
#   the stop, or ended by the TERM while another, which shrugs off TERM,
#   holds the stop until its KILL; a job whose command ended at once and
#   left a program running in its group, through start_child and through
#   run_child; and a job given the pid of an earlier one that ended;
# - tools/sweep-bad-input.py, one run ended by the TERM while two others
#   hold the stop until the KILL.
# A pid is handed out on purpose through /proc/sys/kernel/ns_last_pid, in a
# pid namespace of the test's own (unshare --pid --fork --mount-proc -r);
# where none can be made, the test is skipped (exit 77).
set -uo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
if [ -z "${ZDL_PID_NAMESPACE:-}" ]; then
  if ! probe=$(unshare --pid --fork --mount-proc -r sh -c 'echo 100 > /proc/sys/kernel/ns_last_pid' 2>&1); then
    echo "skipped: no pid namespace of the test's own can be made here (unshare --pid --fork --mount-proc -r): $probe"
    exit 77
  fi
  ZDL_PID_NAMESPACE=1 exec unshare --pid --fork --mount-proc -r "$0" "$@"
fi
# shellcheck source-path=SCRIPTDIR source=lib/tool_test.sh
source "$here/tests/tools/lib/tool_test.sh"

# give_pid PID: starts the unrelated program so that it gets PID, if PID is
# free, and sets $unrelated to its pid. Returns 1 when PID could not be had
# (another process took it first, or it is not free).
give_pid() {
  local tries
  for ((tries = 0; tries < 50; ++tries)); do
    echo $(($1 - 1)) > /proc/sys/kernel/ns_last_pid
    setsid sleep 1000 &
    unrelated=$!
    [ "$unrelated" != "$1" ] || return 0
    kill -KILL "$unrelated"
    wait "$unrelated" 2> /dev/null
    sleep 0.05
  done
  setsid sleep 1000 &
  unrelated=$!
  return 1
}

# wait_ended PID: until PID is no longer a running process (returns 1 when
# it still runs after hang_seconds).
wait_ended() { wait_until not_running "$1"; }

# lines_of FILE: its number of lines (0 when it is not there).
lines_of() { wc -l 2> /dev/null < "$1" || echo 0; }
# jobs_started: whether the script has noted the process that ends and, in
# PIDS, $started lines.
# shellcheck disable=SC2317 # called through wait_until
jobs_started() { [ -s "$work/ended" ] && [ "$(lines_of "$work/pids")" -ge "$started" ]; }

# The script. ENDED gets the pid of the process that ends before the stop
# (or at its TERM); PIDS, one a line, those of the jobs and programs the
# stop must end. Cases:
# - before: a short job, ended before the stop, and one that sleeps on;
# - at-term: one that TERM ends, one that sleeps on, and one that ignores
#   TERM until the KILL;
# - left: a job whose command ends at once and leaves a program running in
#   its group (the stop once missed such a program: no process of the
#   script's ran in the group any more to prove it the script's), and one
#   that sleeps on; left-run: the same job through run_child;
# - reused: a short job ends and, not yet forgotten, its pid goes to the
#   next job (the stop once judged that one by the ended job's start time,
#   as no job of the script's, and left it running).
cat > "$work/jobs.sh" <<EOF
#!/usr/bin/env bash
source "$here/tools/lib/stop-children.sh"
leave() { sleep 1000 & echo "\$!" >> "\$PIDS"; echo "\$BASHPID" > "\$ENDED"; exit 0; }
case \$CASE in
  before | reused) start_child sleep 0.5; echo "\$!" > "\$ENDED" ;;
  at-term) start_child sleep 1000; echo "\$!" > "\$ENDED" ;;
  left) start_child leave ;;
  left-run) run_child leave ;;
esac
# The test hands the ended job's pid out again first, and waits for the
# next job's: anything that forked meanwhile would take the pid.
[ "\$CASE" != reused ] || read -r _ < "\$GO"
start_child sleep 1000
echo "\$!" >> "\$PIDS"
[ "\$CASE" != reused ] || echo "\$!" > "\$GO"
if [ "\$CASE" = at-term ]; then
  start_child bash -c 'trap "" TERM; sleep 1000'
  echo "\$!" >> "\$PIDS"
fi
wait
EOF
chmod +x "$work/jobs.sh"
mkfifo "$work/go"

# CASE; the lines PIDS gets before the stop; when the ended process's pid is
# given to the unrelated program: before the stop, after its TERM, or (-)
# to the script's next job.
while IFS=';' read -r case lines when; do
  what="stop-children.sh, $case"
  rm -f -- "$work/pids" "$work/ended"
  CASE=$case PIDS=$work/pids ENDED=$work/ended GO=$work/go "$work/jobs.sh" 2> "$work/stderr" &
  script=$!
  started=$lines
  [ "$when" != - ] || started=0
  wait_until jobs_started
  read -r ended 2> /dev/null < "$work/ended"
  if [ -z "${ended:-}" ] || [ "$(lines_of "$work/pids")" -lt "$started" ]; then
    fail "$what: the jobs never started"
    kill -KILL "$script"
    wait "$script"
    continue
  fi
  [ "$when" = at-term ] && kill -TERM "$script"
  wait_ended "$ended" || fail "$what: the process that should end runs on"
  unrelated=
  if [ "$when" = - ]; then
    # Until the script has reaped it, the ended job keeps its pid.
    wait_until test ! -e "/proc/$ended"
    # Nothing forks in the namespace from here until the script has started
    # its next job: both sides use builtins only.
    # (The script waits at the FIFO; had it ended, the test would wait there.)
    next=
    if running "$script"; then
      echo $((ended - 1)) > /proc/sys/kernel/ns_last_pid
      echo go > "$work/go"
      read -r next < "$work/go"
    fi
    [ "$next" = "$ended" ] || fail "$what: the next job got pid ${next:-none}, not the ended job's $ended"
  else
    give_pid "$ended" || fail "$what: could not give pid $ended to another program"
  fi
  [ "$when" = at-term ] || kill -TERM "$script"
  wait "$script"
  status=$?
  [ "$status" -eq 143 ] || fail "$what: status $status, not 143"
  [ -z "$unrelated" ] || running "$unrelated" || fail "$what: the unrelated program given pid $ended was stopped too"
  mapfile -t pids 2> /dev/null < "$work/pids"
  [ "${#pids[@]}" -eq "$lines" ] || fail "$what: ${#pids[@]} pids noted, not $lines"
  for pid in "${pids[@]}"; do
    ! running "$pid" || { fail "$what: process $pid still runs"; kill -KILL -- "-$pid" "$pid" 2> /dev/null; }
  done
  if [ -n "$unrelated" ]; then
    kill -KILL "$unrelated" 2> /dev/null
    wait "$unrelated" 2> /dev/null
  fi
done <<'CASES'
before;1;before
at-term;2;at-term
left;2;before
left-run;1;before
reused;1;-
CASES

# The sweep, on a stand-in build: of its three runs the first that starts
# ends at TERM, the others ignore it until the KILL five seconds later.
mkdir -p "$work/tools" "$work/build" "$work/db" "$work/examples"
cp -p "$here"/tools/*.py "$here"/tools/lsan-suppressions.txt "$work/tools/"
cp -p "$here"/db/schema.sql "$work/db/"
cp -p "$here"/examples/*.sql "$work/examples/"
touch "$work/build/libzandrel.so"
cat > "$work/build/zandrel-run" <<'STUB'
#!/usr/bin/env bash
if mkdir "$PIDS.first" 2> /dev/null; then echo "$$" > "$PIDS.first/pid"; else trap '' TERM; fi
sleep 1000 &
echo "$$ $!" >> "$PIDS"
wait
STUB
chmod +x "$work/build/zandrel-run"
what="sweep-bad-input.py, a run ended at TERM"
rm -rf -- "$work/pids" "$work/pids.first"
PIDS=$work/pids "$work/tools/sweep-bad-input.py" --count 3 -j 3 --build "$work/build" --out "$work/sweep" \
  > "$work/stdout" 2> "$work/stderr" &
sweep=$!
wait_until has_lines "$work/pids" 3
if [ "$(wc -l 2> /dev/null < "$work/pids")" = 3 ]; then
  read -r ended < "$work/pids.first/pid"
  kill -TERM "$sweep"
  wait_ended "$ended" || fail "$what: the run that should end runs on"
  # The sweep may keep the number from being handed out: then the program
  # gets another, and must outlive the stop all the same.
  give_pid "$ended"
  wait "$sweep"
  status=$?
  [ "$status" -eq 143 ] || fail "$what: status $status, not 143: $(tail -3 "$work/stderr")"
  running "$unrelated" || fail "$what: the unrelated program given pid $ended was stopped too"
  # It may have been given the pid of a run's own program that ended, which
  # the list of those that must not run names.
  kill -KILL "$unrelated" 2> /dev/null
  wait "$unrelated" 2> /dev/null
  left_running "$what" "$work/pids"
else
  fail "$what: the runs never started: $(tail -3 "$work/stderr")"
  kill -KILL "$sweep"
fi

[ "$failures" -eq 0 ] && echo "a stop spares a program given an ended job's pid: all cases pass"
exit "$failures"
