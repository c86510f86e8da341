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
# sends TERM to each group started and not yet ended, and to the group of
# every process those started (timeout, ninja and a script run by another
# put their children in groups of their own), KILL to what is left of them
# after about five seconds, and exits with 128 + the signal's number; the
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
# Every process that runs, by pid: its parent and its group. And the start
# time of every process there is, also of one that has ended and waits to
# be reaped (its number is not free yet).
declare -gA stop_ppid=() stop_pgrp=() stop_start=()
# The processes known to be the script's own, by pid: their start times.
declare -gA stop_known=()
# The groups a stop signals.
declare -gA stop_targets=()

stop_read_proc() {
  stop_ppid=()
  stop_pgrp=()
  stop_start=()
  local stat fields pid
  local -a field
  for stat in /proc/[0-9]*/stat; do
    read -r fields 2>/dev/null <"$stat" || continue
    pid=${fields%% *}
    # The name in parentheses may hold spaces; the state, parent, group and
    # the rest, all numbers but the state's letter, follow its last
    # parenthesis. The start time is the 20th of them.
    # shellcheck disable=SC2206 # numbers and one letter: nothing to glob
    field=(${fields##*) })
    stop_start[$pid]=${field[19]}
    # A zombie has ended: it runs nothing.
    [ "${field[0]}" != Z ] || continue
    stop_ppid[$pid]=${field[1]}
    stop_pgrp[$pid]=${field[2]}
  done
}
stop_read_proc
stop_own_group=${stop_pgrp[$$]}

# stop_know PID: keeps PID's start time, as read last, as that of a process
# of the script's own.
stop_know() {
  [ -z "${stop_start[$1]:-}" ] || stop_known[$1]=${stop_start[$1]}
}

# stop_group_is_own GROUP: whether GROUP is still the script's own, by what
# stop_read_proc read last.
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
  local pid=$! stat
  local -a field=()
  if read -r stat 2>/dev/null <"/proc/$pid/stat"; then
    # shellcheck disable=SC2206 # numbers and one letter: nothing to glob
    field=(${stat##*) })
  fi
  if [ "${field[1]:-}" = "$BASHPID" ]; then
    stop_known[$pid]=${field[19]}
  else
    unset "stop_known[$pid]"
  fi
  if [ ${#stop_groups[@]} -eq 0 ] || [ "${stop_groups[${#stop_groups[@]} - 1]}" != "$pid" ]; then
    stop_groups+=("$pid")
  fi
}

# Whether a process other than the calling one runs in its group (the
# group the calling one leads).
stop_group_has_others() {
  local me=$BASHPID pid
  stop_read_proc
  for pid in "${!stop_pgrp[@]}"; do
    if [ "${stop_pgrp[$pid]}" = "$me" ] && [ "$pid" != "$me" ]; then return 0; fi
  done
  return 1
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
  while stop_group_has_others; do sleep 0.2; done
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
  stop_read_proc
  local pid group kept=()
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
      [ -z "${tree[$pid]:-}" ] && [ "${stop_pgrp[$pid]}" != "$stop_own_group" ] || continue
      if [ -n "${found[${stop_pgrp[$pid]}]:-}" ] || [ -n "${tree[${stop_ppid[$pid]}]:-}" ]; then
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
# script's own.
stop_targets_run() {
  local pid group
  local -A live=()
  stop_read_proc
  for pid in "${!stop_pgrp[@]}"; do live[${stop_pgrp[$pid]}]=1; done
  for group in "${!stop_targets[@]}"; do
    if [ -n "${live[$group]:-}" ] && stop_group_is_own "$group"; then return 0; fi
  done
  return 1
}

# signal_child SIGNAL GROUP: sends SIGNAL to GROUP if, read just before, it
# is still the script's own.
signal_child() {
  local group=$2
  stop_read_proc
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

# end_children: TERM to every group started and to those of what they
# started, then KILL to what is left of them after about five seconds;
# returns once none of them runs (or after ten seconds, for a process that
# no signal ends, stuck in the kernel).
end_children() {
  # A job whose start the signal cut short, before its pid was kept.
  if [ -n "$stop_starting" ] && [ -n "${!-}" ] && [ "${!-}" != "$stop_pid_before" ]; then stop_keep_started; fi
  [ ${#stop_groups[@]} -gt 0 ] || return 0
  stop_targets=()
  stop_find_targets
  stop_send TERM
  local tries
  for ((tries = 0; tries < 100; ++tries)); do
    stop_targets_run || break
    if [ "$tries" -eq 50 ]; then
      stop_find_targets
      stop_send KILL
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
