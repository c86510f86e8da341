#!/usr/bin/env bash
# tools/lib/stop-children.sh reads every process right, whatever its name,
# and keeps its stop to the clock.
# - A process's name, from its program's file name, may hold a newline, ")"
#   and blanks. Such a process left in a job's group is waited for by
#   run_child and ended by a stop; one that runs elsewhere is left alone and
#   breaks nothing (the stop once read /proc/PID/stat a line at a time: it
#   lost the group of such a process, said "bad array subscript" and left
#   the process running).
# - A job's program that shrugs off TERM is KILLed five seconds after the
#   TERM by the clock, however long each of the stop's rounds takes (the
#   load and the number of processes to look through slow them; here each
#   of the library's waits is made to take a second). The stop once counted
#   rounds and KILLed after 50 of them: after 50 seconds and more here.
#   The KILL must come five seconds after the test's TERM or later, and no
#   later than controls timed in the same run allow, so that the load of
#   the machine then delays the bound as it delays the stop: by the time a
#   plain `sleep 5` started with the TERM woke, plus twice the slowest read
#   of all of /proc made meanwhile (the stop reads it all before its own
#   TERM, and again before the KILL, which that read's overrun delays), one
#   slow round of the stop's and a second to spare. A plain sleep alone
#   wakes on time where the reads take seconds. (A fixed eight seconds
#   held on a quiet machine, and not at load 30 to 270, nor at load 40 with
#   2,700 processes: the KILL came after 9 to 11.6 s, a read of all of /proc
#   taking 0.8 to 4.3 s, while a plain `sleep 5` woke after 5.0 to 5.3.)
#   So must a program that shrugs off TERM and stops itself again each time
#   it is continued (the stop stops the jobs' groups and continues them).
# - Each job's group is stopped at once, before the first read of all of
#   /proc, which takes seconds with thousands of processes on a loaded
#   machine: the job does nothing more from the signal on. It gets its TERM
#   once continued, and ends. The job once ran on until the look had ended
#   (five seconds at load 34 with 5,800 processes).
# - run_child, waiting for what its command left in its group, reads all of
#   /proc again only once what it found there has ended. With thousands of
#   processes each such read costs most of a second of CPU; the wait once
#   read it every 0.2 s (5.9 s of CPU to wait 8 s with 3,100 processes).
set -uo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source-path=SCRIPTDIR source=lib/tool_test.sh
source "$here/tests/tools/lib/tool_test.sh"

# alive PID: whether PID runs (one that ended and waits to be reaped does
# not), read whole: its name may hold a newline.
alive() {
  local stat=
  read -r -d '' stat 2> /dev/null < "/proc/$1/stat"
  stat=${stat##*) }
  [ -n "$stat" ] && [ "${stat%% *}" != Z ]
}
# shellcheck disable=SC2317 # called through wait_until
not_alive() { ! alive "$1"; }

# The script. LEFT gets the pid of the process the stop must end (or
# run_child wait for); READY, after run_child, whether that process ran on.
cat > "$work/jobs.sh" <<EOF
#!/usr/bin/env bash
# As strict as the tools' scripts.
set -euo pipefail
source "$here/tools/lib/stop-children.sh"
$(declare -f alive)
# With SLOW set, each of the library's waits takes a second.
[ -z "\${SLOW:-}" ] || sleep() { command sleep 1; }
# With READS set, each read of all of /proc adds a line to it.
if [ -n "\${READS:-}" ]; then
  eval "stop_read_proc_whole() \$(declare -f stop_read_proc | tail -n +2)"
  stop_read_proc() { echo read >> "\$READS"; stop_read_proc_whole; }
fi
# With ORDER set, the script's first read of all of /proc adds to it the
# state of the job's process then (T: stopped), once it is stopped or after
# a minute (a STOP takes effect when its process next runs, which a loaded
# machine may put off).
if [ -n "\${ORDER:-}" ]; then
  eval "stop_read_proc_whole() \$(declare -f stop_read_proc | tail -n +2)"
  stop_read_proc() {
    local stat= i
    if [ "\$BASHPID" = "\$\$" ] && [ ! -s "\$ORDER" ]; then
      read -r job < "\$LEFT"
      for ((i = 0; i < 600; ++i)); do
        read -r -d '' stat < "/proc/\$job/stat" || :
        stat=\${stat##*) }
        [ "\${stat%% *}" != T ] || break
        command sleep 0.1
      done
      echo "read \${stat%% *}" >> "\$ORDER"
    fi
    stop_read_proc_whole
  }
fi
# leave SECONDS: the job's command, which ends at once and leaves the
# program with the odd name running in its group.
leave() { "\$ODD" "\$1" & echo "\$!" > "\$LEFT"; }
case \$CASE in
  start) start_child leave 1000 ;;
  run) run_child leave 1000 ;;
  run-waits | run-reads)
    run_child leave "\${LASTS:-1}"
    read -r left < "\$LEFT"
    if alive "\$left"; then echo "ran on" > "\$READY"; else echo ended > "\$READY"; fi
    exit 0 ;;
  elsewhere) start_child command sleep 1000; echo "\$!" > "\$LEFT" ;;
  stubborn) start_child bash -c 'trap "" TERM; echo "\$\$" > "\$LEFT"; exec sleep 1000' ;;
  restops) start_child bash -c 'trap "" TERM; trap "kill -STOP \$\$" CONT; echo "\$\$" > "\$LEFT"; while :; do sleep 0.1; done' ;;
  stopped) start_child bash -c 'trap "echo term >> \"\$ORDER\"; exit" TERM; echo "\$\$" > "\$LEFT"; sleep 1000 & wait' ;;
