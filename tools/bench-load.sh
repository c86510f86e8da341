#!/usr/bin/env bash
# Load benchmark: generates libraries with zandrel-genlib and times a whole
# run of the runner on each, against a raw SQLite read of the same tables
# (zandrel-rawread) made in the same run of this script. The run's log goes
# line by line through a pipe, so that the peak RSS is read the moment the
# import's timing line appears.
set -euo pipefail
# INT, TERM or HUP ends the program running (run_child) and what it started
# before the exit removes the folder it works in.
# shellcheck source-path=SCRIPTDIR source=lib/stop-children.sh
source "$(dirname "$(realpath -- "${BASH_SOURCE[0]}")")/lib/stop-children.sh"
# shellcheck source-path=SCRIPTDIR source=lib/run-result.sh
source "$(dirname "$(realpath -- "${BASH_SOURCE[0]}")")/lib/run-result.sh"
usage() {
  cat <<'USAGE'
usage: [ENV=VALUE...] tools/bench-load.sh [STORES[xSTYLES]...]
Generates a library of STORES stores and STYLES styles (50 when not given)
of 8 sizes for each (default: 250 500 1000 2000 250x200), times a raw SQLite
read of its input tables (zandrel-rawread) and a whole run (zandrel-run V=1)
and prints a line for each: the raw read, the import, the import's multiple
of the raw read, the whole run, its CPU time (user and system), the peak RSS
when the import ends, through the first delivery and for the whole run, each
also in bytes per store size need, and the run's return code. Libraries go
to a temporary folder, removed at the end; INT, TERM or HUP first ends the
program running there (and what it started).
Environment:
  TYPE=T         the request type (default OPT); REC, RECO, LDR and LDRO get
                 one style group per delivery
  DELIVERIES=N   deliveries (default 4)
  ZDL_BIN=DIR    the programs of DIR (a copy of an earlier build) instead of
                 building build/ beside this script and taking them from it
  IMPORT_ONLY=1  stops each run when its import ends (the later columns 0)
  ROUNDS=N       with IMPORT_ONLY=1: reads and imports each library N times
                 in turn and prints the medians (the ratio: the median of
                 each round's own)
A run that gave no result (it did not start, could not load its module,
died by a signal, ended without a return code, or with an exit status that
is not its return code's: 0 for 0, 1 for 1-999, 2 for 1000 and above; with
IMPORT_ONLY=1, one whose import never ended) is named on standard error
with what it said, and its library gets no line. So is a run that gave a
result but whose log holds no import timing line (its output lost), unless
its return code (1000 and above) says it ended before its import: that
one's line shows 0 for the import.
Exit status: 0 when every library was made and every run gave a result
(whatever its return code) and its figures; 1 when a run gave no result,
or gave one without its import timing line; 2 usage; 128 + N
when signal N (INT, TERM, HUP) stopped it; another when the build or a
program failed.
USAGE
}
if [ $# -eq 1 ] && { [ "$1" = -h ] || [ "$1" = --help ]; }; then usage; exit 0; fi
for spec in "$@"; do
  if ! [[ $spec =~ ^[1-9][0-9]*(x[1-9][0-9]*)?$ ]]; then
    echo "bench-load.sh: '$spec' is not STORES or STORESxSTYLES" >&2
    usage >&2
    exit 2
  fi
done
bin=build
[ -z "${ZDL_BIN:-}" ] || bin=$(realpath -m -- "$ZDL_BIN")
cd "$(dirname "$0")/.."
type=${TYPE:-OPT}
deliveries=${DELIVERIES:-4}
import_only=${IMPORT_ONLY:-0}
rounds=${ROUNDS:-1}
[ "$import_only" = 1 ] || rounds=1
[ -n "${ZDL_BIN:-}" ] || run_child tools/build.sh >/dev/null
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(250 500 1000 2000 250x200)
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
# timed_run: one whole run of the library $lib, timed, its import's seconds
# and peak RSS figures into $dir/import. The log goes line by line through
# a pipe so that the peak RSS can be read the moment the import's timing
# line appears; the runner writes its pid first (exec keeps it) for the RSS
# reading.
timed_run() {
  /usr/bin/time -f "%e %M %U %S" -o "$dir/time" sh -c 'echo $$ >"$0"; exec "$@"' "$dir/pid" \
    stdbuf -oL "$bin"/zandrel-run --lib gen="$lib" 'PROC ZANDREL LIB=gen V=1;' 2>"$dir/err" | awk -v pidfile="$dir/pid" -v only="$import_only" '
      function hwm(   l, f, k) {
        if (pid == "") getline pid < pidfile
        k = 0
        while ((getline l < ("/proc/" pid "/status")) > 0) if (l ~ /^VmHWM/) { split(l, f, " "); k = f[2] }
        close("/proc/" pid "/status")
        return k
      }
      /Total time for import = / { import_s = $NF; kb = hwm(); if (only == 1) { system("kill " pid); exit } }
      /^ *Processing Delivery / { if (first == "") first = $3; else if ($3 != first && kb1 == "") kb1 = hwm() }
      END { print (import_s == "" ? "none" : import_s + 0), kb + 0, kb1 + 0 }' >"$dir/import"
}
# no_result WHY: says on standard error that the run of the library $spec
# gave no result, WHY and what the runner said (its own message, not the
# usage it prints after it), and marks the script failed.
failed=0
no_result() {
  echo "bench-load: the run of $spec gave no result ($1)$(run_said_more "$dir/err")" >&2
  failed=1
}
printf "%9s %10s %8s %8s %6s %8s %8s %10s %10s %10s %9s %9s %9s %s\n" stores size_needs raw_s import_s ratio total_s \
  cpu_s import_MB deliv1_MB peak_MB B/need_i B/need_1 B/need_p "return code"
for spec in "${sizes[@]}"; do
  n=${spec%%x*}
  styles=50
  [ "$spec" = "$n" ] || styles=${spec#*x}
  needs=$((n * styles * 8 * deliveries))
  lib="$dir/lib$spec.db"
  run_child "$bin"/zandrel-genlib --out "$lib" --stores "$n" --styles "$styles" --sizes 8 --deliveries "$deliveries" \
    --type "$type" >/dev/null
  # The first read warms the page cache for both; the second is the figure.
  run_child "$bin"/zandrel-rawread "$lib" >/dev/null
  : >"$dir/rounds"
  ratio=
  result=1
  # One round: a raw read, then the run (body not indented, as before).
  for ((round = 0; round < rounds; ++round)); do
  run_child "$bin"/zandrel-rawread "$lib" >"$dir/raw"
  raw=$(awk '{print $1}' "$dir/raw")
  run_child timed_run || true
  read -r import_s import_kb deliv1_kb <"$dir/import"
  # A run gave a result when it ended as a run ends (run-result.sh; GNU
  # time puts a line "Command exited with non-zero status N" or "Command
  # terminated by signal N" before the figures when it did not exit with
  # 0); one that could not load its module (3), died, or exited otherwise
  # than its return code says planned nothing, and its zeros are no
  # figures. Stopped after its import, a run has no return code: its
  # import's timing line is the witness; one that ended by itself before
  # the stop is judged as any run.
  status=$(run_timed_status "$dir/time")
  if [ "$import_only" = 1 ] && [ "$import_s" = none ]; then
    no_result "its import never ended"
    result=0
    break
  elif { [ "$import_only" != 1 ] || [ "${status:-0}" -le 128 ]; } &&
    { [ -z "$status" ] || ! run_gave_result "$status" "$dir/err"; }; then
    how=$(run_timed_end "$dir/time" "$dir/err")
    no_result "${how:-it did not start}"
    result=0
    break
  fi
  # Only a run that ended before its import (a return code of 1000 and
  # above: a statement that does not parse) has no import timing line, and
  # its line shows 0 for the import. Any other run wrote one; without it its
  # output was lost, and the import's time and memory, both read at that
  # line, would show as zeros that read as figures. The other figures come
  # from GNU time, not the log; the first delivery's peak falls back to the
  # whole run's where no line of a next delivery comes, as in a request of
  # one delivery or a type that does not log its deliveries.
  if [ "$import_s" = none ]; then
    code=$(run_return_code "$dir/err")
    if [ "$code" -lt 1000 ]; then
      echo "bench-load: the run of $spec (return code $code) gave no figures:" \
        "its log holds no import timing line (\"Total time for import = \")" >&2
      failed=1
      result=0
      break
    fi
    import_s=0
  fi
  echo "$raw $import_s" >>"$dir/rounds"
  done
  if [ "$result" = 0 ]; then
    rm -f "$lib"
    continue
  fi
  if [ "$rounds" -gt 1 ]; then
    # Medians of the rounds; the ratio is each round's own, then its median.
    raw=$(awk '{print $1}' "$dir/rounds" | sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}')
    import_s=$(awk '{print $2}' "$dir/rounds" | sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}')
    ratio=$(awk '$1 > 0 {print $2 / $1}' "$dir/rounds" | sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}')
    echo "  rounds (raw read, import): $(awk '{printf "%s/%s ", $1, $2}' "$dir/rounds")"
  fi
  read -r secs kb user sys < <(tail -1 "$dir/time")
  code="return code $(run_return_code "$dir/err")"
  if [ "$import_only" = 1 ]; then
    deliv1_kb=0 kb=0 secs=0 user=0 sys=0 code="stopped after the import"
  fi
  # A request of one delivery peaks through it at the whole run's peak.
  [ "$deliv1_kb" -gt 0 ] || deliv1_kb=$kb
  printf "%9s %10d %8.2f %8.2f %6.1f %8.2f %8.2f %10d %10d %10d %9d %9d %9d %s\n" "$n x $styles" "$needs" "$raw" \
    "$import_s" "${ratio:-$(awk -v a="$import_s" -v b="$raw" 'BEGIN { print (b > 0 ? a / b : 0) }')}" "$secs" \
    "$(awk -v a="$user" -v b="$sys" 'BEGIN { print a + b }')" $((import_kb / 1024)) $((deliv1_kb / 1024)) \
    $((kb / 1024)) $((import_kb * 1024 / needs)) $((deliv1_kb * 1024 / needs)) $((kb * 1024 / needs)) "$code"
  rm -f "$lib"
done
exit $failed
