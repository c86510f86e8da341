#!/usr/bin/env bash
# tools/bench-milp.sh fails, and says which run and what it said, when a
# run gave no result: a runner that could not load its module or died by a
# signal, a zandrel-milp-mps that wrote no problem, could not write all its
# files (exit status 4) or ended without its return code, a cbc that
# failed. One that wrote its problem is never said to have written none.
# Such a run's row says "no result", never a "none" that reads as a figure.
# The build (ZDL_BIN) and cbc are stand-ins that do what RUN, MPS and CBC
# say.
set -uo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
tool=$here/tools/bench-milp.sh
# shellcheck source-path=SCRIPTDIR source=lib/tool_test.sh
source "$here/tests/tools/lib/tool_test.sh"

mkdir -p "$work/build" "$work/stubs"
cat > "$work/build/zandrel-genlib" <<'STUB'
#!/usr/bin/env bash
while [ $# -gt 0 ]; do [ "$1" != --out ] || out=$2; shift; done
sqlite3 "$out" "CREATE TABLE REQUEST (OPT_ALGORITHM_CD);"
STUB
cat > "$work/build/zandrel-run" <<'STUB'
#!/usr/bin/env bash
case ${RUN:-ok} in
  ok)
    printf 'TOTAL\tsolStat: 1 bestUB: 10 bestLB: 9.5 relGap: 0.05\n'
    printf '%b' "${END_LINES:-return code 0\n}" >&2
    exit "${END_STATUS:-0}" ;;
  load) printf 'zandrel-run: cannot load module: libzandrel.so: cannot open shared object file\nusage: ...\n' >&2; exit 3 ;;
  crash) echo "Processing Delivery 1"; kill -SEGV $$ ;;
esac
STUB
cat > "$work/build/zandrel-milp-mps" <<'STUB'
#!/usr/bin/env bash
while [ $# -gt 0 ]; do [ "$1" != --mps ] || dir=$2; shift; done
if [ "${MPS:-ok}" = fail ]; then echo "zandrel-milp-mps: cannot write '$dir/.milp-1.mps.part'" >&2; exit 4; fi
touch "$dir/milp-1.mps"
[ "${MPS:-ok}" != mute ] || exit 0
[ "${MPS:-ok}" != partial ] || echo "zandrel-milp-mps: 1 of 2 problems could not be written to '$dir'" >&2
[ "${MPS:-ok}" = partial ] || { printf '%b' "${END_LINES:-return code 0\n}" >&2; exit "${END_STATUS:-0}"; }
echo "return code 0" >&2
exit 4
STUB
cat > "$work/stubs/cbc" <<'STUB'
#!/usr/bin/env bash
if [ "${CBC:-ok}" = fail ]; then echo "Unable to open file $1"; exit 1; fi
echo "Objective value:                10.00000000"
echo "Lower bound:                    9.500"
STUB
chmod +x "$work/build/"* "$work/stubs/cbc"

# MPS: fail writes no problem and exits with 4; partial writes one, says
# another could not be written and exits with 4; mute writes one and exits
# with 0 without its return code. RUN and MPS ok end as END_LINES and
# END_STATUS say (tool_test.sh).
# RUN | MPS | CBC | exit status | a line the output must hold (standard
# output or error) | a line it must not hold ('-' none).
while IFS='|' read -r run mps cbc expected line never; do
  what="run $run, milp-mps $mps, cbc $cbc"
  mkdir -p "$work/tmp"
  RUN=$run MPS=$mps CBC=$cbc ZDL_BIN=$work/build TMPDIR=$work/tmp PATH="$work/stubs:$PATH" \
    timeout "$hang_seconds" "$tool" 1 > "$work/stdout" 2> "$work/stderr"
  status=$?
  [ "$status" -eq "$expected" ] || fail "$what: status $status, not $expected: $(cat "$work/stdout" "$work/stderr")"
  grep -qF -- "$line" "$work/stdout" "$work/stderr" ||
    fail "$what: no line '$line': $(cat "$work/stdout" "$work/stderr")"
  [ "$never" = - ] || ! grep -qF -- "$never" "$work/stdout" "$work/stderr" ||
    fail "$what: a line '$never': $(cat "$work/stdout" "$work/stderr")"
  rm -rf -- "$work/tmp"
done <<'CASES'
ok|ok|ok|0|1       stock cbc 10.00        9.50         5.26%|no result
load|ok|ok|1|bench-milp: the defaults run on 1 stores gave no result (Command exited with non-zero status 3): zandrel-run: cannot load module|-
load|ok|ok|1|bench-milp: the plain run on 1 stores gave no result|-
crash|ok|ok|1|the defaults run on 1 stores gave no result (Command terminated by signal 11): Processing Delivery 1|-
ok|fail|ok|1|wrote no problem for 1 stores (exit status 4): zandrel-milp-mps: cannot write|-
ok|partial|ok|1|wrote the problem for 1 stores, but could not write all its files in|wrote no problem
ok|mute|ok|1|wrote the problem for 1 stores, but did not end as a run ends (exit status 0, no return code)|stock cbc 10.00
ok|ok|fail|1|the stock cbc run on 1 stores gave no result (Command exited with non-zero status 1): Unable to open file|-
CASES

# The rows of runs that gave no result say so where the return code goes.
mkdir -p "$work/tmp"
RUN=load ZDL_BIN=$work/build TMPDIR=$work/tmp PATH="$work/stubs:$PATH" timeout "$hang_seconds" "$tool" 1 > "$work/stdout" 2> /dev/null
[ "$(grep -cE '^1 +(defaults|plain) .* no result$' "$work/stdout")" -eq 2 ] || fail "rows of no result: $(cat "$work/stdout")"

# The runs of zandrel-run and zandrel-milp-mps end as run_endings says
# (milp-mps's exit statuses for a run are the runner's): one whose exit
# status is not its return code's gave no result, is named with both, and
# its row says so; the stock cbc row, on the problem of a milp-mps run that
# gave none, is left out. One that gave a result shows its last return
# code.
while IFS='|' read -r end_lines end_status named; do
  what="runs ending '$end_lines' with $end_status"
  mkdir -p "$work/tmp"
  END_LINES=$end_lines END_STATUS=$end_status ZDL_BIN=$work/build TMPDIR=$work/tmp PATH="$work/stubs:$PATH" \
    timeout "$hang_seconds" "$tool" 1 > "$work/stdout" 2> "$work/stderr"
  status=$?
  if [ "$named" = - ]; then
    code=$(printf '%b' "$end_lines" | tail -n 1)
    [ "$status" -eq 0 ] && [ "$(grep -cE "^1 +(defaults|plain) .* ${code#return code }\$" "$work/stdout")" -eq 2 ] &&
      grep -qE '^1 +stock cbc ' "$work/stdout" || fail "$what: status $status: $(cat "$work/stdout" "$work/stderr")"
  else
    [ "$status" -eq 1 ] && [ "$(grep -cE '^1 +(defaults|plain) .* no result$' "$work/stdout")" -eq 2 ] &&
      grep -qF "bench-milp: the defaults run on 1 stores gave no result ($named)" "$work/stderr" &&
      grep -qF "wrote the problem for 1 stores, but did not end as a run ends ($named" "$work/stderr" &&
      ! grep -q 'stock cbc' "$work/stdout" || fail "$what: status $status: $(cat "$work/stdout" "$work/stderr")"
  fi
  rm -rf -- "$work/tmp"
done <<<"$run_endings"

[ "$failures" -eq 0 ] && echo "bench-milp: all cases pass"
exit "$failures"
