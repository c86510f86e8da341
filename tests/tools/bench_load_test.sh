#!/usr/bin/env bash
# tools/bench-load.sh fails, and says which library's run and what it said,
# when a run gave no result (a runner that could not load its module or
# died by a signal; with IMPORT_ONLY=1 one whose import never ended), or
# gave one but lost its log, instead of printing a line of zeros and ending
# with 0.
# The build (ZDL_BIN) is a stand-in whose zandrel-run does what RUN says
# (ok ends as END_LINES and END_STATUS say, tool_test.sh).
set -uo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
tool=$here/tools/bench-load.sh
# shellcheck source-path=SCRIPTDIR source=lib/tool_test.sh
source "$here/tests/tools/lib/tool_test.sh"

mkdir -p "$work/build"
cat > "$work/build/zandrel-genlib" <<'STUB'
#!/usr/bin/env bash
while [ $# -gt 0 ]; do [ "$1" != --out ] || : > "$2"; shift; done
STUB
printf '#!/bin/sh\necho "0.01 seconds"\n' > "$work/build/zandrel-rawread"
cat > "$work/build/zandrel-run" <<'STUB'
#!/usr/bin/env bash
run=${RUN:-ok}
# lost: the run of the library of 10 stores ends as END_LINES and
# END_STATUS say with nothing on standard output, as when a wrapper lost
# its log or it ended before its import; the others run as ok.
if [ "$run" = lost ]; then
  case $2 in *lib10.db) printf '%b' "$END_LINES" >&2; exit "$END_STATUS" ;; esac
  run=ok END_LINES= END_STATUS=
fi
case $run in
  ok)
    # Told how to end, it ends so even with IMPORT_ONLY=1, which stops a run
    # (TERM) once its import's line is read: that line comes last.
    [ -z "${END_LINES:-}" ] || trap '' TERM
    printf '%b' "${END_LINES:-return code 0\n}" >&2
    echo "Processing Delivery 1"
    echo "TIME: Total time for import = 0.02"
    exit "${END_STATUS:-0}" ;;
  load) printf 'zandrel-run: cannot load module: libzandrel.so: cannot open shared object file\nusage: ...\n' >&2; exit 3 ;;
  crash) echo "TIME: Total time for import = 0.02"; kill -SEGV $$ ;;
esac
STUB
chmod +x "$work/build/"*

# RUN | IMPORT_ONLY | exit status | a line the output must hold (standard
# output or error).
while IFS='|' read -r run import_only expected line; do
  what="run $run, IMPORT_ONLY=$import_only"
  mkdir -p "$work/tmp"
  RUN=$run IMPORT_ONLY=$import_only ZDL_BIN=$work/build TMPDIR=$work/tmp timeout "$hang_seconds" "$tool" 10 \
    > "$work/stdout" 2> "$work/stderr"
  status=$?
  [ "$status" -eq "$expected" ] || fail "$what: status $status, not $expected: $(cat "$work/stdout" "$work/stderr")"
  grep -qF -- "$line" "$work/stdout" "$work/stderr" ||
    fail "$what: no line '$line': $(cat "$work/stdout" "$work/stderr")"
  # A run that gave no result gets no line of figures.
  [ "$expected" -eq 0 ] || ! grep -q '^ *10 x 50 ' "$work/stdout" || fail "$what: a line of figures: $(cat "$work/stdout")"
  [ -z "$(ls -A "$work/tmp")" ] || fail "$what: left $(ls -A "$work/tmp")"
done <<'CASES'
ok|0|0|return code 0
ok|1|0|stopped after the import
load|0|1|bench-load: the run of 10 gave no result (Command exited with non-zero status 3): zandrel-run: cannot load module
crash|0|1|bench-load: the run of 10 gave no result (Command terminated by signal 11)
load|1|1|bench-load: the run of 10 gave no result (its import never ended): zandrel-run: cannot load module
CASES