esac
wait
EOF
chmod +x "$work/jobs.sh"

# ready FILE: until the script has written FILE, and returns 1 when it has
# not by its end, or after hang_seconds.
ready() {
  local end=$((SECONDS + hang_seconds))
  until [ -s "$1" ]; do
    if ! alive "$script" || [ "$SECONDS" -ge "$end" ]; then
      [ -s "$1" ]
      return
    fi
    sleep 0.1
  done
}

# since_term: sets since to the tenths of a second since $term.
since_term() { since=$(((${EPOCHREALTIME/[.,]/} - term) / 100000)); }
# reads FILE: reads all of /proc as the stop does, again and again, and adds
# to FILE how long each read took, in tenths of a second (rounded up).
# Run in the background, a process of its own.
reads() {
  local began
  # shellcheck source-path=SCRIPTDIR source=../../tools/lib/stop-children.sh
  source "$here/tools/lib/stop-children.sh"
  while :; do
    stop_clock
    began=$stop_now
    stop_read_proc
    stop_clock
    echo $(((stop_now - began + 99999) / 100000)) >> "$1"
    sleep 0.2
  done
}
# tenths N: N tenths of a second as seconds.
tenths() { echo "$(($1 / 10)).$(($1 % 10))"; }

# said WHAT: fails when the script wrote to standard error anything but
# bash's word that a job was ended by a signal.
said() {
  local said
  said=$(grep -Ev '(^|[0-9] )(Terminated|Killed)( |$)' "$work/stderr")
  [ -z "$said" ] || fail "$1: the script said: $said"
}

# A program that shrugs off TERM, with the stop's rounds made slow: it must
# be KILLed five seconds after the test's TERM or later, and no later than
# the controls allow; the script ends then. The case; what its program
# does.
while IFS=';' read -r case what; do
  what="$what, each round a second long"
  rm -f -- "$work/left" "$work/ready"
  CASE=$case SLOW=1 LEFT=$work/left READY=$work/ready "$work/jobs.sh" 2> "$work/stderr" &
  script=$!
  if ready "$work/left"; then
    read -r left < "$work/left"
    rm -f -- "$work/read-times"
    term=${EPOCHREALTIME/[.,]/}
    sleep 5 &
    control=$!
    reads "$work/read-times" &
    reader=$!
    kill -TERM "$script"
    killed='' woke='' ended=''
    end=$((SECONDS + hang_seconds))
    while [ "$SECONDS" -lt "$end" ]; do
      [ -n "$killed" ] || alive "$left" || { since_term; killed=$since; }
      [ -n "$woke" ] || alive "$control" || { since_term; woke=$since; }
      [ -n "$ended" ] || alive "$script" || { since_term; ended=$since; }
      [ -z "$killed" ] || [ -z "$woke" ] || [ -z "$ended" ] || [ ! -s "$work/read-times" ] || break
      sleep 0.1
    done
    kill "$reader"
    wait "$control" "$reader"
    slowest=$(sort -n "$work/read-times" 2> /dev/null | tail -n 1)
    if [ -z "$killed" ] || [ -z "$ended" ] || [ -z "$woke" ] || [ -z "$slowest" ]; then
      fail "$what: still runs $hang_seconds seconds after the TERM"
      kill -KILL "$left" "$script" 2> /dev/null
    else
      latest=$((woke + 2 * slowest + 20))
      echo "$what: KILLed $(tenths "$killed") s after the TERM, the control woke after $(tenths "$woke") s," \
        "a read of all of /proc took $(tenths "$slowest") s at most: at most $(tenths "$latest") s allowed;" \
        "the script ended after $(tenths "$ended") s"
      # The stop's own TERM follows the test's.
      [ "$killed" -ge 50 ] || fail "$what: KILLed before five seconds"
      [ "$killed" -le "$latest" ] || fail "$what: KILLed after $(tenths "$killed") s, not by $(tenths "$latest") s"
    fi
    wait "$script"
    status=$?
    [ "$status" -eq 143 ] || fail "$what: status $status, not 143"
    said "$what"
  else
    fail "$what: the script ended or never started its job: $(cat "$work/stderr")"
    kill -KILL "$script" 2> /dev/null
    wait "$script"
  fi
