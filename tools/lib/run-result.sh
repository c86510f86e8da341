# shellcheck shell=bash
# Sourced by the scripts of tools/ that run zandrel-run (or a tool that runs
# a statement as it does, zandrel-milp-mps): whether a run gave a result,
# and the words that name one that did not.
#
# A run gave a result only when it ended as a run ends: it wrote its
# "return code N" line on standard error and exited with the status the
# runner gives for N, 0 for 0, 1 for 1 to 999 and 2 for 1000 and above
# (zandrel-milp-mps gives the same for its run; its 4, files it could not
# write, is the caller's to name). Exit status 3 is the runner's refusal
# to run (a usage error, a module it could not load), above 128 a signal
# ended it; a runner that exits with 0 and never wrote its return code (a
# wrapper that lost the run's end, a stand-in, a crash it hid) ran nothing
# either; and one whose exit status is not its return code's (a wrapper
# that failed after the run, a stand-in that echoes a line) cannot be told
# from one that ran nothing. Such a run may have left the library's tables
# as they were, empty or an earlier run's: shown or compared, they would
# read as a plan, and two of them as the same plan.

# run_return_code LOG: the return code the run whose standard error LOG
# holds wrote: N of its last line that is exactly "return code N", N
# written as the runner writes a number (no sign, no leading zero, no
# space around it); nothing when it wrote no such line.
run_return_code() {
  local line
  line=$(grep -a -x -E 'return code (0|[1-9][0-9]{0,9})' "$1" 2>/dev/null | tail -n 1) || true
  printf '%s' "${line#return code }"
}

# run_status_for CODE: the exit status the runner gives for return code
# CODE.
run_status_for() {
  if [ "$1" -eq 0 ]; then
    echo 0
  elif [ "$1" -lt 1000 ]; then
    echo 1
  else
    echo 2
  fi
}

# run_gave_result STATUS LOG: whether a run that exited with STATUS, with
# LOG holding what it wrote on standard error, gave a result.
run_gave_result() {
  local code
  code=$(run_return_code "$2")
  [ -n "$code" ] && [ "$1" = "$(run_status_for "$code")" ]
}

# run_how STATUS: how a program that exited with STATUS ended, "exit
# status 3", with the signal's name when one ended it: "exit status 139
# (SIGSEGV)".
run_how() {
  local name
  if [ "$1" -gt 128 ] && name=$(kill -l $(($1 - 128)) 2>/dev/null); then
    printf 'exit status %s (SIG%s)' "$1" "$name"
  else
    printf 'exit status %s' "$1"
  fi
}

# run_said LOG: what a program that failed said, as ": WORDS" to end a
# report, or nothing when LOG is empty or missing: its own message (a line
# "zandrel-run: cannot load module: ...", or of another of the programs,
# "zandrel-milp-mps: ..."), not the usage it prints after it; else the
# log's last line.
run_said() {
  local words
  words=$(grep -a -m 1 '^zandrel-[a-z-]*: ' "$1" 2>/dev/null || tail -n 1 "$1" 2>/dev/null || true)
  [ -z "$words" ] || printf ': %s' "$words"
}

# run_end STATUS LOG: how a run that gave no result ended, "exit status 0,
# no return code", "exit status 1 with return code 0" for one whose exit
# status is not its return code's, or "exit status 139 (SIGSEGV) after its
# return code" for one that died in its exit.
run_end() {
  local code
  code=$(run_return_code "$2")
  printf '%s' "$(run_how "$1")"
  if [ -z "$code" ]; then
    printf ', no return code'
  elif [ "$1" -gt 128 ] && kill -l $(($1 - 128)) >/dev/null 2>&1; then
    printf ' after its return code'
  else
    printf ' with return code %s' "$code"
  fi
}

# run_said_more LOG: run_said, or nothing when what the run said is the
# line of the return code that run_end names.
run_said_more() {
  local said code
  said=$(run_said "$1")
  code=$(run_return_code "$1")
  [ -z "$code" ] || [ "$said" != ": return code $code" ] || said=
  printf '%s' "$said"
}

# run_ending STATUS LOG: run_end and what the run said, for its report:
# "exit status 0, no return code: WORDS".
run_ending() {
  run_end "$1" "$2"
  run_said_more "$2"
}

# run_timed_status FILE: the exit status of a program that GNU time timed
# into FILE: 128 + N when signal N ended it, else the status of its line
# "Command exited with non-zero status N", else 0; nothing when FILE is
# missing or empty (time never ran it).
run_timed_status() {
  local line
  [ -s "$1" ] || return 0
  line=$(grep -a -m 1 -E '^Command (terminated by signal|exited with non-zero status) [0-9]+$' "$1") || true
  case $line in
    'Command terminated by signal '*) echo $((128 + ${line##* })) ;;
    'Command exited with non-zero status '*) echo "${line##* }" ;;
    *) echo 0 ;;
  esac
}

# run_timed_end FILE LOG: run_end for a run that GNU time timed into FILE,
# in time's own words where they say it ("Command terminated by signal 11",
# "Command exited with non-zero status 3" for one without a return code);
# nothing when time never ran it.
run_timed_end() {
  local how status
  status=$(run_timed_status "$1")
  [ -n "$status" ] || return 0
  how=$(grep -a -h -m 1 '^Command ' "$1" || true)
  if [ -z "$how" ] || { [ "$status" -le 128 ] && [ -n "$(run_return_code "$2")" ]; }; then
    how=$(run_end "$status" "$2")
  fi
  printf '%s' "$how"
}
