#!/usr/bin/env bash
# tools/example.sh names a run that gave no result (a runner that could not
# load its module, died by a signal, or exited with 0 without its return
# code), shows none of its tables (the schema's, empty) and ends with 3; and each run's trace goes to a log of
# its own, never over a file already there. A library's name with a folder
# there or a journal beside it is refused (4) before anything is built or
# run.
# The script runs as a copy in a checkout of stand-ins: cmake and ninja on
# PATH build nothing, and build/zandrel-run does what RUN_demo, RUN_prof or
# RUN_rec says for the library of that name (ok ends as END_LINES and
# END_STATUS say, tool_test.sh).
set -uo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source-path=SCRIPTDIR source=lib/tool_test.sh
source "$here/tests/tools/lib/tool_test.sh"

tree=$work/tree
mkdir -p "$tree/tools" "$tree/db" "$tree/examples" "$tree/build" "$work/stubs"
cp -p "$here"/tools/*.sh "$tree/tools/"
cp -pR "$here"/tools/lib "$tree/tools/"
cp -p "$here"/db/schema.sql "$tree/db/"
cp -p "$here"/examples/*.sql "$tree/examples/"
# With CALLED set, the build's and the runner's stand-ins note each call
# there.
for program in cmake ninja; do
  # shellcheck disable=SC2016 # $CALLED is the stand-in's to expand
  printf '#!/bin/sh\n[ -z "$CALLED" ] || echo %s >> "$CALLED"\n' "$program" > "$work/stubs/$program"
done
cat > "$tree/build/zandrel-run" <<'STUB'
#!/usr/bin/env bash
name=${2%%=*}
mode=RUN_$name
[ -z "${CALLED:-}" ] || echo "zandrel-run $name" >> "$CALLED"
case ${!mode:-ok} in
  ok) echo "the trace of $name"; printf '%b' "${END_LINES:-return code 0\n}" >&2; exit "${END_STATUS:-0}" ;;
  # A writer begins on the earlier library while the run plans.
  writer) echo "a writer" > examples/example.db-journal; echo "return code 0" >&2 ;;
  load) printf 'zandrel-run: cannot load module: libzandrel.so: cannot open shared object file\nusage: ...\n' >&2; exit 3 ;;
  crash) kill -SEGV $$ ;;
  mute) ;;
  said) echo "the trace of $name"; echo "Processing Delivery 1" >&2 ;;
esac
STUB
chmod +x "$work/stubs/"* "$tree/build/zandrel-run"

# RUN_demo | RUN_prof | RUN_rec | exit status | a line on standard error
# ('-' none) | a heading the output must hold ('-' none) | one it must not.
while IFS='|' read -r demo prof rec expected said shown hidden; do
  what="OPT $demo, LKD $prof, RECO $rec"
  mkdir -p "$work/tmp"
  RUN_demo=$demo RUN_prof=$prof RUN_rec=$rec TMPDIR=$work/tmp PATH="$work/stubs:$PATH" \
    timeout "$hang_seconds" "$tree/tools/example.sh" > "$work/stdout" 2> "$work/stderr"
  status=$?
  [ "$status" -eq "$expected" ] || fail "$what: status $status, not $expected: $(cat "$work/stderr")"
  if [ "$said" = - ]; then
    ! grep -q 'gave no result' "$work/stderr" || fail "$what: $(cat "$work/stderr")"
  else
    grep -qF -- "$said" "$work/stderr" || fail "$what: no line '$said': $(cat "$work/stderr")"
  fi
  [ "$shown" = - ] || grep -qxF -- "$shown" "$work/stdout" || fail "$what: no '$shown': $(cat "$work/stdout")"
  [ "$hidden" = - ] || ! grep -qxF -- "$hidden" "$work/stdout" || fail "$what: '$hidden' shown: $(cat "$work/stdout")"
  rm -rf -- "$work/tmp"
done <<'CASES'
ok|ok|ok|0|-|Cost per delivery with the recommended packs (the whole chain):|-
load|load|load|3|example.sh: the first example request (OPT) gave no result: zandrel-run ended with exit status 3|-|DC orders (per DC, pack and delivery: outers shipped unopened, and inners shipped from opened outers):
load|load|load|3|example.sh: the recommending request (RECO) gave no result|-|RES_MESSAGE:
crash|ok|ok|3|the first example request (OPT) gave no result: zandrel-run ended with exit status 139 (SIGSEGV)|RES_PROD_GEO_PROFILE (delivery 1):|Store orders (pack: outers+loose inners):
ok|ok|crash|3|the recommending request (RECO) gave no result|DC orders (per DC, pack and delivery: outers shipped unopened, and inners shipped from opened outers):|Recommended packs (SKU: units per inner; inners per outer):
ok|load|ok|3|the profile request (LKD) gave no result|Recommended packs (SKU: units per inner; inners per outer):|RES_STORE_SIZE_NEED (delivery 1, STORE_001):
mute|mute|mute|3|example.sh: the first example request (OPT) gave no result: zandrel-run ended with exit status 0, no return code;|-|(no messages)
mute|ok|ok|3|the first example request (OPT) gave no result|RES_PROD_GEO_PROFILE (delivery 1):|DC orders (per DC, pack and delivery: outers shipped unopened, and inners shipped from opened outers):
ok|mute|ok|3|the profile request (LKD) gave no result: zandrel-run ended with exit status 0, no return code|DC orders (per DC, pack and delivery: outers shipped unopened, and inners shipped from opened outers):|RES_PROD_GEO_PROFILE (delivery 1):
ok|ok|said|3|the recommending request (RECO) gave no result: zandrel-run ended with exit status 0, no return code: Processing Delivery 1|RES_STORE_SIZE_NEED (delivery 1, STORE_001):|Recommended packs (SKU: units per inner; inners per outer):
said|ok|ok|3|the first example request (OPT) gave no result: zandrel-run ended with exit status 0, no return code: Processing Delivery 1|-|Cost per delivery (the whole chain, then each DC):
CASES

# All three runs end as run_endings says: one whose exit status is not its
# return code's gave no result, is named with both, its tables not shown,
# and the script ends with 3; else with the first run's status.
while IFS='|' read -r end_lines end_status named; do
  what="runs ending '$end_lines' with $end_status"
  mkdir -p "$work/tmp"
  END_LINES=$end_lines END_STATUS=$end_status TMPDIR=$work/tmp PATH="$work/stubs:$PATH" \
    timeout "$hang_seconds" "$tree/tools/example.sh" > "$work/stdout" 2> "$work/stderr"
  status=$?
  if [ "$named" = - ]; then
    [ "$status" -eq "$end_status" ] && grep -qxF "RES_PROD_GEO_PROFILE (delivery 1):" "$work/stdout" ||
      fail "$what: status $status: $(cat "$work/stderr")"
  else
    [ "$status" -eq 3 ] &&
      grep -qF "the first example request (OPT) gave no result: zandrel-run ended with $named" "$work/stderr" &&
      ! grep -q "^Cost per delivery" "$work/stdout" || fail "$what: status $status: $(cat "$work/stdout" "$work/stderr")"
  fi
  rm -rf -- "$work/tmp"
done <<<"$run_endings"

# Two runs on one machine: each trace in a log of its own, named in the
# output, and a file already at the old shared name is left as it was.
mkdir -p "$work/tmp"
echo "a planner's notes" > "$work/tmp/zandrel-example.log"
logs=()
for i in 1 2; do
  TMPDIR=$work/tmp PATH="$work/stubs:$PATH" "$tree/tools/example.sh" > "$work/stdout" 2> "$work/stderr" ||
    fail "run $i: status $?: $(cat "$work/stderr")"
  log=$(sed -n 's/^(the run.s trace is in \(.*\))$/\1/p' "$work/stdout")
  [ -f "$log" ] && [ "$(cat "$log")" = "the trace of demo" ] || fail "run $i: no trace in '$log'"
  logs+=("$log")
  # What the runs said on standard error still reaches the caller.
  [ "$(grep -c '^return code 0$' "$work/stderr")" -eq 3 ] || fail "run $i: the return codes not shown: $(cat "$work/stderr")"
done
[ "${logs[0]}" != "${logs[1]}" ] || fail "both runs wrote their trace to ${logs[0]}"
# The folder that kept what the runs said is gone; the logs stay.
[ "$(ls -A "$work/tmp" | wc -l)" -eq 3 ] || fail "left in TMPDIR: $(ls -A "$work/tmp")"
[ "$(cat "$work/tmp/zandrel-example.log")" = "a planner's notes" ] || fail "the file at the shared name was overwritten"

# A link, a hard link or a FIFO at a library's name in examples/ is
# replaced as a name by the new library, never written through or waited
# on; after a run that gave no result (here the profile request's) what
# stood there stays. Nothing is left beside them.
mkdir -p "$work/outside" "$work/tmp"
for kind in symlink fifo hardlink; do
  what="$kind at the libraries' names"
  outside_bytes="the planner's notes"
  rm -rf -- "$work/outside" "$tree/examples/"*.db
  mkdir -p "$work/outside"
  echo "$outside_bytes" > "$work/outside/file"
  for db in example example_rec; do plant "$kind" "$tree/examples/$db.db"; done
  # The profiles' planted name leads to a file of its own.
  echo "kept" > "$work/outside/kept"
  case $kind in
    symlink) ln -s "$work/outside/kept" "$tree/examples/example_profiles.db" ;;
    fifo) mkfifo "$tree/examples/example_profiles.db" ;;
    hardlink) ln "$work/outside/kept" "$tree/examples/example_profiles.db" ;;
  esac
  RUN_prof=load TMPDIR=$work/tmp PATH="$work/stubs:$PATH" timeout "$hang_seconds" "$tree/tools/example.sh" \
    > "$work/stdout" 2> "$work/stderr"
  status=$?
  for db in example example_rec; do
    check_replaced "$what: $db.db" "$kind" "$tree/examples/$db.db" 3
    [ -f "$tree/examples/$db.db" ] && sqlite3 "$tree/examples/$db.db" 'SELECT count(*) FROM REQUEST' > /dev/null ||
      fail "$what: no library at $db.db"
  done
  case $kind in
    symlink) [ -L "$tree/examples/example_profiles.db" ] ;;
    fifo) [ -p "$tree/examples/example_profiles.db" ] ;;
    hardlink) [ "$(stat -c %h -- "$tree/examples/example_profiles.db")" -eq 2 ] ;;
  esac || fail "$what: replaced after a run that gave no result"
  [ "$(cat "$work/outside/kept")" = kept ] || fail "$what: the profiles' file outside changed"
  left=$(find "$tree/examples" -mindepth 1 ! -name '*.sql' ! -name example.db ! -name example_profiles.db \
    ! -name example_rec.db)
  [ -z "$left" ] || fail "$what: left in examples/: $left"
done

# A name a library may not be put at stops the script with 4 before it
# builds or runs anything, named, and what stands there stays as it was: a
# folder there, or beside it a journal (here one a writer killed while it
# changed the earlier library's costs left: SQLite would roll it into the
# new library at its next open, which would then read with the earlier
# one's pages), a write-ahead log or its index, as a file, a link or a FIFO.
# earlier_library: examples/example.db planned with other costs, and the
# journal of a writer killed half-way through changing them back.
# shellcheck disable=SC2317 # called by the cases below
earlier_library() {
  local lib=$tree/examples/example.db
  sqlite3 "$lib" < "$tree/db/schema.sql" && sqlite3 "$lib" < "$tree/examples/example_request.sql" &&
    sqlite3 "$lib" 'UPDATE REQUEST SET HANDLING_COST_FACTOR = 20' || return 1
  # The shell's own word of the kill goes with what sqlite3 says.
  { sqlite3 "$lib" <<'SQL'
PRAGMA synchronous = OFF;
BEGIN;
UPDATE REQUEST SET HANDLING_COST_FACTOR = 1;
.shell kill -KILL $PPID
SQL
  } > /dev/null 2>&1
  [ -s "$lib-journal" ]
}
snapshot() {  # each name's kind, inode, size and time in examples/, each file's sum
  (cd "$tree/examples" && find . -printf '%p %y %i %s %T@\n' | LC_ALL=C sort && find . -type f -exec cksum {} + | LC_ALL=C sort)
}
# What is put in examples/ | what the refusal names.
while IFS='|' read -r change named; do
  what="refused name: $change"
  rm -rf -- "$tree/examples/"*.db* "$tree/examples/".example.* "$work/tmp" "$work/outside" "$work/called"
  mkdir -p "$work/tmp" "$work/outside"
  echo "the planner's notes" > "$work/outside/file"
  (cd "$tree/examples" && eval "$change") || { fail "$what: could not be done"; continue; }
  before=$(snapshot)
  CALLED=$work/called TMPDIR=$work/tmp PATH="$work/stubs:$PATH" timeout "$hang_seconds" "$tree/tools/example.sh" \
    > "$work/stdout" 2> "$work/stderr"
  status=$?
  [ "$status" -eq 4 ] || fail "$what: status $status, not 4: $(cat "$work/stderr")"
  grep -qF -- "example.sh: $named" "$work/stderr" && grep -qx 'example.sh: nothing was built or run' "$work/stderr" ||
    fail "$what: '$named' not named: $(cat "$work/stderr")"
  [ ! -e "$work/called" ] || fail "$what: called $(tr '\n' ' ' < "$work/called")"
  [ "$(snapshot)" = "$before" ] || fail "$what: examples/ changed: $(diff <(echo "$before") <(snapshot))"
  [ -z "$(ls -A "$work/tmp")" ] || fail "$what: left in TMPDIR: $(ls -A "$work/tmp")"
  [ "$(cat "$work/outside/file")" = "the planner's notes" ] || fail "$what: the file outside changed"
done <<'CASES'
earlier_library|examples/example.db-journal exists
earlier_library && touch example_rec.db-wal|examples/example_rec.db-wal exists
echo "a planner's library" > example_rec.db && touch example_rec.db-wal|examples/example_rec.db-wal exists
ln -s ../../outside/file example_profiles.db-journal|examples/example_profiles.db-journal exists
ln -s ../../outside/missing example.db-wal|examples/example.db-wal exists
mkfifo example.db-shm|examples/example.db-shm exists
mkdir example_profiles.db && echo notes > example_profiles.db/notes.txt|examples/example_profiles.db is a folder
CASES

# A writer that begins on the earlier library while the new one is made and
# run: its journal is found just before the rename, the new library is not
# put there, nor is any later request run.
rm -rf -- "$tree/examples/"*.db* "$work/tmp" "$work/called"
mkdir -p "$work/tmp"
echo "the earlier library" > "$tree/examples/example.db"
RUN_demo=writer CALLED=$work/called TMPDIR=$work/tmp PATH="$work/stubs:$PATH" timeout "$hang_seconds" \
  "$tree/tools/example.sh" > "$work/stdout" 2> "$work/stderr"
status=$?
[ "$status" -eq 4 ] && grep -qF 'examples/example.db-journal exists' "$work/stderr" &&
  grep -qF 'the new library was not put there' "$work/stderr" ||
  fail "a writer at work during the run: status $status: $(cat "$work/stderr")"
[ "$(cat "$tree/examples/example.db")" = "the earlier library" ] && [ "$(cat "$tree/examples/example.db-journal")" = "a writer" ] ||
  fail "a writer at work during the run: the earlier library or its journal changed"
[ "$(grep -c zandrel-run "$work/called")" -eq 1 ] || fail "a writer at work during the run: ran $(tr '\n' ' ' < "$work/called")"
[ -z "$(find "$tree/examples" -name '.example.*')" ] || fail "a writer at work during the run: a stage left in examples/"

[ "$failures" -eq 0 ] && echo "example: all cases pass"
exit "$failures"
