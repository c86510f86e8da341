# shellcheck shell=bash
# Sourced first by a test of a script of tools/: a scratch folder, $work,
# removed when the test ends; fail, which reports a case and counts it in
# $failures; and the means to stop a tool by INT, TERM or HUP while the
# stand-ins it runs are at work.
work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# A wait for what should come soon gives up only after hang_seconds by the
# clock: such a bound catches a hang and nothing else, so it is far beyond
# what the slowest machine under the heaviest load takes (other work beside
# the tests once pushed the load to 270, and waits of 20 seconds ran out).
# How long things take is for the benchmarks to say, never for a test.
# A stand-in that runs until it is stopped sleeps 1000 seconds, well past
# the bound: one that ended by itself within it would let a tool that waits
# for it, instead of ending it, pass.
hang_seconds=300
# wait_until COMMAND...: runs COMMAND every tenth of a second until it
# succeeds (returns 0), or until hang_seconds have passed (returns 1).
wait_until() {
  local end=$((SECONDS + hang_seconds))
  until "$@"; do
    [ "$SECONDS" -lt "$end" ] || return 1
    sleep 0.1
  done
}

# A stand-in at work starts a program of its own and writes a line "its pid
# and that program's pid" into the file the test names; once every line the
# test waits for is there, the signal goes to the tool, and afterwards none
# of those processes may still run: a tool that left them would have them
# go on, reparented, often in a folder it has removed.

# Whether PID runs (a process that ended and waits to be reaped does not).
running() {
  local fields
  read -r fields 2>/dev/null < "/proc/$1/stat" || return 1
  fields=${fields##*) }
  [ "${fields%% *}" != Z ]
}
not_running() { ! running "$1"; }

# has_lines FILE N: whether FILE is there with N lines or more.
has_lines() { [ -f "$1" ] && [ "$(wc -l < "$1")" -ge "$2" ]; }

# signal_tool WHAT SIGNAL PIDS LINES COMMAND...: runs COMMAND (its output
# into $work/stdout and $work/stderr) as a job of its own with the three
# signals at their defaults, so that INT reaches it as from a terminal even
# where the test itself runs with INT ignored; once PIDS holds LINES lines,
# sends it SIGNAL and sets status to its exit status. When the lines never
# come, or COMMAND has not ended hang_seconds after the signal (a script
# that waits for what it started goes on with its next step), fails, ends
# the job and returns 1.
signal_tool() {
  local what=$1 sig=$2 pids=$3 lines=$4 tool
  shift 4
  set -m
  env --default-signal=INT,TERM,HUP "$@" > "$work/stdout" 2> "$work/stderr" &
  tool=$!
  set +m
  if ! wait_until has_lines "$pids" "$lines"; then
    fail "$what: the stand-ins never started: $(tail -3 "$work/stderr")"
    kill -KILL -- "-$tool"
    wait "$tool"
    left_running "$what" "$pids"
    return 1
  fi
  kill -s "$sig" "$tool"
  if ! wait_until not_running "$tool"; then
    fail "$what: still runs $hang_seconds seconds after $sig"
    kill -KILL -- "-$tool"
    wait "$tool"
    left_running "$what" "$pids"
    return 1
  fi
  wait "$tool"
  # shellcheck disable=SC2034 # the caller's to read
  status=$?
}

# left_running WHAT PIDS: fails for every process PIDS names that still
# runs, and ends it.
left_running() {
  local pid
  [ -f "$2" ] || return 0
  for pid in $(cat "$2"); do
    if running "$pid"; then
      fail "$1: process $pid ($(tr '\0' ' ' < "/proc/$pid/cmdline")) still runs"
      kill -KILL "$pid"
    fi
  done
}

# What a tool must never write through, open or delete, planted under a
# name it writes: plant KIND PATH puts there a symbolic link (symlink) or a
# hard link (hardlink) to $work/outside/file, or a FIFO (fifo), whose open
# would wait for ever. check_planted WHAT KIND PATH REFUSED, after the tool
# ran under `timeout "$hang_seconds"` with exit status $status: it ended; a
# symbolic link or a FIFO was refused (exit status REFUSED) and left there;
# a hard link (a file the tool may have written) was at most replaced as a
# name, the run going on (0) or refused; and the file outside is as it was,
# its bytes in $outside_bytes. check_replaced WHAT KIND PATH EXPECTED,
# after a tool that replaces what it finds as a name ran under `timeout`
# with exit status $status: it ended with EXPECTED; nothing of what was
# planted is at PATH, which holds nothing or a file of one link; and the
# file outside is as it was, with no other name.
plant() {
  case $1 in
    symlink) ln -s "$work/outside/file" "$2" ;;
    fifo) mkfifo "$2" ;;
    hardlink) ln "$work/outside/file" "$2" ;;
  esac
}
check_planted() {
  local what=$1 kind=$2 path=$3 refused=$4
  [ "$status" -ne 124 ] || fail "$what: still ran after $hang_seconds seconds"
  if [ "$kind" = hardlink ]; then
    [ "$status" -eq 0 ] || [ "$status" -eq "$refused" ] || fail "$what: status $status: $(cat "$work/stderr")"
  else
    [ "$status" -eq "$refused" ] || fail "$what: status $status, not $refused: $(cat "$work/stderr")"
    [ -L "$path" ] || [ -p "$path" ] || fail "$what: the $kind was removed"
  fi
  [ "$(cat "$work/outside/file")" = "$outside_bytes" ] || fail "$what: the file outside changed"
}
check_replaced() {
  local what=$1 kind=$2 path=$3 expected=$4
  [ "$status" -ne 124 ] || fail "$what: still ran after $hang_seconds seconds"
  [ "$status" -eq "$expected" ] || fail "$what: status $status, not $expected: $(cat "$work/stderr")"
  if [ -L "$path" ] || [ -p "$path" ] || { [ -f "$path" ] && [ "$(stat -c %h -- "$path")" -ne 1 ]; }; then
    fail "$what: the $kind is still there"
  fi
  printf '%s\n' "$outside_bytes" | cmp -s - "$work/outside/file" || fail "$what: the file outside changed"
  [ "$(stat -c %h -- "$work/outside/file")" -eq 1 ] || fail "$what: the file outside has another name"
}

# How a run ends, for a tool's judgement of it: a stand-in runner given
# END_LINES and END_STATUS writes END_LINES (printf %b) last on standard
# error, after its run, and exits with END_STATUS. run_endings holds one
# line a case, "END_LINES|END_STATUS|NAMED": NAMED is what the tool names
# the run by when it gave no result, "-" when it gave one. A run gave a
# result only when its exit status is the runner's for the return code of
# its last line that is exactly "return code N": 0 for 0, 1 for 1-999, 2
# for 1000 and above. The first line with 1 is the whole run and then a
# failed exit (a wrapper's "exit 1").
# shellcheck disable=SC2034 # the tests' to read
run_endings='return code 0\n|1|exit status 1 with return code 0
return code 1200\n|1|exit status 1 with return code 1200
return code 5\n|0|exit status 0 with return code 5
return code 1012\n|1|exit status 1 with return code 1012
return code 5\n|2|exit status 2 with return code 5
return code 5\nreturn code 0\n|1|exit status 1 with return code 0
return code 0 \n|0|exit status 0, no return code
return code 05\n|0|exit status 0, no return code
the return code 0\n|0|exit status 0, no return code
return code 0\n|0|-
return code 5\n|1|-
return code 1012\n|2|-
return code 0\nreturn code 1200\n|2|-'
