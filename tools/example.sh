#!/usr/bin/env bash
# Builds, makes the example library and runs the example request end to end,
# then shows the orders it planned and the messages it left.
#
# examples/ is the checkout's, and what stands under a library's name there
# may be anything: a link to a planner's file, a FIFO. So each library is
# made and run in a new folder beside them (examples/.example.XXXXXX,
# removed at the end) and renamed over its name only once its run gave a
# result (new-files.sh): whatever stood there is replaced as a name.
# SQLite finds a library's journal by the library's name: a journal or
# write-ahead log that a killed writer left beside the name would be rolled
# into the new library at its next open, which would then read with the
# earlier library's pages (a plan no run made, that passes an integrity
# check). Such a file is not this tool's to remove, so its name is refused
# (name_refused).
set -euo pipefail
# INT, TERM or HUP ends the build or the run going on (run_child) and what
# it started before the script ends.
# shellcheck source-path=SCRIPTDIR source=lib/stop-children.sh
source "$(dirname "$(realpath -- "${BASH_SOURCE[0]}")")/lib/stop-children.sh"
# shellcheck source-path=SCRIPTDIR source=lib/run-result.sh
source "$(dirname "$(realpath -- "${BASH_SOURCE[0]}")")/lib/run-result.sh"
# shellcheck source-path=SCRIPTDIR source=lib/new-files.sh
source "$(dirname "$(realpath -- "${BASH_SOURCE[0]}")")/lib/new-files.sh"
usage() {
  cat <<'USAGE'
usage: tools/example.sh
Builds everything (tools/build.sh: the module, the runner, the tools, the
tests and the benchmarks), makes the example libraries examples/example.db,
examples/example_profiles.db and examples/example_rec.db afresh from
db/schema.sql and examples/*.sql, runs the three example requests ("OPT",
"LKD", "RECO") and prints their orders, profiles, packs, costs and messages.
Each library is made and run in a new folder examples/.example.XXXXXX
(removed at the end) and renamed to its name once its run gave a result,
replacing whatever stood there (a link, a FIFO, an earlier library) as a
name; after a run that gave none, what stood there stays.
The first run's trace goes to a new file of its own,
$TMPDIR/zandrel-example.XXXXXX.log ($TMPDIR is /tmp when unset), named
after the run, below its return code; it is kept. What each run says on
standard error is kept in a new temporary folder there, removed at the end,
and shown once the run has ended. CMAKE_BUILD_PARALLEL_LEVEL=N runs N build
steps at once in its build (tools/build.sh). INT, TERM or HUP ends the
build or the run going on (and what it started).
A run that gave no result (zandrel-run did not start, could not load its
module, died by a signal, or ended without its "return code" line or with
an exit status that is not its return code's: 0 for 0, 1 for 1-999, 2 for
1000 and above) is named on standard error with how it ended and what it
said, and its tables, as the schema left them, are not shown.
A library's name is refused before anything is built or run, and again
just before the library is put there, when a folder stands there or a
journal, a write-ahead log or its index (NAME-journal, NAME-wal, NAME-shm:
a link or a FIFO counts too) stands beside it: a writer that was killed
left it, or one is at work, and a new library put at NAME would be read
with its pages. Let the writer end, or read the old library once with
sqlite3 (which rolls its journal back into it), or remove the file; the
tool never removes it.
Exit status: 3 when a run gave no result; 4 when a library's name was
refused (nothing built or run, or no run after it); else that of the
first zandrel-run that did not end with 0 (1 warnings, 2 stopped), else
0; non-zero when the build failed; 128 + N when signal N (INT, TERM, HUP)
stopped it.
USAGE
}
if [ $# -eq 1 ] && { [ "$1" = -h ] || [ "$1" = --help ]; }; then usage; exit 0; fi
if [ $# -gt 0 ]; then echo "example.sh: takes no arguments, not: $*" >&2; usage >&2; exit 2; fi
cd "$(dirname "$0")/.."

# name_refused LIB: says why a new library may not be put at LIB, if so:
# a folder there (the rename would fail after the run), or a journal, a
# write-ahead log or its index beside it, as a name (a link or a FIFO
# there is never followed or opened).
name_refused() {
  local side
  if [ -d "$1" ] && [ ! -L "$1" ]; then
    echo "$1 is a folder, not a library; move it away"
    return 0
  fi
  for side in -journal -wal -shm; do
    if [ -e "$1$side" ] || [ -L "$1$side" ]; then
      echo "$1$side exists: a writer of $1 is at work or was killed, and a new library put at $1" \
        "would be read with its pages; let the writer end, or read the old library once with sqlite3" \
        "(sqlite3 $1 'PRAGMA integrity_check' rolls a journal back into it), or remove $1$side"
      return 0
    fi
  done
  return 1
}
libs=(examples/example.db examples/example_profiles.db examples/example_rec.db)
refused=0
for lib in "${libs[@]}"; do
  if why=$(name_refused "$lib"); then
    echo "example.sh: $why" >&2
    refused=1
  fi
done
if [ "$refused" -eq 1 ]; then
  echo "example.sh: nothing was built or run" >&2
  exit 4
fi

# The first build takes a few minutes; ninja shows its progress.
run_child tools/build.sh

# make_lib DB FILE...: a new library of the schema and the given SQL files,
# made in the stage under DB's name, to be put in place of DB once a run
# on it gave a result.
make_lib() {
  local db=$stage/${1##*/}
  shift
  for f in db/schema.sql "$@"; do sqlite3 "$db" <"$f"; done
}

