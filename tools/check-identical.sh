#!/usr/bin/env bash
# Reproducibility and no-change checks for the example library and a
# generated one (50 stores), using the runner of build/.
#
# Timing lines ("TIME: ...", "... Time for ...") are left out of the logs:
# they are the clock's. The set comparison also reads the identity numbers
# of the dump (SKU pointer, hash key, REQUEST_ATTRIBUTE n) as N: builds
# that printed addresses there differ in them from run to run.
set -euo pipefail
usage() {
  cat <<'USAGE'
usage: tools/check-identical.sh capture DIR | compare A B | repeat DIR
Runs the example library and a generated one (50 stores) with V=2 and
checks that their result tables and dump logs are unchanged.
  capture DIR   runs both into DIR: every RES_* table as rows (*.res), the
                run's return code (*.rc) and its dump log without timing
                lines (*.log)
  compare A B   two captures: RES_* files and return codes byte-identical,
                the dump logs the same lines as sets (identity numbers read
                as N); a log that differs leaves B/NAME.setdiff
  repeat DIR    captures three times into DIR/run1..3 and checks that the
                logs and tables are byte-identical
ZDL_BIN=DIR runs the programs of DIR (a copy of an earlier build) instead of
build/ beside this script. Relative folders are from the working directory.
Exit status: 0 captured, or identical; 1 something differs; 3 usage;
another when a program or a library failed.
USAGE
}
bad_usage() { echo "check-identical.sh: $*" >&2; usage >&2; exit 3; }
case "${1:-}" in
    -h|--help) [ $# -eq 1 ] || bad_usage "$1 takes no arguments"; usage; exit 0 ;;
    capture|repeat) [ $# -eq 2 ] && [ -n "$2" ] || bad_usage "$1 needs one folder" ;;
    compare) [ $# -eq 3 ] && [ -n "$2" ] && [ -n "$3" ] || bad_usage "compare needs two folders" ;;
    "") bad_usage "no command given" ;;
    *) bad_usage "unknown command '$1'" ;;
esac
# Folders the caller names are from the caller's working directory.
command=$1
shift
dirs=()
for d in "$@"; do dirs+=("$(realpath -m -- "$d")"); done
bin=$(realpath -m -- "${ZDL_BIN:-$(dirname "$0")/../build}")
cd "$(dirname "$0")/.."

make_libs() {  # DIR
    rm -f "$1/example.db" "$1/gen50.db"
    sqlite3 "$1/example.db" <db/schema.sql
    sqlite3 "$1/example.db" <examples/example_request.sql
    "$bin"/zandrel-genlib --out "$1/gen50.db" --stores 50 --styles 50 --sizes 8 --deliveries 4 >/dev/null
}

capture() {  # DIR
    local out=$1
    mkdir -p "$out"
    make_libs "$out"
    for name in example gen50; do
        local lib="$out/$name.db"
        set +e
        "$bin"/zandrel-run --lib lib="$lib" 'PROC ZANDREL LIB=lib V=2;' >"$out/$name.raw.log" 2>"$out/$name.err"
        set -e
        grep -o 'return code [0-9]*' "$out/$name.err" | tail -1 >"$out/$name.rc"
        grep -v -e 'TIME: ' -e 'Time for ' "$out/$name.raw.log" >"$out/$name.log"
        rm -f "$out/$name.raw.log"
        for t in $(sqlite3 "$lib" "SELECT name FROM sqlite_master WHERE type = 'table' AND name LIKE 'RES\\_%' ESCAPE '\\' ORDER BY name"); do
            sqlite3 -header -separator '|' "$lib" "SELECT * FROM \"$t\" ORDER BY rowid" >"$out/$name.$t.res"
        done
        rm -f "$lib"
    done
}

identities_as_n() {  # LOG
    sed -E -e '/TIME: |Time for /d' -e 's/^( +(PACK_SKU: sku pointer|SKU pointer|hash key): )-?[0-9]+$/\1N/' \
        -e 's/^( +REQUEST_ATTRIBUTE )-?[0-9]+: $/\1N: /' "$1"
}

compare() {  # A B
    local status=0
    for f in "$1"/*.res "$1"/*.rc; do
        if ! cmp -s "$f" "$2/$(basename "$f")"; then
            echo "DIFFERS: $(basename "$f")"
            status=1
        fi
    done
    for name in example gen50; do
        if ! diff <(identities_as_n "$1/$name.log" | LC_ALL=C sort) <(identities_as_n "$2/$name.log" | LC_ALL=C sort) \
            >"$2/$name.setdiff"; then
            echo "DIFFERS as a set of lines: $name.log ($(grep -c '^[<>]' "$2/$name.setdiff") lines, see $2/$name.setdiff)"
            status=1
        fi
    done
    [ $status -ne 0 ] || echo "identical: $(ls "$1"/*.res | wc -l) result tables, return codes, dump lines as sets"
    return $status
}

repeat() {  # DIR
    local status=0
    for i in 1 2 3; do capture "$1/run$i"; done
    for i in 2 3; do
        for f in "$1"/run1/*; do
            if ! cmp -s "$f" "$1/run$i/$(basename "$f")"; then
                echo "run $i DIFFERS from run 1: $(basename "$f") ($(diff "$f" "$1/run$i/$(basename "$f")" | grep -c '^[<>]') lines)"
                status=1
            fi
        done
    done
    [ $status -ne 0 ] || echo "byte-identical across three runs: $(ls "$1"/run1 | wc -l) files ($(cat "$1"/run1/*.log | wc -l) log lines)"
    return $status
}

"$command" "${dirs[@]}"
