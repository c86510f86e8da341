#!/usr/bin/env bash
# Pack-fit MILP benchmark: the module with the statement's defaults, the
# module with plain search (DOMAIN=0 DOBENCHONE=0: no node heuristics of the
# module), and the stock `cbc` binary of the same CBC release on exactly the
# problem the module solves, all three started together with the same CPU
# time limit. The problem goes to the stock binary as an MPS file written by
# the module's own MPS writer (zandrel-milp-mps), with the module's time
# limit and relative gap, so that both stop on the same terms. The limit
# counts CPU time; a loaded machine makes a run take longer, not do less.
set -euo pipefail
# The three runs of a unit are jobs of their own; INT, TERM or HUP ends
# them, and what they started, before the script ends.
# shellcheck source-path=SCRIPTDIR source=lib/stop-children.sh
source "$(dirname "$(realpath -- "${BASH_SOURCE[0]}")")/lib/stop-children.sh"
# shellcheck source-path=SCRIPTDIR source=lib/run-result.sh
source "$(dirname "$(realpath -- "${BASH_SOURCE[0]}")")/lib/run-result.sh"
usage() {
  cat <<'USAGE'
usage: [ENV=VALUE...] tools/bench-milp.sh [STORES...]
Generates one whole unit per store count (STORES stores x 1 style x 8 sizes
x 1 delivery x 1 DC, algorithm code 1; default stores: 20 100 300 1000) and
runs side by side, with the same CPU time limit: the module with the
statement's defaults, the module with plain search (DOMAIN=0 DOBENCHONE=0),
and the stock cbc binary (Debian coinor-cbc) on the MPS file of the same
problem that zandrel-milp-mps writes (-sec MAXTIME -ratioGap RELOBJGAP).
Without cbc or zandrel-milp-mps the stock rows are left out. Prints for each
run the objective, the best bound, the relative gap, CPU user and system
seconds, peak RSS and the return code (cbc's exit status); the libraries and
logs stay in the temporary folder named at the end. INT, TERM or HUP ends
the runs (and what they started); the folder stays.
Environment:
  MAXTIME=S      CPU seconds per run (default 60)
  RELOBJGAP=G    the relative gap, also given to the module's statements
                 (default the statement's 0.05)
  ZDL_BIN=DIR    the programs of DIR (a copy of an earlier build) instead of
                 building build/ beside this script and taking them from it
Needs GNU time (apt-get install time).
A run that gave no result (it did not start, could not load its module,
died by a signal, ended without a return code, or with an exit status that
is not its return code's: 0 for 0, 1 for 1-999, 2 for 1000 and above; cbc:
any exit status but 0) has "no result" in its row's rc column and is named
on standard error with what it said, as is a zandrel-milp-mps that wrote no
problem, ended with 4 (it could not write all its files or put them on
disk) or did not end as a run ends; its stock cbc row is then left out.
Exit status: 0 when every unit was made and every run gave a result
(whatever its return code); 1 when a run gave no result; 2 usage; 128 + N
when signal N (INT, TERM, HUP) stopped it; another when the build or a
program failed.
USAGE
}
if [ $# -eq 1 ] && { [ "$1" = -h ] || [ "$1" = --help ]; }; then usage; exit 0; fi
for n in "$@"; do
  if ! [[ $n =~ ^[1-9][0-9]*$ ]]; then
    echo "bench-milp.sh: '$n' is not a store count" >&2
    usage >&2
    exit 2
  fi
done
bin=build
[ -z "${ZDL_BIN:-}" ] || bin=$(realpath -m -- "$ZDL_BIN")
cd "$(dirname "$0")/.."
maxtime=${MAXTIME:-60}
gap=${RELOBJGAP:-}
[ -n "${ZDL_BIN:-}" ] || run_child tools/build.sh >/dev/null
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(20 100 300 1000)
dir=$(mktemp -d)
timer=/usr/bin/time
[ -x "$timer" ] || { echo "bench-milp: needs GNU time (apt-get install time)" >&2; exit 1; }
cbc=$(command -v cbc || true)
mps_tool="$bin/zandrel-milp-mps"
if [ -z "$cbc" ]; then
  echo "note: no stock cbc binary (apt-get install coinor-cbc); its rows are left out" >&2
elif [ ! -x "$mps_tool" ]; then
  echo "note: no $mps_tool; the stock cbc rows are left out" >&2
  cbc=""
fi
options=""
[ -z "$gap" ] || options="RELOBJGAP=$gap"

# module LIB LOG OPTIONS...: one statement, timed.
module() {
  local lib=$1 log=$2
  shift 2
  "$timer" -o "$log.time" -f "%U %S %M %x" \
    "$bin"/zandrel-run --lib gen="$lib" "PROC ZANDREL LIB=gen MAXTIME=$maxtime PFLOGLEVEL=1 $options $*;" \
    >"$log" 2>&1 || true
}

# stock MPS LOG: the stock binary on the module's problem, timed.
stock() {
  "$timer" -o "$2.time" -f "%U %S %M %x" \
    "$cbc" "$1" -sec "$maxtime" -ratioGap "${gap:-0.05}" -solve -quit >"$2" 2>&1 || true
}

# ended LOG MAX: whether the run timed into LOG.time ended by itself with
# an exit status of MAX or below (GNU time puts a line "Command terminated
# by signal N" before the figures, whose last is the exit status, when a
# signal ended it).
ended() {
  [ -f "$1.time" ] && ! grep -q '^Command terminated by signal' "$1.time" &&
    [ "$(tail -1 "$1.time" | awk '{ print $4 }')" -le "$2" ] 2>/dev/null
}

# no_result WHAT LOG: says on standard error that WHAT gave no result, with
# how it ended and what it said (the runner's own message, not the usage
# it prints after it, else its log's last line), and marks the script
# failed. A run that wrote its return code and exited with another status
# than the runner's for it is named with both.
failed=0
no_result() {
  local how
  how=$(run_timed_end "$2.time" "$2")
  [ -n "$how" ] || how="it did not start"
  echo "bench-milp: $1 gave no result ($how)$(run_said_more "$2"); its log is $2" >&2
  failed=1
}

# The measures of the process: user, system, peak RSS in MB.
times_of() {  # (GNU time puts a line before them when the exit status is not 0)
  tail -1 "$1.time" | awk '{ printf "%-8.2f %-8.2f %-8.0f", $1, $2, $3 / 1024 }'
}

row() {  # STORES SETTINGS OBJECTIVE BOUND LOG RC
  local obj=$3 bound=$4 g="-"
  if [ "$obj" != none ] && [ "$bound" != "-" ]; then
    g=$(awk -v u="$obj" -v l="$bound" 'BEGIN { d = l < 0 ? -l : l; printf "%.2f%%", 100 * (u - l) / (d + 1e-10) }')
  fi
  printf "%-7s %-9s %-12s %-12s %-8s " "$1" "$2" "$obj" "$bound" "$g"
  times_of "$5"
  printf " %s\n" "$6"
}

module_row() {  # STORES SETTINGS LOG
  local line obj bound rc status
  line=$(grep -a "TOTAL	solStat" "$3" | tail -1 || true)
  rc=$(run_return_code "$3")
  obj=$(awk '{ for (i = 1; i <= NF; ++i) if ($i == "bestUB:") print $(i + 1) }' <<<"$line")
  bound=$(awk '{ for (i = 1; i <= NF; ++i) { if ($i == "bestLB:") l = $(i + 1); if ($i == "relGap:") g = $(i + 1) } }
               END { print (g + 0 > 1e300 || g + 0 < 0) ? "-" : l }' <<<"$line")
  if [ -z "$obj" ] || awk -v u="$obj" 'BEGIN { exit !(u + 0 > 1e300) }'; then obj=none; bound="-"; fi
  # A run that did not end as a run ends (run-result.sh) planned nothing:
  # its none is no figure.
  status=$(run_timed_status "$3.time")
  if [ -z "$status" ] || ! run_gave_result "$status" "$3"; then
    no_result "the $2 run on $1 stores" "$3"
    obj=none bound="-" rc="no result"
  fi
  [ "$obj" = none ] || obj=$(printf "%.2f" "$obj")
  [ "$bound" = "-" ] || bound=$(printf "%.2f" "$bound")
  row "$1" "$2" "$obj" "$bound" "$3" "${rc:--}"
}

stock_row() {  # STORES LOG
  local obj bound
  obj=$(awk '/^Objective value:/ { print $3 }' "$2")
  bound=$(awk '/^Lower bound:/ { print $3 }' "$2")
  if [ -z "$bound" ] && [ -n "$obj" ]; then
    # Ended by the gap (the gap is in the log) or proven optimal.
    bound=$(awk -v u="$obj" '/Exiting as integer gap of/ { g = $7 } END { printf "%.10g", u - g }' "$2")
  fi
  [ -n "$obj" ] || obj=none
  [ -n "$bound" ] || bound="-"
  [ "$obj" = none ] || obj=$(printf "%.2f" "$obj")
  [ "$bound" = "-" ] || bound=$(printf "%.2f" "$bound")
  local rc
  rc=$(tail -1 "$2.time" | awk '{ print $4 }')
  if ! ended "$2" 0; then
    no_result "the stock cbc run on $1 stores" "$2"
    obj=none bound="-" rc="no result"
  fi
  row "$1" "stock cbc" "$obj" "$bound" "$2" "$rc"
}

printf "%-7s %-9s %-12s %-12s %-8s %-8s %-8s %-8s %s\n" \
  stores settings objective bound gap user_s sys_s peak_MB rc
for n in "${sizes[@]}"; do
  lib="$dir/u$n.db"
  run_child "$bin"/zandrel-genlib --out "$lib" --stores "$n" --styles 1 --sizes 8 --deliveries 1 --dcs 1 >/dev/null
  sqlite3 "$lib" "UPDATE REQUEST SET OPT_ALGORITHM_CD = 1;"
  cp "$lib" "$dir/u$n.plain.db"
  mps=""
  if [ -n "$cbc" ]; then
    cp "$lib" "$dir/u$n.mps.db"
    mkdir -p "$dir/mps$n"
    mps_status=0
    run_child "$mps_tool" --mps "$dir/mps$n" --lib gen="$dir/u$n.mps.db" "PROC ZANDREL LIB=gen;" >"$dir/mps$n.log" 2>&1 ||
      mps_status=$?
    if [ -f "$dir/mps$n/milp-1.mps" ] && run_gave_result "$mps_status" "$dir/mps$n.log"; then
      mps="$dir/mps$n/milp-1.mps"
    else
      # Exit status 4 is a run that ended, but a later problem, or the list
      # of them, could not be written or put on disk: milp-1.mps may be
      # whole, yet the disk beneath it failed, and the tool failed with it.
      if [ ! -f "$dir/mps$n/milp-1.mps" ]; then
        what="wrote no problem for $n stores ($(run_how "$mps_status"))$(run_said "$dir/mps$n.log")"
      elif [ "$mps_status" -eq 4 ]; then
        what="wrote the problem for $n stores, but could not write all its files in $dir/mps$n or put them on disk"
        what+=" (exit status 4)$(run_said "$dir/mps$n.log")"
      else
        what="wrote the problem for $n stores, but did not end as a run ends ($(run_ending "$mps_status" "$dir/mps$n.log"))"
      fi
      echo "bench-milp: $mps_tool $what; its stock cbc row is left out" >&2
      failed=1
    fi
  fi
  start_child module "$lib" "$dir/u$n.defaults.log"
  start_child module "$dir/u$n.plain.db" "$dir/u$n.plain.log" DOMAIN=0 DOBENCHONE=0
  [ -z "$mps" ] || start_child stock "$mps" "$dir/u$n.cbc.log"
  wait
  forget_ended_children
  module_row "$n" defaults "$dir/u$n.defaults.log"
  module_row "$n" plain "$dir/u$n.plain.log"
  [ -z "$mps" ] || stock_row "$n" "$dir/u$n.cbc.log"
done
echo "logs: $dir"
exit $failed