# whole EXPR: EXPR in SQL that shows a whole number as one ("3", not the
# "3.0" of the REAL columns the tables keep numbers in); any other number,
# a text or an empty cell shows as it is.
whole() {
  echo "(CASE WHEN $1 = CAST($1 AS INTEGER) THEN CAST($1 AS INTEGER) ELSE $1 END)"
}

# messages DB: the library's RES_MESSAGE, or a line saying that it is empty.
messages() {
  echo "RES_MESSAGE:"
  if [ "$(sqlite3 "$1" 'SELECT count(*) FROM RES_MESSAGE')" = 0 ]; then
    echo "(no messages)"
    return
  fi
  sqlite3 -header -column "$1" "
    SELECT $(whole REQUEST_ID) AS REQUEST_ID, $(whole MESSAGE_SK) AS MESSAGE_SK, MESSAGE_TEXT
    FROM RES_MESSAGE ORDER BY rowid"
}

# Each run's standard error goes to $work/err, to be read for its return
# code, and is shown once the run has ended.
work=$(mktemp -d "${TMPDIR:-/tmp}/zandrel-example-run.XXXXXX")
stage=
trap 'rm -rf -- "$work" ${stage:+"$stage"}' EXIT
stage=$(stage_beside examples example)

# run_example LIB_ARG STATEMENT: zandrel-run on the one library, its
# standard output where the caller sends it; sets ran to its exit status.
run_example() {
  ran=0
  run_child build/zandrel-run --lib "$1" "$2" 2>"$work/err" || ran=$?
  cat -- "$work/err" >&2
}

# put_lib NEW LIB: puts the library NEW at LIB, after its name is looked
# at again: a writer may have begun on the old library during the build
# or the run.
put_lib() {
  local why
  if why=$(name_refused "$2"); then
    echo "example.sh: $why; the new library was not put there, and no later request is run" >&2
    exit 4
  fi
  put_in_place "$1" "$2"
}

# gave_result WHAT: whether the run just made gave a result (run-result.sh);
# one that did not left its library's tables as the schema made them,
# empty. Says so when not.
no_result=0
gave_result() {
  run_gave_result "$ran" "$work/err" && return 0
  echo "example.sh: the $1 gave no result: zandrel-run ended with $(run_ending "$ran" "$work/err");" \
    "its tables are not shown" >&2
  no_result=1
  return 1
}

lib=examples/example.db
make_lib "$lib" examples/example_request.sql
# A log of the run's own: two runs at once (two checkouts on one machine)
# never write into one file, and no file already there is overwritten.
log=$(mktemp --suffix=.log "${TMPDIR:-/tmp}/zandrel-example.XXXXXX")
run_example demo="$stage/example.db" 'PROC ZANDREL LIB=demo V=1;' >"$log"
code=$ran
echo "(the run's trace is in $log)"
echo
if gave_result "first example request (OPT)"; then
  put_lib "$stage/example.db" "$lib"
  echo "DC orders (per DC, pack and delivery: outers shipped unopened, and inners shipped from opened outers):"
  sqlite3 -header -column "$lib" "
    SELECT $(whole q.DELIVERY_ID) AS DELIVERY, q.GEO_ID AS DC, q.PACK_ID AS PACK,
           $(whole q.NUM_UNOPEN_OUTERS) AS UNOPENED_OUTERS,
           $(whole q.NUM_LOOSE_INNERS) AS INNERS_FROM_OPENED,
           $(whole h.NUM_OF_INNERS) AS INNERS_PER_OUTER
    FROM RES_PACK_GEO_QTY q
    JOIN T_GEOGRAPHY_DM g ON g.GEO_ID = q.GEO_ID AND g.FACILITY_TYPE = 2
    JOIN REQ_PACK_HIER h ON h.PACK_ID = q.PACK_ID
    WHERE q.NUM_UNOPEN_OUTERS + q.NUM_LOOSE_INNERS > 0
    ORDER BY q.DELIVERY_ID, q.GEO_ID, q.PACK_ID"
  echo
  echo "Store orders (pack: outers+loose inners):"
  sqlite3 -header -column "$lib" "
    SELECT $(whole q.DELIVERY_ID) AS DELIVERY, q.GEO_ID AS STORE,
           group_concat(q.PACK_ID || ': ' || $(whole q.NUM_UNOPEN_OUTERS) || '+'
                        || $(whole q.NUM_LOOSE_INNERS), ', ') AS ORDERS
    FROM (SELECT * FROM RES_PACK_GEO_QTY ORDER BY PACK_ID) q
    JOIN T_GEOGRAPHY_DM g ON g.GEO_ID = q.GEO_ID AND g.FACILITY_TYPE <> 2
    GROUP BY q.DELIVERY_ID, q.GEO_ID
    ORDER BY q.DELIVERY_ID, q.GEO_ID"
  echo
  echo "Cost per delivery (the whole chain, then each DC):"
  sqlite3 -header -column "$lib" "
    SELECT $(whole DELIVERY_ID) AS DELIVERY, GEO_ID AS GEO, $(whole "round(HANDLING_COST, 2)") AS HANDLING,
           $(whole "round(MISMATCH_PENALTY_COST, 2)") AS MISMATCH, $(whole "round(TOTAL_COST, 2)") AS TOTAL
    FROM RES_OPT_OBJECTIVE_VALUE ORDER BY DELIVERY_ID, GEO_ID <> 'CHAIN', GEO_ID"
  echo
  messages "$lib"