# A run that ends as run_endings says: one whose exit status is not its
# return code's gave no result, is named with both and gets no line; one
# that gave a result gets its line, with its last return code. With
# IMPORT_ONLY=1 a run that ended by itself, before it was stopped, is
# judged so too.
for import_only in 0 1; do
  while IFS='|' read -r end_lines end_status named; do
    what="a run ending '$end_lines' with $end_status, IMPORT_ONLY=$import_only"
    END_LINES=$end_lines END_STATUS=$end_status IMPORT_ONLY=$import_only ZDL_BIN=$work/build \
      timeout "$hang_seconds" "$tool" 10 > "$work/stdout" 2> "$work/stderr"
    status=$?
    if [ "$named" = - ]; then
      [ "$status" -eq 0 ] && grep -q '^ *10 x 50 ' "$work/stdout" || fail "$what: status $status: $(cat "$work/stderr")"
      [ "$import_only" = 1 ] || grep -q "$(printf '%b' "$end_lines" | tail -n 1)\$" "$work/stdout" ||
        fail "$what: not its last return code: $(cat "$work/stdout")"
    else
      [ "$status" -eq 1 ] && grep -qF "bench-load: the run of 10 gave no result ($named)" "$work/stderr" &&
        ! grep -q '^ *10 x 50 ' "$work/stdout" || fail "$what: status $status: $(cat "$work/stdout" "$work/stderr")"
    fi
  done <<<"$run_endings"
done

# A run without its import timing line, the library of 20 stores after it
# running as ok: one that gave a result below return code 1000 lost its
# log and is named, with no line of figures; one of 1000 and above ended
# before its import and keeps its line, the import at 0. Either way the
# library of 20 gets its line. END_LINES | END_STATUS | IMPORT_ONLY | exit
# status | what standard error names, or the line of 10's figures (a
# regular expression).
while IFS='|' read -r end_lines end_status import_only expected named; do
  what="a run without its log ending '$end_lines' with $end_status, IMPORT_ONLY=$import_only"
  mkdir -p "$work/tmp"
  RUN=lost END_LINES=$end_lines END_STATUS=$end_status IMPORT_ONLY=$import_only ZDL_BIN=$work/build \
    TMPDIR=$work/tmp timeout "$hang_seconds" "$tool" 10 20 > "$work/stdout" 2> "$work/stderr"
  status=$?
  [ "$status" -eq "$expected" ] || fail "$what: status $status, not $expected: $(cat "$work/stdout" "$work/stderr")"
  if [ "$expected" -eq 0 ]; then
    grep -qE -- "$named" "$work/stdout" || fail "$what: not its line: $(cat "$work/stdout" "$work/stderr")"
  else
    grep -qF -- "$named" "$work/stderr" || fail "$what: not named '$named': $(cat "$work/stderr")"
    ! grep -q '^ *10 x 50 ' "$work/stdout" || fail "$what: a line of figures: $(cat "$work/stdout")"
  fi
  grep -q '^ *20 x 50 .* return code 0$\|^ *20 x 50 .* stopped after the import$' "$work/stdout" ||
    fail "$what: no line for 20: $(cat "$work/stdout" "$work/stderr")"
  ! grep -q 'run of 20' "$work/stderr" || fail "$what: 20 named: $(cat "$work/stderr")"
  [ -z "$(ls -A "$work/tmp")" ] || fail "$what: left $(ls -A "$work/tmp")"
done <<'CASES'
return code 0\n|0|0|1|bench-load: the run of 10 (return code 0) gave no figures: its log holds no import timing line
return code 5\n|1|0|1|bench-load: the run of 10 (return code 5) gave no figures: its log holds no import timing line
return code 1012\n|2|0|0|^ +10 x 50 +16000 +0\.01 +0\.00 +0\.0 .* return code 1012$
return code 0\n|0|1|1|bench-load: the run of 10 gave no result (its import never ended)
CASES

[ "$failures" -eq 0 ] && echo "bench-load: all cases pass"
exit "$failures"
