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
# put their children in groups of their own), KILL to what is left after
# about five seconds, and exits with 128 + the signal's number; the
# script's EXIT trap runs then, and may change that status. The script's
# own group, which is its caller's, is never signalled.

# The groups started (each named by its leader's pid) that may still run.
stop_groups=()
# Set while a job is being started: its pid may not be in stop_groups yet.
stop_starting=
stop_pid_before=
# Every process that runs, by pid: its parent and its group.
declare -gA stop_ppid=() stop_pgrp=()
# The groups a stop signals.
declare -gA stop_targets=()

stop_read_proc() {
  stop_ppid=()
  stop_pgrp=()
  local stat fields pid
  for stat in /proc/[0-9]*/stat; do
    read -r fields 2>/dev/null <"$stat" || continue
    pid=${fields%% *}
    # The name in parentheses may hold spaces; the state, parent and group
    # follow its last parenthesis. A zombie has ended: it runs nothing.
    fields=${fields##*) }
    [ "${fields%% *}" != Z ] || continue
    fields=${fields#* }
    stop_ppid[$pid]=${fields%% *}
    fields=${fields#* }
    stop_pgrp[$pid]=${fields%% *}
  done
}
stop_read_proc
stop_own_group=${stop_pgrp[$$]}

# start_child COMMAND ARG...: COMMAND (a program or a function) in the
# background, in a process group of its own, reading nothing; its pid, the
# group's id, is $!.
start_child() {
  stop_pid_before=${!-}
  stop_starting=1
  set -m
  "$@" </dev/null &
  stop_groups+=("$!")
  set +m
  stop_starting=
}

# run_child COMMAND ARG...: start_child, then waits for COMMAND and returns
# its exit status.
run_child() {
  start_child "$@"
  local pid=$! status=0
  wait "$pid" || status=$?
  forget_ended_children
  return "$status"
}

# Drops from stop_groups the groups no process of which runs any more. Once
# the last one has ended, the group's number may soon be another's: pids
# wrap around at pid_max, as few as 32768.
forget_ended_children() {
  stop_read_proc
  local -A live=()
  local pid group kept=()
  for pid in "${!stop_pgrp[@]}"; do live[${stop_pgrp[$pid]}]=1; done
  for group in ${stop_groups[@]+"${stop_groups[@]}"}; do
    [ -z "${live[$group]:-}" ] || kept+=("$group")
  done
  stop_groups=(${kept[@]+"${kept[@]}"})
}

# Adds to stop_targets the groups of stop_groups and of every process they
# started, down the tree, but the script's own group. A process whose
# parent has ended is reparented and lost to the tree, so this runs before
# a signal is sent, and again before KILL for what the survivors started
# since.
stop_find_targets() {
  local -A tree=()
  local pid group more=1
  stop_read_proc
  for group in ${stop_groups[@]+"${stop_groups[@]}"}; do stop_targets[$group]=1; done
  while [ -n "$more" ]; do
    more=
    for pid in "${!stop_pgrp[@]}"; do
      [ -z "${tree[$pid]:-}" ] && [ "${stop_pgrp[$pid]}" != "$stop_own_group" ] || continue
      if [ -n "${stop_targets[${stop_pgrp[$pid]}]:-}" ] || [ -n "${tree[${stop_ppid[$pid]}]:-}" ]; then
        tree[$pid]=1
        stop_targets[${stop_pgrp[$pid]}]=1
        more=1
      fi
    done
  done
}

# Whether a process of stop_targets still runs.
stop_targets_run() {
  local pid
  stop_read_proc
  for pid in "${!stop_pgrp[@]}"; do
    [ -z "${stop_targets[${stop_pgrp[$pid]}]:-}" ] || return 0
  done
  return 1
}

stop_send() {  # SIGNAL
  local group
  for group in "${!stop_targets[@]}"; do
    # No group of ours is 0 or 1, which kill would read as the script's own
    # group and as every process it may signal; nor the script's own group,
    # which its caller shares.
    if [ "$group" -gt 1 ] && [ "$group" != "$stop_own_group" ]; then
      kill -s "$1" -- "-$group" 2>/dev/null || true
    fi
  done
}

# end_children: TERM to every group started and to those of what they
# started, then KILL to what is left after about five seconds; returns once
# none of them runs (or after ten seconds, for a process that no signal
# ends, stuck in the kernel).
end_children() {
  # A job whose start the signal cut short, before its pid was kept.
  if [ -n "$stop_starting" ] && [ -n "${!-}" ] && [ "${!-}" != "$stop_pid_before" ]; then
    stop_groups+=("$!")
  fi
  [ ${#stop_groups[@]} -gt 0 ] || return 0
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
}

stop_children() {  # SIGNAL_NUMBER
  trap '' INT TERM HUP
  end_children
  exit $((128 + $1))
}
trap 'stop_children 1' HUP
trap 'stop_children 2' INT
trap 'stop_children 15' TERM