fi
echo
echo "zandrel-run exit status: $code (0 success, 1 warnings, 2 stopped; see the return code above)"

# The second request: size-profile lookup and apply ("LKD") on the same
# styles and stores, with the profile tables of examples/example_profiles.sql.
plib=examples/example_profiles.db
make_lib "$plib" examples/example_request.sql examples/example_profiles.sql
run_example prof="$stage/example_profiles.db" 'PROC ZANDREL LIB=prof;'
pcode=$ran
if gave_result "profile request (LKD)"; then
  put_lib "$stage/example_profiles.db" "$plib"
  echo
  echo "RES_PROD_GEO_PROFILE (delivery 1):"
  sqlite3 -header -column "$plib" "
    SELECT PROD_ID, GEO_ID, $(whole PROFILE_ID) AS PROFILE_ID, $(whole CLUSTER_ID) AS CLUSTER_ID,
           $(whole TOTAL_SCORE) AS TOTAL_SCORE
    FROM RES_PROD_GEO_PROFILE WHERE DELIVERY_ID = 1"
  echo
  echo "RES_STORE_SIZE_NEED (delivery 1, STORE_001):"
  sqlite3 -header -column "$plib" "
    SELECT PROD_ID, SKU_PROD_ID, $(whole SRC_SIZE_CD) AS SRC_SIZE_CD, $(whole SIZE_NEED_QTY) AS SIZE_NEED_QTY
    FROM RES_STORE_SIZE_NEED WHERE DELIVERY_ID = 1 AND GEO_ID = 'STORE_001'"
  echo
  messages "$plib"
fi
echo
echo "zandrel-run exit status of the profile request: $pcode"

# The third request: pack recommendation, then the purchase orders with the
# recommended packs ("RECO"), with the settings of examples/example_rec.sql.
rlib=examples/example_rec.db
make_lib "$rlib" examples/example_request.sql examples/example_rec.sql
run_example rec="$stage/example_rec.db" 'PROC ZANDREL LIB=rec;'
rcode=$ran
if gave_result "recommending request (RECO)"; then
  put_lib "$stage/example_rec.db" "$rlib"
  echo
  echo "Recommended packs (SKU: units per inner; inners per outer):"
  sqlite3 -header -column "$rlib" "
    SELECT p.PACK_ID AS PACK, group_concat(p.PROD_ID || ': ' || $(whole p.NUM_OF_UNITS), ', ') AS UNITS,
           $(whole h.NUM_OF_INNERS) AS INNERS_PER_OUTER
    FROM (SELECT * FROM RES_PACK ORDER BY PACK_ID, PROD_ID) p
    JOIN RES_PACK_HIER h ON h.PACK_ID = p.PACK_ID
    WHERE p.PACK_ID LIKE 'PR%'
    GROUP BY p.PACK_ID ORDER BY p.PACK_ID"
  echo
  echo "Cost per delivery with the recommended packs (the whole chain):"
  sqlite3 -header -column "$rlib" "
    SELECT $(whole DELIVERY_ID) AS DELIVERY, $(whole "round(HANDLING_COST, 2)") AS HANDLING,
           $(whole "round(MISMATCH_PENALTY_COST, 2)") AS MISMATCH, $(whole "round(TOTAL_COST, 2)") AS TOTAL
    FROM RES_OPT_OBJECTIVE_VALUE WHERE GEO_ID = 'CHAIN' ORDER BY DELIVERY_ID"
  echo
  messages "$rlib"
fi
echo
echo "zandrel-run exit status of the recommending request: $rcode"

# A run that gave no result fails the script with 3, whatever its own
# status (a crash's 128 + N would read as a stop of the script); else the
# first run that did not succeed gives the script its exit status.
[ "$no_result" -eq 0 ] || exit 3
for status in "$code" "$pcode" "$rcode"; do
  if [ "$status" -ne 0 ]; then exit "$status"; fi
done
