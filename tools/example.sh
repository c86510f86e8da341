#!/usr/bin/env bash
# Builds, makes the example library and runs the example request end to end.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/build.sh >/dev/null
lib=examples/example.db
rm -f "$lib"
sqlite3 "$lib" < db/schema.sql
sqlite3 "$lib" < examples/example_request.sql
set +e
build/zandrel-run --lib demo="$lib" 'PROC ZANDREL LIB=demo V=1;'
code=$?
set -e
echo
echo "RES_MESSAGE:"
sqlite3 -header -column "$lib" 'SELECT REQUEST_ID, MESSAGE_SK, MESSAGE_TEXT FROM RES_MESSAGE'
echo
echo "zandrel-run exit status: $code (0 success, 1 warnings, 2 stopped; see the return code above)"

# The second request: size-profile lookup and apply ("LKD") on the same
# styles and stores, with the profile tables of examples/example_profiles.sql.
plib=examples/example_profiles.db
rm -f "$plib"
sqlite3 "$plib" < db/schema.sql
sqlite3 "$plib" < examples/example_request.sql
sqlite3 "$plib" < examples/example_profiles.sql
set +e
build/zandrel-run --lib prof="$plib" 'PROC ZANDREL LIB=prof;'
pcode=$?
set -e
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
