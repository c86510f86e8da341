# shellcheck shell=bash
# Sourced by the scripts of tools/ that run zandrel-run (or a tool that runs
# a statement as it does, zandrel-milp-mps): whether a run gave a result,
# and the words that name one that did not.
#
# A run gave a result only when it ended as a run ends: it wrote its
# "return code N" line on standard error and exited with 0, 1 or 2. Exit
# status 3 is the runner's refusal to run (a usage error, a module it could
# not load), above 128 a signal ended it; and a runner that exits with 0
# and never wrote its return code (a wrapper that lost the run's end, a
# stand-in, a crash it hid) ran nothing either. Such a run left the
# library's tables as they were, empty or an earlier run's: shown or
# compared, they would read as a plan, and two of them as the same plan.

# run_gave_result STATUS LOG: whether a run that exited with STATUS, with
# LOG holding what it wrote on standard error, gave a result.
run_gave_result() {
  [ "$1" -le 2 ] && grep -aq 'return code [0-9]' "$2" 2>/dev/null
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

# run_ending STATUS LOG: how a run that gave no result ended, for its
# report: "exit status 0, no return code: WORDS", or "exit status 139
# (SIGSEGV) after its return code" for one that died in its exit.
run_ending() {
  printf '%s' "$(run_how "$1")"
  local said
  said=$(run_said "$2")
  if grep -aq 'return code [0-9]' "$2" 2>/dev/null; then
    printf ' after its return code'
    # Its last line is that return code, already said.
    [[ $said == ': return code '* ]] && said=
  else
    printf ', no return code'
  fi
  printf '%s' "$said"
}
