#!/usr/bin/env bash
# Writes what the example run and every end-to-end test run logged and left
# in the RES_* tables into OUTDIR, with clock readings masked, so that the
# runs of two builds can be compared with diff -r.
# Usage: tools/run-transcripts.sh OUTDIR [BUILD_DIR]   (default build/)
#
# OUTDIR is made when it does not exist. An existing OUTDIR must be empty or
# hold an earlier transcript and nothing else: the tool lists what it wrote
# in OUTDIR/.transcript-files and replaces only that. Any other file there is
# left alone and the tool stops, so a mistyped folder (the checkout itself,
# say) is never emptied.
set -euo pipefail
usage="usage: tools/run-transcripts.sh OUTDIR [BUILD_DIR]   (default build/)"
if [ $# -ge 1 ] && { [ "$1" = -h ] || [ "$1" = --help ]; }; then
  echo "$usage"
  exit 0
fi
if [ $# -lt 1 ] || [ $# -gt 2 ] || [ -z "$1" ]; then
  echo "$usage" >&2
  exit 2
fi
out=$(realpath -m "$1")
build=$(realpath "${2:-build}")
cd "$(dirname "$0")/.."
list=.transcript-files

if [ -e "$out" ] && [ ! -d "$out" ]; then
  echo "run-transcripts: $out is not a folder" >&2
  exit 2
fi
if [ -d "$out" ] && [ -n "$(ls -A "$out")" ]; then
  if [ ! -f "$out/$list" ]; then
    echo "run-transcripts: $out holds files that are not a transcript of this tool; name a new or empty folder" >&2
    exit 2
  fi
  # Every file must be one the earlier run listed; folders only e2e.
  while IFS= read -r -d '' entry; do
    rel=${entry#"$out"/}
    if [ -d "$entry" ] && [ ! -L "$entry" ]; then
      [ "$rel" = e2e ] && continue
    elif [ "$rel" = "$list" ] || grep -qxF -- "$rel" "$out/$list"; then
      continue
    fi
    echo "run-transcripts: $out/$rel is not part of an earlier transcript; nothing was changed" >&2
    exit 2
  done < <(find "$out" -mindepth 1 -print0)
  while IFS= read -r rel; do
    [ -n "$rel" ] && rm -f -- "$out/$rel"
  done < "$out/$list"
  rm -f -- "$out/$list"
  [ -d "$out/e2e" ] && rmdir -- "$out/e2e"
fi
mkdir -p "$out/e2e"

# Without address randomization: the dumps of maps keyed by record address
# (VERBOSITY=2) then list in the same order on every run of one build.
norand="setarch $(uname -m) -R"
ZDL_RUN_TRANSCRIPT="$out/e2e" $norand "$build/e2e_tests" >/dev/null 2>&1 || true
libdir=$(mktemp -d)
lib=$libdir/example.db
sqlite3 "$lib" < db/schema.sql
sqlite3 "$lib" < examples/example_request.sql
$norand "$build/zandrel-run" --lib demo="$lib" 'PROC ZANDREL LIB=demo V=2;' > "$out/example.txt" 2>&1 || true
for t in $(sqlite3 "$lib" "SELECT name FROM sqlite_master WHERE type='table' AND name LIKE 'RES\_%' ESCAPE '\' ORDER BY name"); do
  echo "-- $t" >> "$out/example.txt"
  sqlite3 "$lib" "SELECT * FROM \"$t\" ORDER BY rowid" >> "$out/example.txt"
done
rm -rf -- "$libdir"
# Times (ours and the solver's own, "took 2e-06 seconds") and pool addresses
# differ from run to run; nothing else may.
find "$out" -name '*.txt' -exec sed -i -E \
  -e '/[Tt][Ii][Mm][Ee]/s/[0-9]+\.[0-9]+/T/g' \
  -e 's/TIME: [^ ]+/TIME: T/g' -e 's/[-0-9.e]+ seconds/S seconds/g' \
  -e 's/(MALLOC|MFREE): ([^ ]+ [0-9]+) [0-9A-F]+/\1: \2 ADDR/' \
  -e 's/pointer: -?[0-9]+/pointer: ADDR/g' {} +
(cd "$out" && find . -type f ! -name "$list" -printf '%P\n' | sort) > "$out/$list"
echo "transcripts in $out: $(ls "$out/e2e" | wc -l) test files"
