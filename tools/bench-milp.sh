#!/usr/bin/env bash
# Pack-fit MILP benchmark: the statement's default heuristics against plain
# search (DOMAIN=0 DOBENCHONE=0) on one generated whole unit per store count
# (STORES x 1 style x 8 sizes x 1 delivery x 1 DC, code 1), both runs of a
# store count started at the same time with the same MAXTIME.
#
# Usage: [MAXTIME=60] [ZDL_BIN=DIR] tools/bench-milp.sh [STORES...]   (default 100 1000)
#
# Per run: the unit's objective, best bound and relative gap as the run
# reports them ("none" without a solution; a gap of "unproven" when the
# limit fell before the solver had a bound), the root bound of the last cut
# pass the solver began (its LP bound with the cuts so far), the process CPU
# seconds when the solver logged its first plan (a plan of the module's
# heuristic reaches it when the callback returns), and the return code.
# Logs stay in the directory printed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${ZDL_BIN:-build}
maxtime=${MAXTIME:-60}
[ -n "${ZDL_BIN:-}" ] || tools/build.sh >/dev/null
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(100 1000)
dir=$(mktemp -d)

# run LIB LOG OPTIONS...: every line of the runner stamped with its CPU seconds.
run() {
  local lib=$1 log=$2
  shift 2
  local fifo="$log.fifo"
  mkfifo "$fifo"
  "$bin"/zandrel-run --lib gen="$lib" "PROC ZANDREL LIB=gen MAXTIME=$maxtime PFLOGLEVEL=3 $*;" >"$fifo" 2>&1 &
  local pid=$!
  perl -e 'use POSIX; my $tck = POSIX::sysconf(&POSIX::_SC_CLK_TCK); my $pid = shift;
    while (<STDIN>) {
      my $c = -1;
      if (open(my $f, "<", "/proc/$pid/stat")) { my @a = split / /, <$f>; $c = ($a[13] + $a[14]) / $tck; close $f; }
      printf "%8.2f %s", $c, $_;
    }' "$pid" <"$fifo" >"$log"
  local rc=0
  wait "$pid" || rc=$?
  rm -f "$fifo"
  echo "exit $rc" >>"$log"
}

summary() {  # LOG
  awk '
    /Integer solution of/ && first == "" { first = $1 }
    / Cbc0046I Root node pass / { root = $NF }
    /^ *[0-9.-]+ TOTAL\t/ {
      for (i = 1; i <= NF; ++i) { if ($i == "bestLB:") lb = $(i + 1); if ($i == "bestUB:") ub = $(i + 1); if ($i == "relGap:") gap = $(i + 1) }
    }
    /return code/ { rc = $NF }
    END {
      if (ub == "" || ub + 0 > 1e300) { obj = "none"; bound = "-"; g = "-" }
      else { obj = ub; if (gap + 0 > 1e300) { bound = "unproven"; g = "unproven" } else { bound = lb; g = sprintf("%.1f%%", 100 * gap) } }
      printf "%-12s %-14s %-10s %-12s %-10s %s\n", obj, bound, g, (root == "" ? "-" : root), (first == "" ? "-" : first), rc
    }' "$1"
}

printf "%-8s %-9s %-12s %-14s %-10s %-12s %-10s %s\n" stores settings objective bound gap root_bound first_s "return code"
for n in "${sizes[@]}"; do
  lib="$dir/u$n.db"
  "$bin"/zandrel-genlib --out "$lib" --stores "$n" --styles 1 --sizes 8 --deliveries 1 --dcs 1 >/dev/null
  sqlite3 "$lib" "UPDATE REQUEST SET OPT_ALGORITHM_CD = 1;"
  cp "$lib" "$dir/u$n.plain.db"
  run "$lib" "$dir/u$n.defaults.log" &
  run "$dir/u$n.plain.db" "$dir/u$n.plain.log" DOMAIN=0 DOBENCHONE=0 &
  wait
  printf "%-8s %-9s " "$n" defaults
  summary "$dir/u$n.defaults.log"
  printf "%-8s %-9s " "$n" plain
  summary "$dir/u$n.plain.log"
done
echo "logs: $dir"
