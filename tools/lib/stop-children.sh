# shellcheck shell=bash
# Sourced by the scripts of tools/ that start programs, so that a stop by
# INT, TERM or HUP ends what the script started before the script ends.
#
# Left to itself, bash ends at such a signal without a word to its children:
# they run on, reparented, often in a temporary folder that the script's
# EXIT trap has just removed. And while a program runs in the foreground,
# bash holds back a trapped signal until that program has ended, which for
# a build or a run may be an hour. So every program that may run long is
# started here in the background, as a job of its own (set -m puts it in a
# process group of its own), and waited for with wait, which a trapped
# signal interrupts at once.
#
# Sourcing this file sets the traps of INT, TERM and HUP. stop_children
# stops (SIGSTOP) each group started and not yet ended at once, then sends
# TERM to those and to the group of every process they started (timeout,
# ninja and a script run by another put their children in groups of their
# own) and continues them all (SIGCONT), KILL to what is left of them five
# seconds after the TERM, and exits with 128 + the signal's number; the
# script's EXIT trap runs then, and may change that status. The script's
# own group, which is its caller's, is never signalled.
#
# A group is named by its leader's pid, and pids are handed out again (they
# wrap around at pid_max, as few as 32768): a signal to a group that is no
# longer the script's may reach any program. So a group is signalled only
# while what runs in it proves it the script's own. Each job's leader is
# stop_lead, a process of this file's own, which runs the job's command
# beside it in the group and, once the command has ended, stays until
# nothing else runs there: what the job left behind (the children of a
# program that ended, make's compilers after make crashed) keeps the
# leader, and with it the group's number, alive. The script keeps the start
# time of each leader (field 22 of /proc/PID/stat, which a new process under
# an old number does not share): while a process with that pid and that
# start time is there, running or not yet reaped, the group is the job's.
# Once the leader has gone, nothing of the job runs in the group.
# A group that a job's programs made of their own (timeout, ninja and a
# script run by another put their children in groups of their own) is found
# at the stop, in the tree of processes under the jobs' groups, and keeps
# the start times of the processes seen in it: it is the script's own while
# its leader, or, the leader gone, one of those still runs (a group's number
# is not handed out again while any process is in it). Such a group is
# found through its parent only: one whose parent ended before the stop
# (ninja's compilers after ninja crashed) is reparented out of the tree,
# and nothing in it proves it the script's.

# The groups started (each named by its leader's pid) that may still run.
stop_groups=()
# Set while a job is being started: its pid may not be in stop_groups yet.
stop_starting=
stop_pid_before=
# Every process read, by pid: its parent and its start time, also of one
# that has ended and waits to be reaped (its number is not free yet); and,
# of one that runs, its group.
declare -gA stop_ppid=() stop_pgrp=() stop_start=()
# The processes known to be the script's own, by pid: their start times.
declare -gA stop_known=()
# The groups a stop signals.
declare -gA stop_targets=()

