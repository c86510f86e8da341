#!/usr/bin/env bash
# Builds, makes the example library and runs the example request end to end.
set -euo pipefail
cd "$(dirname "$0")/.."
# The first build takes a few minutes; ninja shows its progress.
tools/build.sh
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
