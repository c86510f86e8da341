#!/usr/bin/env bash
# Builds, makes the example library and runs the example request end to end,
# then shows the orders it planned and the messages it left.
set -euo pipefail
cd "$(dirname "$0")/.."
# The first build takes a few minutes; ninja shows its progress.
tools/build.sh

# make_lib DB FILE...: a fresh library of the schema and the given SQL files.
make_lib() {
  local db=$1
  shift
  rm -f "$db"
  for f in db/schema.sql "$@"; do sqlite3 "$db" <"$f"; done
}

lib=examples/example.db
make_lib "$lib" examples/example_request.sql
log="${TMPDIR:-/tmp}/zandrel-example.log"
code=0
build/zandrel-run --lib demo="$lib" 'PROC ZANDREL LIB=demo V=1;' >"$log" || code=$?
echo "(the run's trace is in $log)"
echo
echo "DC orders (per DC, pack and delivery: outers shipped unopened, and inners shipped from opened outers):"
sqlite3 -header -column "$lib" "
  SELECT q.DELIVERY_ID AS DELIVERY, q.GEO_ID AS DC, q.PACK_ID AS PACK,
         CAST(q.NUM_UNOPEN_OUTERS AS INTEGER) AS UNOPENED_OUTERS,
         CAST(q.NUM_LOOSE_INNERS AS INTEGER) AS INNERS_FROM_OPENED,
         CAST(h.NUM_OF_INNERS AS INTEGER) AS INNERS_PER_OUTER
  FROM RES_PACK_GEO_QTY q
  JOIN T_GEOGRAPHY_DM g ON g.GEO_ID = q.GEO_ID AND g.FACILITY_TYPE = 2
  JOIN REQ_PACK_HIER h ON h.PACK_ID = q.PACK_ID
  WHERE q.NUM_UNOPEN_OUTERS + q.NUM_LOOSE_INNERS > 0
  ORDER BY q.DELIVERY_ID, q.GEO_ID, q.PACK_ID"
echo
echo "Store orders (pack: outers+loose inners):"
sqlite3 -header -column "$lib" "
  SELECT q.DELIVERY_ID AS DELIVERY, q.GEO_ID AS STORE,
         group_concat(q.PACK_ID || ': ' || CAST(q.NUM_UNOPEN_OUTERS AS INTEGER) || '+'
                      || CAST(q.NUM_LOOSE_INNERS AS INTEGER), ', ') AS ORDERS
  FROM (SELECT * FROM RES_PACK_GEO_QTY ORDER BY PACK_ID) q
  JOIN T_GEOGRAPHY_DM g ON g.GEO_ID = q.GEO_ID AND g.FACILITY_TYPE <> 2
  GROUP BY q.DELIVERY_ID, q.GEO_ID
  ORDER BY q.DELIVERY_ID, q.GEO_ID"
echo
echo "Cost per delivery (the whole chain, then each DC):"
sqlite3 -header -column "$lib" "
  SELECT DELIVERY_ID AS DELIVERY, GEO_ID AS GEO, round(HANDLING_COST, 2) AS HANDLING,
         round(MISMATCH_PENALTY_COST, 2) AS MISMATCH, round(TOTAL_COST, 2) AS TOTAL
  FROM RES_OPT_OBJECTIVE_VALUE ORDER BY DELIVERY_ID, GEO_ID <> 'CHAIN', GEO_ID"
echo
echo "RES_MESSAGE:"
sqlite3 -header -column "$lib" 'SELECT REQUEST_ID, MESSAGE_SK, MESSAGE_TEXT FROM RES_MESSAGE'
echo
echo "zandrel-run exit status: $code (0 success, 1 warnings, 2 stopped; see the return code above)"

# The second request: size-profile lookup and apply ("LKD") on the same
# styles and stores, with the profile tables of examples/example_profiles.sql.
plib=examples/example_profiles.db
make_lib "$plib" examples/example_request.sql examples/example_profiles.sql
pcode=0
build/zandrel-run --lib prof="$plib" 'PROC ZANDREL LIB=prof;' || pcode=$?
echo
echo "RES_PROD_GEO_PROFILE (delivery 1):"
sqlite3 -header -column "$plib" "SELECT PROD_ID, GEO_ID, PROFILE_ID, CLUSTER_ID, TOTAL_SCORE FROM RES_PROD_GEO_PROFILE WHERE DELIVERY_ID = 1"
echo
echo "RES_STORE_SIZE_NEED (delivery 1, STORE_001):"
sqlite3 -header -column "$plib" "SELECT PROD_ID, SKU_PROD_ID, SRC_SIZE_CD, SIZE_NEED_QTY FROM RES_STORE_SIZE_NEED WHERE DELIVERY_ID = 1 AND GEO_ID = 'STORE_001'"
echo
echo "RES_MESSAGE:"
sqlite3 -header -column "$plib" 'SELECT REQUEST_ID, MESSAGE_SK, MESSAGE_TEXT FROM RES_MESSAGE'
echo
echo "zandrel-run exit status of the profile request: $pcode"

# The third request: pack recommendation, then the purchase orders with the
# recommended packs ("RECO"), with the settings of examples/example_rec.sql.
rlib=examples/example_rec.db
make_lib "$rlib" examples/example_request.sql examples/example_rec.sql
rcode=0
build/zandrel-run --lib rec="$rlib" 'PROC ZANDREL LIB=rec;' || rcode=$?
echo
echo "Recommended packs (SKU: units per inner; inners per outer):"
sqlite3 -header -column "$rlib" "
  SELECT p.PACK_ID AS PACK, group_concat(p.PROD_ID || ': ' || CAST(p.NUM_OF_UNITS AS INTEGER), ', ') AS UNITS,
         CAST(h.NUM_OF_INNERS AS INTEGER) AS INNERS_PER_OUTER
  FROM (SELECT * FROM RES_PACK ORDER BY PACK_ID, PROD_ID) p
  JOIN RES_PACK_HIER h ON h.PACK_ID = p.PACK_ID
  WHERE p.PACK_ID LIKE 'PR%'
  GROUP BY p.PACK_ID ORDER BY p.PACK_ID"
echo
echo "Cost per delivery with the recommended packs (the whole chain):"
sqlite3 -header -column "$rlib" "
  SELECT DELIVERY_ID AS DELIVERY, round(HANDLING_COST, 2) AS HANDLING,
         round(MISMATCH_PENALTY_COST, 2) AS MISMATCH, round(TOTAL_COST, 2) AS TOTAL
  FROM RES_OPT_OBJECTIVE_VALUE WHERE GEO_ID = 'CHAIN' ORDER BY DELIVERY_ID"
echo
echo "RES_MESSAGE:"
sqlite3 -header -column "$rlib" 'SELECT REQUEST_ID, MESSAGE_SK, MESSAGE_TEXT FROM RES_MESSAGE'
echo
echo "zandrel-run exit status of the recommending request: $rcode"

# The first run that did not succeed gives the script its exit status.
for status in "$code" "$pcode" "$rcode"; do
  if [ "$status" -ne 0 ]; then exit "$status"; fi
done
