#!/usr/bin/env bash
# Counts the instructions of the import (import_request_data and all it
# calls) of two builds on the same generated libraries, under callgrind.
# Instructions, unlike seconds, repeat run to run whatever else the machine
# is doing, so a check added to the import shows its cost even when it is
# far below the noise of a timing.
set -euo pipefail
# INT, TERM or HUP ends the run under valgrind, and what it started, before
# the exit removes the folder it works in.
# shellcheck source-path=SCRIPTDIR source=lib/stop-children.sh
source "$(dirname "$(realpath -- "${BASH_SOURCE[0]}")")/lib/stop-children.sh"
# shellcheck source-path=SCRIPTDIR source=lib/run-result.sh
source "$(dirname "$(realpath -- "${BASH_SOURCE[0]}")")/lib/run-result.sh"
usage() {
  cat <<'USAGE'
usage: tools/bench-import-instructions.sh [--stores N]... OLD_BUILD NEW_BUILD
Generates a library of N stores x 50 styles x 8 sizes x 4 deliveries, 4 DCs
("OPT"; default N: 300; give --stores more than once for several) with
NEW_BUILD's zandrel-genlib, runs each build's zandrel-run on it under
valgrind's callgrind counting only inside the import, ends the run once its
import has ended, and prints for each library the instructions of both
imports and NEW / OLD. OLD_BUILD and NEW_BUILD are folders holding
zandrel-run and libzandrel.so (relative ones are from the working
directory). A library of 300 stores takes 5 to 10 minutes per build,
1,000 stores three times that. Needs valgrind (apt-get install valgrind).
Libraries and callgrind files go to a temporary folder, removed at the end;
INT, TERM or HUP first ends the program running there (and what it started).
A run whose import never ended (one that could not load its module), or
that ended by itself otherwise than a run ends (without a return code, or
with an exit status that is not its return code's: 0 for 0, 1 for 1-999, 2
for 1000 and above), gives no count; the tool says how and what it said.
Exit status: 0 every count was made; 2 usage or a missing program; 1 a run
gave no count; 128 + N when signal N (INT, TERM, HUP) stopped it.
USAGE
}
bad_usage() { echo "bench-import-instructions.sh: $*" >&2; usage >&2; exit 2; }

stores=()
builds=()
while [ $# -gt 0 ]; do
  case "$1" in
    -h|--help) usage; exit 0 ;;
    --stores)
      [ $# -ge 2 ] || bad_usage "--stores needs a count"
      [[ $2 =~ ^[1-9][0-9]{0,5}$ ]] || bad_usage "--stores takes a count from 1 to 999999, not '$2'"
      stores+=("$2"); shift 2 ;;
    -*) bad_usage "unknown option '$1'" ;;
    *) builds+=("$1"); shift ;;
  esac
done
[ ${#builds[@]} -eq 2 ] || bad_usage "give two build folders, OLD and NEW"
[ ${#stores[@]} -gt 0 ] || stores=(300)
for b in "${builds[@]}"; do
  [ -x "$b/zandrel-run" ] || { echo "bench-import-instructions.sh: no zandrel-run in '$b'" >&2; exit 2; }
done
[ -x "${builds[1]}/zandrel-genlib" ] || { echo "bench-import-instructions.sh: no zandrel-genlib in '${builds[1]}'" >&2; exit 2; }
command -v valgrind >/dev/null || { echo "bench-import-instructions.sh: valgrind is not installed (apt-get install valgrind)" >&2; exit 2; }
old=$(realpath -- "${builds[0]}")
new=$(realpath -- "${builds[1]}")

dir=$(mktemp -d)
# A run still going when the script ends some other way (a failed command)
# is ended too before its folder goes.
trap 'end_children; rm -rf -- "$dir"' EXIT

# count BUILD LIB NAME: the import's instructions into $counted, or nothing
# when the run ended without a count, and then why into $uncounted. Not called in $(...): a subshell would
# keep the run's pid where a stop cannot see it, and a stop waits for such a
# subshell to end.
count() {
  local bin=$1 lib=$2 name=$3 pid stopped=0 status=0
  start_child valgrind --tool=callgrind --toggle-collect='import_request_data*' --callgrind-out-file="$dir/$name.cg" \
    "$bin/zandrel-run" --lib gen="$lib" 'PROC ZANDREL LIB=gen V=1;' >"$dir/$name.log" 2>&1
  pid=$!
  # The trace's timing line says the import is over; what follows is not
  # counted, and the run need not go on.
  while kill -0 "$pid" 2>/dev/null; do
    if grep -q 'TIME: Total time for import' "$dir/$name.log"; then
      signal_child TERM "$pid"
      stopped=1
      break
    fi
    sleep 1
  done
  wait "$pid" 2>/dev/null || status=$?
  forget_ended_children
  # No callgrind file, or none with totals, is no count (not a failure of
  # the script: it goes on to the next library and ends with status 1).
  # Nor is a run whose import never ended: callgrind writes its totals, 0,
  # also for a run that could not load its module.
  counted=
  uncounted="no callgrind totals"
  # A run that ended by itself, not by the tool's TERM, ended as a run
  # ends (run-result.sh) or gave no result.
  if ! grep -q 'TIME: Total time for import' "$dir/$name.log"; then
    uncounted="its import never ended$(run_said "$dir/$name.log")"
  elif { [ "$stopped" = 0 ] || [ "$status" -ne $((128 + 15)) ]; } && ! run_gave_result "$status" "$dir/$name.log"; then
    uncounted="it gave no result: $(run_ending "$status" "$dir/$name.log")"
  else
    counted=$(grep -h '^totals:' "$dir/$name.cg"* 2>/dev/null | awk '{s += $2} END {if (s > 0) printf "%.0f\n", s}') ||
      counted=
  fi
}

status=0
printf "%8s %16s %16s %8s\n" stores old_instr new_instr new/old
for n in "${stores[@]}"; do
  lib="$dir/lib$n.db"
  run_child "$new/zandrel-genlib" --out "$lib" --stores "$n" --styles 50 --sizes 8 --deliveries 4 --dcs 4 >/dev/null
  count "$old" "$lib" "old$n"
  a=$counted
  a_why=$uncounted
  count "$new" "$lib" "new$n"
  b=$counted
  if [ -z "$a" ] || [ -z "$b" ]; then
    echo "bench-import-instructions.sh: no count for $n stores (old '${a:-none}', new '${b:-none}')" >&2
    [ -n "$a" ] || echo "bench-import-instructions.sh: the run of $old: $a_why" >&2
    [ -n "$b" ] || echo "bench-import-instructions.sh: the run of $new: $uncounted" >&2
    status=1
    continue
  fi
  awk -v n="$n" -v a="$a" -v b="$b" 'BEGIN {printf "%8s %16.0f %16.0f %8.4f\n", n, a, b, b / a}'
done
exit $status