done <<'CASES'
stubborn;a program that shrugs off TERM
restops;a program that shrugs off TERM and stops itself when continued
CASES

# A job that notes its TERM: stopped when the script first reads all of
# /proc, it gets its TERM after, and ends.
what="a job's group at the first read of all of /proc"
rm -f -- "$work/left" "$work/order"
CASE=stopped LEFT=$work/left ORDER=$work/order "$work/jobs.sh" 2> "$work/stderr" &
script=$!
if ready "$work/left"; then
  read -r left < "$work/left"
  kill -TERM "$script"
  if ! wait_until not_alive "$script"; then
    fail "$what: the script still runs $hang_seconds seconds after the TERM"
    kill -KILL "$script"
  fi
  wait "$script"
  status=$?
  [ "$status" -eq 143 ] || fail "$what: status $status, not 143"
  order=$(paste -sd ' ' "$work/order" 2> /dev/null)
  [ "$order" = "read T term" ] || fail "$what: the job's state at the read, then what it got: ${order:-nothing}, not \"read T term\" (stopped, then TERM)"
  if alive "$left"; then
    fail "$what: the job still runs"
    kill -KILL "$left"
  fi
  said "$what"
else
  fail "$what: the script ended or never started its job: $(cat "$work/stderr")"
  kill -KILL "$script" 2> /dev/null
  wait "$script"
fi

# run_child waits two seconds for a program its command left: all of /proc
# is read when the command ends and again once that program has ended (a
# third read leaves room for a later wait that checks once more; a read
# every round makes ten).
what="run_child waiting for what its command left"
rm -f -- "$work/left" "$work/ready" "$work/reads"
CASE=run-reads ODD=/bin/sleep LASTS=2 LEFT=$work/left READY=$work/ready READS=$work/reads "$work/jobs.sh" 2> "$work/stderr"
status=$?
reads=$(wc -l 2> /dev/null < "$work/reads" || echo 0)
if [ "$status" -ne 0 ] || [ "$(cat "$work/ready" 2> /dev/null)" != ended ]; then
  fail "$what: status $status, what it left $(cat "$work/ready" 2> /dev/null || echo "never started"): $(cat "$work/stderr")"
elif [ "$reads" -lt 1 ] || [ "$reads" -gt 3 ]; then
  fail "$what: all of /proc read $reads times in two seconds, not 1 to 3"
fi
said "$what"

# The odd names, as printf writes them (a name keeps 15 bytes); how the
# program with that name runs: left in a job's group by start_child or by
# run_child, at the stop; left by run_child, which must wait until it ends;
# or elsewhere, started by the test, while the stop ends a job.
while IFS=';' read -r name case; do
  printf -v name '%b' "$name"
  what="$case, a program named ${name@Q}"
  rm -rf -- "$work/odd" "$work/left" "$work/ready"
  mkdir "$work/odd"
  cp /bin/sleep "$work/odd/$name"
  outside=
  if [ "$case" = elsewhere ]; then
    "$work/odd/$name" 1000 &
    outside=$!
  fi
  CASE=$case ODD=$work/odd/$name LEFT=$work/left READY=$work/ready "$work/jobs.sh" 2> "$work/stderr" &
  script=$!
  if ! ready "$work/left" || { [ "$case" = run-waits ] && ! ready "$work/ready"; }; then
    fail "$what: the script ended or never started its jobs: $(cat "$work/stderr")"
  elif [ "$case" = run-waits ]; then
    [ "$(cat "$work/ready")" = ended ] || fail "$what: run_child returned while what the command left in its group ran on"
  else
    kill -TERM "$script"
  fi
  wait_until not_alive "$script" || { fail "$what: the script still runs $hang_seconds seconds on"; kill -KILL "$script"; }
  wait "$script"
  status=$?
  expected=143
  [ "$case" != run-waits ] || expected=0
  [ "$status" -eq "$expected" ] || fail "$what: status $status, not $expected"
  said "$what"
  read -r left 2> /dev/null < "$work/left"
  if [ -n "${left:-}" ] && alive "$left"; then
    fail "$what: process $left still runs"
    kill -KILL "$left"
  fi
  if [ -n "$outside" ]; then
    alive "$outside" || fail "$what: the program that ran elsewhere was stopped too"
    kill -KILL "$outside" 2> /dev/null
    wait "$outside" 2> /dev/null
  fi
done <<'CASES'
s\n) x;start
s\n) x;run
s\n) x;run-waits
s\n) x;elsewhere
) R 1 2\n3 (;start
) R 1 2\n3 (;elsewhere
CASES

[ "$failures" -eq 0 ] && echo "the stop reads every name and keeps its clock: all cases pass"
exit "$failures"
