#!/usr/bin/env bash
# tools/bench-import-instructions.sh counts the import of each build, ends
# each run once its import has ended, and says when a run gave no count
# (exit status 1) rather than ending without a word.
# valgrind is a stand-in on PATH: it writes the callgrind totals the case
# asks for, logs the import's timing line and then runs on, as a run does,
# until the tool ends it.
set -uo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
tool=$here/tools/bench-import-instructions.sh
# shellcheck source-path=SCRIPTDIR source=lib/tool_test.sh
source "$here/tests/tools/lib/tool_test.sh"

mkdir -p "$work/stubs" "$work/old" "$work/new"
# TOTALS_old and TOTALS_new: the instructions each build's run counts; none
# (or unset) writes no callgrind file; load is a run that cannot load its
# module: it ends at once, before any import, with the totals callgrind
# writes for it, 0. Given END_LINES and END_STATUS (tool_test.sh), a run
# ends so by itself once its import has ended.
cat > "$work/stubs/valgrind" <<'STUB'
#!/usr/bin/env bash
for arg in "$@"; do
  case $arg in
    --callgrind-out-file=*) out=${arg#*=} ;;
    */zandrel-run) build=$(basename "$(dirname "$arg")") ;;
  esac
done
totals=TOTALS_$build
if [ "${!totals:-none}" = load ]; then
  echo "totals: 0" > "$out.1"
  printf 'zandrel-run: cannot load module: libzandrel.so: cannot open shared object file\nusage: ...\n' >&2
  exit 3
fi
[ "${!totals:-none}" = none ] || echo "totals: ${!totals}" > "$out.1"
if [ -n "${END_LINES:-}" ]; then
  # It ends by itself, as END_LINES and END_STATUS say, whether the tool's
  # TERM comes first or not: its import's line comes last.
  trap '' TERM
  printf '%b' "$END_LINES" >&2
  echo "TIME: Total time for import = 0.01"
  exit "$END_STATUS"
fi
echo "TIME: Total time for import = 0.01"
sleep 1000 &
echo "$$ $!" >> "$PIDS"
wait
STUB
chmod +x "$work/stubs/valgrind"
for build in old new; do
  printf '#!/bin/sh\n' > "$work/$build/zandrel-run"
  printf '#!/bin/sh\nwhile [ $# -gt 0 ]; do [ "$1" != --out ] || : > "$2"; shift; done\n' > "$work/$build/zandrel-genlib"
  chmod +x "$work/$build/"*
done

# TOTALS_old | TOTALS_new | exit status | runs that went on until ended |
# the line expected on standard output (after the heading) or on standard
# error.
while IFS='|' read -r old new expected runs line; do
  what="old $old, new $new"
  rm -f -- "$work/pids"
  mkdir -p "$work/tmp"
  TOTALS_old=$old TOTALS_new=$new PIDS=$work/pids TMPDIR=$work/tmp PATH="$work/stubs:$PATH" \
    timeout "$hang_seconds" "$tool" --stores 1 "$work/old" "$work/new" > "$work/stdout" 2> "$work/stderr"
  status=$?
  [ "$status" -eq "$expected" ] || fail "$what: status $status, not $expected: $(tail -3 "$work/stderr")"
  line=${line//WORK/$work}
  grep -qxFh -- "$line" "$work/stdout" "$work/stderr" || fail "$what: no line '$line': $(cat "$work/stdout" "$work/stderr")"
  [ "$(cat "$work/pids" 2>/dev/null | wc -l)" -eq "$runs" ] || fail "$what: $(wc -l < "$work/pids") runs, not $runs"
  left_running "$what" "$work/pids"
  [ -z "$(ls -A "$work/tmp")" ] || fail "$what: left $(ls -A "$work/tmp")"
done <<'CASES'
1000|1100|0|2|       1             1000             1100   1.1000
none|1100|1|2|bench-import-instructions.sh: no count for 1 stores (old 'none', new '1100')
1000|none|1|2|bench-import-instructions.sh: no count for 1 stores (old '1000', new 'none')
load|1100|1|1|bench-import-instructions.sh: no count for 1 stores (old 'none', new '1100')
1000|load|1|1|bench-import-instructions.sh: no count for 1 stores (old '1000', new 'none')
1000|load|1|1|bench-import-instructions.sh: the run of WORK/new: its import never ended: zandrel-run: cannot load module: libzandrel.so: cannot open shared object file
CASES

# Runs that end by themselves as run_endings says: one whose exit status
# is not its return code's gave no count and is named with both.
while IFS='|' read -r end_lines end_status named; do
  what="runs ending '$end_lines' with $end_status"
  mkdir -p "$work/tmp"
  END_LINES=$end_lines END_STATUS=$end_status TOTALS_old=1000 TOTALS_new=1100 PIDS=$work/pids TMPDIR=$work/tmp \
    PATH="$work/stubs:$PATH" timeout "$hang_seconds" "$tool" --stores 1 "$work/old" "$work/new" > "$work/stdout" 2> "$work/stderr"
  status=$?
  if [ "$named" = - ]; then
    [ "$status" -eq 0 ] && grep -qxF "       1             1000             1100   1.1000" "$work/stdout" ||
      fail "$what: status $status: $(cat "$work/stdout" "$work/stderr")"
  else
    [ "$status" -eq 1 ] && grep -qF "bench-import-instructions.sh: the run of $work/old: it gave no result: $named" \
      "$work/stderr" || fail "$what: status $status: $(cat "$work/stdout" "$work/stderr")"
  fi
done <<<"$run_endings"

[ "$failures" -eq 0 ] && echo "bench-import-instructions: all cases pass"
exit "$failures"
