#!/usr/bin/env bash
# Writes what the example run and every end-to-end test run logged and left
# in the RES_* tables into OUTDIR, with clock readings masked, so that the
# runs of two builds can be compared with diff -r.
# Usage: tools/run-transcripts.sh OUTDIR [BUILD_DIR]   (default build/)
set -euo pipefail
out=$(realpath -m "$1")
build=$(realpath "${2:-build}")
cd "$(dirname "$0")/.."
rm -rf "$out"
mkdir -p "$out/e2e"
# Without address randomization: the dumps of maps keyed by record address
# (VERBOSITY=2) then list in the same order on every run of one build.
norand="setarch $(uname -m) -R"
ZDL_RUN_TRANSCRIPT="$out/e2e" $norand "$build/e2e_tests" >/dev/null 2>&1 || true
lib=$(mktemp -d)/example.db
sqlite3 "$lib" < db/schema.sql
sqlite3 "$lib" < examples/example_request.sql
$norand "$build/zandrel-run" --lib demo="$lib" 'PROC ZANDREL LIB=demo V=2;' > "$out/example.txt" 2>&1 || true
for t in $(sqlite3 "$lib" "SELECT name FROM sqlite_master WHERE type='table' AND name LIKE 'RES\_%' ESCAPE '\' ORDER BY name"); do
  echo "-- $t" >> "$out/example.txt"
  sqlite3 "$lib" "SELECT * FROM \"$t\" ORDER BY rowid" >> "$out/example.txt"
done
rm -rf "$(dirname "$lib")"
# Times (ours and the solver's own, "took 2e-06 seconds") and pool addresses
# differ from run to run; nothing else may.
find "$out" -name '*.txt' -exec sed -i -E \
  -e '/[Tt][Ii][Mm][Ee]/s/[0-9]+\.[0-9]+/T/g' \
  -e 's/TIME: [^ ]+/TIME: T/g' -e 's/[-0-9.e]+ seconds/S seconds/g' \
  -e 's/(MALLOC|MFREE): ([^ ]+ [0-9]+) [0-9A-F]+/\1: \2 ADDR/' \
  -e 's/pointer: -?[0-9]+/pointer: ADDR/g' {} +
echo "transcripts in $out: $(ls "$out/e2e" | wc -l) test files"