# stop_read_stats FILE...: reads each /proc/PID/stat named, whole, in one
# read and without a fork, and keeps what it says of its process: its start
# time in stop_start, its parent in stop_ppid and, but for a process that
# has ended, its group in stop_pgrp. A file that is gone (its process was
# reaped) or not whole gives nothing.
stop_read_stats() {
  local IFS=$' \t\n' file stat head pid
  local -a field
  for file; do
    stat=
    # Up to the end of the file (it holds no NUL), where read says 1: a
    # line would end inside a name that holds a newline.
    read -r -d '' stat <"$file" || :
    # The name, in parentheses, holds what its program chose: blanks,
    # newlines, ") ". It runs from the first "(" to the last ")" of the
    # file; the pid is before it, and the state, parent, group and the
    # rest, all numbers but the state's letter, follow it. The start time
    # is the 20th of those. (The last ")" found from the end, then cut off
    # as text: a pattern that looks for it from the start costs more than
    # the read, with thousands of processes.)
    head=${stat%')'*}
    pid=${head%% (*}
    # shellcheck disable=SC2206 # numbers and one letter: nothing to glob
    field=(${stat#"$head)"})
    [[ ${#field[@]} -ge 20 && -n $pid && $pid != *[!0-9]* && ${field[1]}${field[2]}${field[19]} != *[!0-9]* ]] || continue
    stop_start[$pid]=${field[19]}
    stop_ppid[$pid]=${field[1]}
    # A zombie (or a process being torn down) has ended: it runs nothing.
    case ${field[0]} in Z | X) continue ;; esac
    stop_pgrp[$pid]=${field[2]}
  done
}

# stop_read_proc: what stop_read_stats keeps, for every process there is.
# For the stop's walk down the tree and for a leader's look at its group:
# what a process's group and parent are, only its own file says.
stop_read_proc() {
  stop_ppid=()
  stop_pgrp=()
  stop_start=()
  stop_read_stats /proc/[0-9]*/stat 2>/dev/null
}

# stop_read PID...: what stop_read_stats keeps, for the processes named
# only, forgetting what it kept for one that is gone. Far cheaper than all
# of /proc where thousands of processes run.
stop_read() {
  local pid
  local -a files=()
  for pid; do
    unset "stop_ppid[$pid]" "stop_pgrp[$pid]" "stop_start[$pid]"
    files+=("/proc/$pid/stat")
  done
  stop_read_stats ${files[@]+"${files[@]}"} 2>/dev/null
}
stop_read $$
stop_own_group=${stop_pgrp[$$]:-}

# stop_clock: sets stop_now to the time, in microseconds, without a fork
# (bash before 5.0, which has no EPOCHREALTIME, counts whole seconds).
stop_clock() {
  local now=${EPOCHREALTIME:-}
  if [ -n "$now" ]; then stop_now=$((10#${now/[.,]/})); else stop_now=$((SECONDS * 1000000)); fi
}

# stop_know PID: keeps PID's start time, as read last, as that of a process
# of the script's own.
stop_know() {
  [ -z "${stop_start[$1]:-}" ] || stop_known[$1]=${stop_start[$1]}
}

# stop_group_is_own GROUP: whether GROUP is still the script's own, by what
# was read last of its leader and of the processes known as the script's.
stop_group_is_own() {
  local group=$1 pid
  if [ -n "${stop_start[$group]:-}" ]; then
    # Its leader, or a process that took the number once the group had
    # gone: only the leader has the start time kept.
    # (A bare return would give, in a trap, the status from before it.)
    [ "${stop_start[$group]}" = "${stop_known[$group]:-}" ]
    return $?
  fi
  for pid in "${!stop_known[@]}"; do
    if [ "${stop_pgrp[$pid]:-}" = "$group" ] && [ "${stop_start[$pid]}" = "${stop_known[$pid]}" ]; then
      return 0
    fi
  done
  return 1
}

# stop_keep_started: adds the job just started, $!, to stop_groups, with its
# leader's start time, read now, kept; again, it changes nothing. The number
# may have been an earlier job's that ended and is not yet forgotten: the
# time read now replaces that job's, or the new job would be judged not the
# script's own. A leader whose parent is not this shell has ended and been
# reaped already (the number may be another program's by now): its job is no
# group to stop, and nothing is kept for it.
stop_keep_started() {
  local pid=$!
  stop_read "$pid"
  if [ "${stop_ppid[$pid]:-}" = "$BASHPID" ]; then
    stop_known[$pid]=${stop_start[$pid]}
  else
    unset "stop_known[$pid]"
  fi
  if [ ${#stop_groups[@]} -eq 0 ] || [ "${stop_groups[${#stop_groups[@]} - 1]}" != "$pid" ]; then
    stop_groups+=("$pid")
  fi
}

# stop_wait_group: returns once no process but the calling one runs in the
# group it leads. Only all of /proc says what runs in a group (kill -0 to
# the group would say whether anything is there, but the caller is), and a
# read of all of it costs, with thousands of processes, most of a second of
# CPU. So all of /proc is read once, and again only when none of the
# processes it found in the group runs there any more; each round between
# reads only those. While one of them runs, what it started since does not
# matter yet; once none runs, the next full read finds what they left.
stop_wait_group() {
  local me=$BASHPID pid
  local -a others
  while :; do
    stop_read_proc
    others=()
    for pid in "${!stop_pgrp[@]}"; do
      if [ "${stop_pgrp[$pid]}" = "$me" ] && [ "$pid" != "$me" ]; then others+=("$pid"); fi
    done
    [ ${#others[@]} -gt 0 ] || return 0
    while :; do
      sleep 0.2
      # A number handed out again counts only if its process is in the
      # group, as it then is of the job.
      stop_read "${others[@]}"
      for pid in "${others[@]}"; do
        [ "${stop_pgrp[$pid]:-}" != "$me" ] || continue 2
      done
      break
    done
  done
}

# stop_lead COMMAND ARG...: the leader of a job's group. Runs COMMAND (a
# program or a function) in a process of its own, in the group, with the
# signals as the script found them; once it has ended, stays until nothing
# else runs in the group, then exits with COMMAND's status. INT, TERM and
# HUP do not end the leader, which must outlive what they do not end (a
# program that ignores TERM) so that the KILL after them still has its
# proof; they reach COMMAND all the same, which is in the group. When
# COMMAND leaves nothing behind, the wait is one look at the group.
stop_lead() {
  local errexit=
  # A trap that runs a command, unlike one that ignores, is not passed on:
  # COMMAND gets the signals at their dispositions from the script's start.
  trap : INT TERM HUP
  # COMMAND keeps set -e if the script has it; the leader itself must not
  # end at COMMAND's failure.
  case $- in *e*) errexit=1 ;; esac
  set +e
  ( [ -z "$errexit" ] || set -e; "$@" )
  local status=$?
  stop_wait_group
  exit "$status"
}

# start_child COMMAND ARG...: COMMAND (a program or a function) in the
# background, in a process group of its own, reading nothing; its pid, the
# group's id, is $!. The group's leader is stop_lead, so the job ends, for
# wait, once COMMAND and all it left in the group have ended; its status is
# COMMAND's.
start_child() {
  stop_pid_before=${!-}
  stop_starting=1
  set -m
  stop_lead "$@" </dev/null &
  stop_keep_started
  set +m
  stop_starting=
}

# run_child COMMAND ARG...: start_child, then waits for COMMAND (and what it
# left in its group) and returns COMMAND's exit status.
run_child() {
  start_child "$@"
  local pid=$! status=0
  wait "$pid" || status=$?
  forget_ended_children
  return "$status"
}

# Drops from stop_groups the groups whose leader no longer runs: nothing of
# their job runs any more. Forgets the start times of the processes that no
# longer run.
forget_ended_children() {
  local pid group kept=()
  stop_read ${stop_groups[@]+"${stop_groups[@]}"} "${!stop_known[@]}"
  for group in ${stop_groups[@]+"${stop_groups[@]}"}; do
    if [ -n "${stop_pgrp[$group]:-}" ] && [ "${stop_start[$group]}" = "${stop_known[$group]:-}" ]; then
      kept+=("$group")
    fi
  done
  stop_groups=(${kept[@]+"${kept[@]}"})
  for pid in "${!stop_known[@]}"; do
    if [ -z "${stop_pgrp[$pid]:-}" ] || [ "${stop_start[$pid]}" != "${stop_known[$pid]}" ]; then
      unset "stop_known[$pid]"
    fi
  done
}

# Sets stop_targets to the groups of stop_targets (on the first pass, of
# stop_groups) that are still the script's own, and adds the groups of every
# process they started, down the tree, that are the script's own too, but
# the script's own group. Every process found on the way is kept as the
# script's own. A process whose parent has ended is reparented and lost to
# the tree, so this runs before TERM, and again before KILL for what the
# survivors started since.
stop_find_targets() {
  local -A tree=() found=()
  local pid group more=1
  stop_read_proc
  [ ${#stop_targets[@]} -gt 0 ] || for group in ${stop_groups[@]+"${stop_groups[@]}"}; do stop_targets[$group]=1; done
  for group in "${!stop_targets[@]}"; do
    if stop_group_is_own "$group"; then found[$group]=1; fi
  done
  while [ -n "$more" ]; do
    more=
    for pid in "${!stop_pgrp[@]}"; do
      [[ -z ${tree[$pid]:-} && ${stop_pgrp[$pid]} != "$stop_own_group" ]] || continue
      if [[ -n ${found[${stop_pgrp[$pid]}]:-} || -n ${tree[${stop_ppid[$pid]}]:-} ]]; then
        tree[$pid]=1
        stop_know "$pid"
        more=1
      fi
    done
    # A group that a process of the tree joined is its own only when it
    # is the script's: a group of the caller's that a child joined is not.
    for pid in "${!tree[@]}"; do
      group=${stop_pgrp[$pid]}
      if [ -z "${found[$group]:-}" ] && stop_group_is_own "$group"; then
        found[$group]=1
        more=1
      fi
    done
  done
  stop_targets=()
  for group in "${!found[@]}"; do stop_targets[$group]=1; done
}

# Whether a process of stop_targets still runs in a group still the
# script's own. Each round of the stop's wait asks, so it reads only the
# groups' leaders and the processes known as the script's (every one in
# those groups when the stop looked), not all of /proc.
stop_targets_run() {
  local pid group all=
  stop_read "${!stop_targets[@]}" "${!stop_known[@]}"
  for group in "${!stop_targets[@]}"; do
    stop_group_is_own "$group" || continue
    for pid in "${!stop_known[@]}"; do
      [ "${stop_pgrp[$pid]:-}" != "$group" ] || return 0
    done
    # Its leader has ended but is not reaped yet, which keeps the proof, and
    # what it started since the stop looked may run on in the group: only
    # all of /proc says (seldom: a leader is reaped at once).
    if [ -n "${stop_start[$group]:-}" ] && [ -z "$all" ]; then
      stop_read_proc
      all=1
    fi
    [ -z "$all" ] || for pid in "${!stop_pgrp[@]}"; do
      [ "${stop_pgrp[$pid]}" != "$group" ] || return 0
    done
  done
  return 1
}

# signal_child SIGNAL GROUP: sends SIGNAL to GROUP if, read just before, it
# is still the script's own: its leader's start time, read, or once the
# leader has gone, those of the processes known as the script's.
signal_child() {
  local group=$2
  stop_read "$group"
  [ -n "${stop_start[$group]:-}" ] || stop_read "${!stop_known[@]}"
  # No group of ours is 0 or 1, which kill would read as the script's own
  # group and as every process it may signal; nor the script's own group,
  # which its caller shares.
  if [ "$group" -gt 1 ] && [ "$group" != "$stop_own_group" ] && stop_group_is_own "$group"; then
    kill -s "$1" -- "-$group" 2>/dev/null || true
  fi
}

stop_send() {  # SIGNAL
  local group
  for group in "${!stop_targets[@]}"; do signal_child "$1" "$group"; done
}

# end_children: STOP to every group started at once, TERM to those and to
# the groups of what they started, CONT to all of them, then KILL to what is
# left of them five seconds after the TERM;
# returns once none of them runs (or ten seconds after the TERM, for a
# process that no signal ends, stuck in the kernel). Both times are the
# clock's: a count of rounds would stretch with the load and with the
# number of processes there are, which slow each round.
end_children() {
  # A job whose start the signal cut short, before its pid was kept.
  if [ -n "$stop_starting" ] && [ -n "${!-}" ] && [ "${!-}" != "$stop_pid_before" ]; then stop_keep_started; fi
  [ ${#stop_groups[@]} -gt 0 ] || return 0
  local stop_now began took kill_at give_up looked='' killed='' pause group
  stop_clock
  began=$stop_now
  # Each job's group is stopped at once, before the look down the tree,
  # which reads all of /proc and takes seconds with thousands of processes:
  # from now on nothing in it runs, forks or ends, so nothing is reparented
  # out of the tree before the look finds it. The TERM cannot come first:
  # it would end a shell there that runs timeout (in a group of its own)
  # before the look found timeout's group through it, and nothing else
  # proves that group the script's. Nor with the STOP: a process that has
  # not stopped yet takes the TERM first (the lower signal comes first), and
  # most did, sent both at once; a stopped one acts on a TERM only once
  # continued anyway.
  for group in "${stop_groups[@]}"; do signal_child STOP "$group"; done
  stop_targets=()
  stop_find_targets
  stop_send TERM
  # Every group signalled is continued, so that its TERM comes: the jobs'
  # groups, stopped above, and any a job stopped for its own reasons.
  stop_send CONT
  stop_clock
  took=$((stop_now - began))
  kill_at=$((stop_now + 5000000))
  give_up=$((stop_now + 10000000))
  while stop_targets_run; do
    stop_clock
    [ "$stop_now" -lt "$give_up" ] || break
    if [ -z "$killed" ]; then
      # The look down the tree before the KILL, for what the survivors
      # started since the TERM, reads all of /proc as the first did: it
      # begins as long ahead as the first took, and a round, so that the
      # KILL keeps its time however many processes there are.
      if [ -z "$looked" ] && [ $((stop_now + took + 100000)) -ge "$kill_at" ]; then
        stop_find_targets
        looked=1
        stop_clock
      fi
      if [ "$stop_now" -ge "$kill_at" ]; then
        stop_send KILL
        killed=1
      elif [ $((kill_at - stop_now)) -lt 100000 ]; then
        printf -v pause '0.%06d' $((kill_at - stop_now))
        sleep "$pause"
        continue
      fi
    fi
    sleep 0.1
  done
  stop_groups=()
  stop_targets=()
}

stop_children() {  # SIGNAL_NUMBER
  trap '' INT TERM HUP
  end_children
  exit $((128 + $1))
}
trap 'stop_children 1' HUP
trap 'stop_children 2' INT
trap 'stop_children 15' TERM
