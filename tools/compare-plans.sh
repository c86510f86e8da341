#!/usr/bin/env bash
# Compares the plans of two builds: makes a set of libraries of several
# shapes, runs each with both builds' zandrel-run and compares every RES_*
# table (rows in order) and the return code.
#
# A case whose tables change from run to run (a MILP search the time limit
# ended) is not compared; --huge adds moves too long to walk, which the
# rounding makes in leaps, and an older build may not end them.
#
# A kept ZDL_OUT may hold anything under a case's names: a link to a file
# elsewhere, a FIFO that a run's log would wait on for ever, before its
# time limit starts. So no file there is ever opened: each case is made and
# run in a folder of its own inside a new stage folder
# (ZDL_OUT/.compare-plans.XXXXXX, removed at the end), and once it has
# ended that folder is renamed to ZDL_OUT/CASE, replacing a link or a FIFO
# there as a name (new-files.sh); a planner's file there refuses the case. An earlier folder there may
# hold a planner's notes beside the tables: it is replaced only when it is
# this tool's, marked so and holding nothing else; else the case is refused
# and the folder left whole. It is never removed in place: it is renamed
# into the stage first, so that a stop leaves the earlier folder or the new
# one at CASE, each whole.
set -euo pipefail
# Each case runs as a job of its own; INT, TERM or HUP ends them all, and
# the runs they started, before the script ends.
# shellcheck source-path=SCRIPTDIR source=lib/stop-children.sh
source "$(dirname "$(realpath -- "${BASH_SOURCE[0]}")")/lib/stop-children.sh"
# shellcheck source-path=SCRIPTDIR source=lib/run-result.sh
source "$(dirname "$(realpath -- "${BASH_SOURCE[0]}")")/lib/run-result.sh"
# shellcheck source-path=SCRIPTDIR source=lib/new-files.sh
source "$(dirname "$(realpath -- "${BASH_SOURCE[0]}")")/lib/new-files.sh"
usage() {
    cat <<'USAGE'
usage: tools/compare-plans.sh [--huge] [--only REGEX] A_BUILD_DIR B_BUILD_DIR
       tools/compare-plans.sh [--huge] [--only REGEX] --list
Makes libraries of several shapes, runs each with both builds' zandrel-run
and compares every RES_* table (rows in order) and the return code.
The default set: request types OPT, LDO and RECO, scenarios 0-2, without
limits, with DC and vendor limits, outers of 30,000 inners and DC minimums
of 100,000 outers; algorithm code 0, and codes 1-3 (MAXTIME=10) on small
libraries, each run twice by each build: one whose tables change from run to
run is reported as "varies" and not compared.
  --huge        adds moves too long to walk: minimums of 300,000 and 1e7
                outers, outers of 1e6 and 1e7 inners, "no limit" outers
  --only REGEX  the cases whose names match REGEX
  --list        names the cases and runs nothing
A and B are folders holding zandrel-run; relative ones, and the paths in
ZDL_GENLIB and ZDL_OUT, are from the working directory.
Environment: ZDL_GENLIB the zandrel-genlib that makes the libraries
(default build/zandrel-genlib beside this script); ZDL_OUT where libraries
and tables are kept (default a new temporary folder); ZDL_TIMEOUT seconds
before a run is cut (default 300); JOBS cases run at once (default 1).
Each case is made and run in ZDL_OUT/.compare-plans.XXXXXX (removed at the
end) and renamed to ZDL_OUT/CASE once it has ended: a link (symbolic, or a
file of several names) or a FIFO there is replaced as a name, never written
through; a file of one name there refuses the case; a case that did not end
leaves it as it was. An earlier folder there is replaced only when it holds
the mark .made-by-compare-plans this tool leaves in each case's folder and
nothing but what it writes there, each of the kind it writes: the files
input.db, library.log, library.failed, result; a.log, a.failed, a.timeout,
a.db and its -journal; the folder a/ and in it the files RES_* and rc; as
for b, a2 and b2. A link (symbolic or hard) or a FIFO at one of those
names is removed as a name. Anything else (a planner's file named a)
refuses the case, and the folder is left whole. A folder an earlier
version made lacks the mark: remove it, and the case is made there again.
A ZDL_OUT that is no folder is refused (exit status 3).
Prints one line a case: "same", "DIFFERS: TABLE (rows) ...", "varies",
"TIMEOUT", "FAILED" (a run gave no result: it did not start, could not load
its module, ended without a return code, or with an exit status that is not
its return code's, as "exit status 1 with return code 0"; what the runner
said follows), "NO LIBRARY" (the library could not be made; what the maker
said follows) or "REFUSED" (ZDL_OUT/CASE is a folder this tool may not
replace: what in it is not the tool's, then the line the case ended with,
which is not kept), then the counts.
INT, TERM or HUP ends the runs (and what they started); ZDL_OUT/CASE holds
the earlier folder or the new one, whole.
Exit status: 0 every compared case the same; 1 a case differs, timed out,
gave no result or was refused; 3 usage, or a missing program; 128 + N
when signal N (INT, TERM, HUP) stopped it.
USAGE
}
bad_usage() { echo "compare-plans.sh: $*" >&2; usage >&2; exit 3; }

huge=0
only=
list=0
dashdash=0
while [ $# -gt 0 ]; do
    case "$1" in
        -h|--help) usage; exit 0 ;;
        --huge) huge=1; shift ;;
        --only) [ $# -ge 2 ] || bad_usage "--only needs a REGEX"; only=$2; shift 2 ;;
        --list) list=1; shift ;;
        --) shift; dashdash=1; break ;;
        -*) bad_usage "unknown option $1" ;;
        *) break ;;
    esac
done
if [ $list -eq 0 ] && [ $# -ne 2 ]; then
    bad_usage "needs two build folders"
fi
# An option after the folders is a mistake, not a folder named "-x" (which
# follows "--").
for x in "$@"; do
    [ $dashdash -eq 1 ] || [[ $x != -* ]] || bad_usage "unknown option $x"
done
# The caller's paths are from the caller's working directory; the default
# genlib and the example's SQL are the checkout's.
a=$(realpath -m -- "${1:-.}")
b=$(realpath -m -- "${2:-.}")
src=$(cd "$(dirname "$0")/.." && pwd)
genlib=$(realpath -m -- "${ZDL_GENLIB:-$src/build/zandrel-genlib}")
out=
[ -z "${ZDL_OUT:-}" ] || out=$(realpath -m -- "$ZDL_OUT")
cd "$src"
timeout_s=${ZDL_TIMEOUT:-300}
jobs=${JOBS:-1}

# ---- the libraries -------------------------------------------------------
# Shapes: genlib arguments (stores, styles, sizes, deliveries, DCs).
shape_issue="--stores 20 --styles 4 --sizes 6 --deliveries 2 --dcs 2"
shape_many="--stores 200 --styles 2 --sizes 8 --deliveries 2 --dcs 4"
shape_rec="--stores 20 --styles 2 --sizes 6 --deliveries 2 --dcs 2"
shape_small="--stores 8 --styles 2 --sizes 4 --deliveries 1 --dcs 2"

# Limit variants: SQL run on the library before the request.
dc_rows() {  # PREPACK_MIN OTHER_MIN PREPACK_MAX OTHER_MAX
    echo "INSERT INTO REQ_PACK_GEO_CONSTR (DELIVERY_ID, PACK_ID, GEO_ID, NUM_PACK_MIN, NUM_PACK_MAX, PACK_TYPE)
 SELECT dl.DELIVERY_ID, h.PACK_ID, g.GEO_ID,
 CASE WHEN h.PACK_ID LIKE 'PP%' THEN $1 ELSE $2 END, CASE WHEN h.PACK_ID LIKE 'PP%' THEN $3 ELSE $4 END,
 h.PACK_TYPE FROM REQ_PACK_HIER h CROSS JOIN REQ_DELIVERY dl
 CROSS JOIN (SELECT GEO_ID FROM T_GEOGRAPHY_DM WHERE FACILITY_TYPE = 2) g;"
}
vendor_rows() {  # PREPACK_MIN OTHER_MIN PREPACK_MAX OTHER_MAX
    echo "INSERT INTO REQ_PACK_GEO_CONSTR (DELIVERY_ID, PACK_ID, GEO_ID, NUM_PACK_MIN, NUM_PACK_MAX, PACK_TYPE)
 SELECT dl.DELIVERY_ID, h.PACK_ID, (SELECT GEO_ID FROM T_GEOGRAPHY_DM WHERE GEO_LVL = 1 LIMIT 1),
 CASE WHEN h.PACK_ID LIKE 'PP%' THEN $1 ELSE $2 END, CASE WHEN h.PACK_ID LIKE 'PP%' THEN $3 ELSE $4 END,
 h.PACK_TYPE FROM REQ_PACK_HIER h CROSS JOIN REQ_DELIVERY dl;"
}
limits_sql() {  # VARIANT
    local nomax="UPDATE REQ_PROD_GEO SET STORE_ORDER_MAX = NULL;"
    case "$1" in
        none) ;;
        dcmin) echo "$nomax $(dc_rows 3000 0 100000 100000)" ;;
        dcmax) dc_rows 0 1 2 1000 ;;
        dcbig) echo "$nomax $(dc_rows 100000 0 10000000 100000)" ;;
        vendor) echo "$nomax $(vendor_rows 3000 0 100000 100000)" ;;
        vendormax) vendor_rows 0 0 3 5 ;;
        inner30k) echo "UPDATE REQ_PACK_HIER SET NUM_OF_INNERS = 30000 WHERE PACK_ID LIKE 'PP%';" ;;
        inner30kdc) echo "UPDATE REQ_PACK_HIER SET NUM_OF_INNERS = 30000 WHERE PACK_ID LIKE 'PP%';
                          $(dc_rows 0 0 1000 1000)" ;;
        # Too long to walk: moves of a million inners and more.
        leapdc) echo "$nomax $(dc_rows 300000 0 10000000 100000)" ;;
        leapvendor) echo "$nomax $(vendor_rows 300000 0 10000000 100000)" ;;
        huge31) echo "UPDATE REQ_PACK_HIER SET NUM_OF_INNERS = 2147483648 WHERE PACK_ID LIKE 'PP%';" ;;
        huge6) echo "UPDATE REQ_PACK_HIER SET NUM_OF_INNERS = 1000000 WHERE PACK_ID LIKE 'PP%';" ;;
        huge7) echo "UPDATE REQ_PACK_HIER SET NUM_OF_INNERS = 10000000 WHERE PACK_ID LIKE 'PP%';" ;;
        hugeinf) echo "UPDATE REQ_PACK_HIER SET NUM_OF_INNERS = 1e300 WHERE PACK_ID LIKE 'PP%';" ;;
        hugedcmin) echo "$nomax $(dc_rows 10000000 0 100000000 100000)" ;;
        hugevendor) echo "$nomax $(vendor_rows 10000000 0 100000000 100000)" ;;
        *) echo "unknown limits $1" >&2; exit 3 ;;
    esac
}

# Cases: NAME SOURCE TYPE SCENARIO LIMITS CODE. SOURCE is a shape or
# "example" (examples/example_request.sql).
cases=()
add() { cases+=("$*"); }
for s in 0 1 2; do
    for l in none dcmin dcmax vendor vendormax inner30k inner30kdc dcbig; do add "opt-$l-s$s issue OPT $s $l 0"; done
    for l in none dcmin vendor; do add "opt-many-$l-s$s many OPT $s $l 0"; done
    for l in none dcmin vendor inner30k; do add "ldo-$l-s$s issue LDO $s $l 0"; done
    for l in none dcmin vendor; do add "reco-$l-s$s rec RECO $s $l 0"; done
    for l in none dcmin dcmax vendor; do add "example-$l-s$s example OPT $s $l 0"; done
    for c in 1 2 3; do
        for l in none dcmin vendor; do add "milp$c-$l-s$s small OPT $s $l $c"; done
    done
done
if [ $huge -eq 1 ]; then
    for s in 1 2; do
        for l in leapdc leapvendor huge6 huge7 huge31 hugeinf hugedcmin hugevendor; do
            add "huge-opt-$l-s$s issue OPT $s $l 0"
            add "huge-example-$l-s$s example OPT $s $l 0"
        done
    done
fi

selected=()
for c in "${cases[@]}"; do
    name=${c%% *}
    if [ -z "$only" ] || [[ $name =~ $only ]]; then selected+=("$c"); fi
done
if [ $list -eq 1 ]; then
    printf '%s\n' "${selected[@]}"
    exit 0
fi
for x in "$a" "$b"; do
    [ -x "$x/zandrel-run" ] || { echo "no zandrel-run in $x" >&2; exit 3; }
done
[ -x "$genlib" ] || { echo "no zandrel-genlib at $genlib (build first, or set ZDL_GENLIB)" >&2; exit 3; }

if [ -e "$out" ] && [ ! -d "$out" ]; then
    echo "compare-plans.sh: ZDL_OUT $out is not a folder; nothing was run" >&2
    exit 3
fi
[ -n "$out" ] || out=$(mktemp -d "${TMPDIR:-/tmp}/compare-plans.XXXXXX")
mkdir -p "$out"
# The mark of a case's folder this tool made (new-files.sh), and the names
# it writes there, as the kind it writes: an earlier folder holding anything
# else is not replaced. A run cut by its time limit may leave its copy's
# journal.
case_mark=.made-by-compare-plans
case_entry_is_own() {  # ENTRY: "x" or "x/y" (a file), "x/" (a folder)
    [[ $1 =~ ^(input\.db|library\.(log|failed)|result|(a|b|a2|b2)(\.(log|failed|timeout)|\.db(-journal|-wal|-shm)?|/|/RES_[^/]*|/rc))$ ]]
}

# Every file the cases write is made in the stage, new; the count reads
# only this run's results, in .results. It also holds an earlier folder
# being replaced (new-files.sh), which is the planner's ZDL_OUT/CASE until
# the new one stands there: at the end the cases' folders and the list are
# removed by name, and the earlier folder put back or removed as
# put_folder_in_place would. A stop while that runs is ignored: cut short,
# it would leave the stage beside the cases.
stage=
remove_stage() {
    trap '' INT TERM HUP
    [ -n "$stage" ] || return 0
    local c
    finish_replaced "$stage" "$out" "$case_mark" case_entry_is_own || true
    for c in "${selected[@]}"; do rm -rf -- "${stage:?}/${c%% *}" || true; done
    rm -rf -- "$stage/.results" || true
    rmdir -- "$stage" 2>/dev/null ||
        echo "compare-plans.sh: $stage kept: it holds what came into an earlier case's folder while it was replaced" >&2
}
trap remove_stage EXIT
stage=$(stage_beside "$out" compare-plans)
mkdir -- "$stage/.results"

# Makes the case's library; when it cannot, writes why into
# CASE_DIR/library.failed and fails: the case has nothing to run.
make_lib() {  # CASE_DIR SOURCE TYPE SCENARIO LIMITS CODE
    local dir=$1 source=$2 type=$3 scenario=$4 limits=$5 code=$6 shape
    local lib=$dir/input.db status=0 what
    if [ "$source" = example ]; then
        what="sqlite3 on the example's SQL"
        { sqlite3 "$lib" <db/schema.sql && sqlite3 "$lib" <examples/example_request.sql; } 2>"$dir/library.log" ||
            status=$?
    else
        shape=shape_$source
        what=$genlib
        # shellcheck disable=SC2086
        "$genlib" --out "$lib" --schema db/schema.sql --type "$type" ${!shape} >/dev/null 2>"$dir/library.log" ||
            status=$?
    fi
    if [ $status -eq 0 ]; then
        what="sqlite3 on the case's settings"
        sqlite3 "$lib" "UPDATE REQUEST SET REQUEST_TYPE = '$type', SCENARIO_CD = $scenario, OPT_ALGORITHM_CD = $code;
                        $(limits_sql "$limits")" 2>"$dir/library.log" || status=$?
    fi
    [ $status -ne 0 ] || return 0
    echo "$what ended with $(run_how $status)$(run_said "$dir/library.log")" >"$dir/library.failed"
    return 1
}

# Runs one build on a copy of the library; writes TAG/ (one file per RES_*
# table, rows in order, and rc, the return code), TAG.timeout, or
# TAG.failed: what the runner said when the run gave no result.
# One that gave no result (run-result.sh) left the library's tables as they
# were, and two such runs would compare equal.
run_one() {  # CASE_DIR BUILD TAG STATEMENT
    local dir=$1 build=$2 tag=$3 statement=$4
    local lib=$dir/$tag.db
    cp "$dir/input.db" "$lib"
    mkdir -- "$dir/$tag"
    local status=0
    timeout "$timeout_s" "$build/zandrel-run" --lib t="$lib" "$statement" >"$dir/$tag.log" 2>&1 || status=$?
    if [ $status -eq 124 ]; then
        touch "$dir/$tag.timeout"
    elif ! run_gave_result $status "$dir/$tag.log"; then
        printf '%s\n' "$(run_ending $status "$dir/$tag.log")" >"$dir/$tag.failed"
    else
        local t
        for t in $(sqlite3 "$lib" "SELECT name FROM sqlite_master WHERE type = 'table' AND name LIKE 'RES\_%' ESCAPE '\' ORDER BY name"); do
            sqlite3 -header -separator '|' "$lib" "SELECT * FROM \"$t\" ORDER BY rowid" >"$dir/$tag/$t"
        done
        echo "return code $(run_return_code "$dir/$tag.log")" >"$dir/$tag/rc"
    fi
    rm -f "$lib"
}

# The tables (and rc) that differ between two runs, with the rows of A that
# B does not have.
table_diffs() {  # DIR_X DIR_Y
    local f
    for f in "$1"/*; do
        local t=${f##*/}
        if [ ! -e "$2/$t" ]; then
            printf ' %s (missing in B)' "$t"
        elif ! cmp -s "$f" "$2/$t"; then
            printf ' %s (%s rows)' "$t" "$(diff "$f" "$2/$t" | grep -c '^<' || true)"
        fi
    done
}

# A run's name in a report: A or B, and which of the two when run twice.
run_name() {  # TAG
    case $1 in
        a) echo A ;;
        b) echo B ;;
        a2) echo "A (second run)" ;;
        b2) echo "B (second run)" ;;
    esac
}

# case_done NAME LINE: the case has ended with LINE: LINE goes into its
# folder's result, the folder in place of ZDL_OUT/NAME, LINE into the
# stage's list of this run's results and on standard output. When the
# folder there is not the tool's, the case is refused instead, named with
# what is not, and the case's own line follows.
case_done() {
    local line=$2 why
    printf '%s\n' "$2" >"$stage/$1/result"
    if ! why=$(put_folder_in_place "$stage/$1" "$out/$1" "$case_mark" case_entry_is_own); then
        line="REFUSED  $1: $out/$1 $why; left as it was, and this run's folder not kept: $2"
    fi
    printf '%s\n' "$line" >"$stage/.results/$1"
    printf '%s\n' "$line"
}

run_case() {  # CASE
    local name source type scenario limits code
    read -r name source type scenario limits code <<<"$1"
    local dir=$stage/$name
    mkdir -- "$dir"
    if ! make_lib "$dir" "$source" "$type" "$scenario" "$limits" "$code"; then
        case_done "$name" "NO LIBRARY $name: $(cat "$dir/library.failed")"
        return 0
    fi
    local statement="PROC ZANDREL LIB=t;"
    [ "$code" = 0 ] || statement="PROC ZANDREL LIB=t MAXTIME=10;"
    run_one "$dir" "$a" a "$statement" &
    run_one "$dir" "$b" b "$statement" &
    wait
    if [ "$code" != 0 ]; then
        run_one "$dir" "$a" a2 "$statement" &
        run_one "$dir" "$b" b2 "$statement" &
        wait
    fi
    local line tag
    if ls "$dir"/*.failed >/dev/null 2>&1; then
        line="FAILED   $name:"
        for tag in a b a2 b2; do
            [ ! -f "$dir/$tag.failed" ] || line+=" $(run_name "$tag") $(cat "$dir/$tag.failed");"
        done
        line=${line%;}
    elif ls "$dir"/*.timeout >/dev/null 2>&1; then
        line="TIMEOUT  $name: $(cd "$dir" && ls *.timeout | sed 's/.timeout//; s/2$//' | sort -u | tr a-z A-Z | tr '\n' ' ')ran over ${timeout_s} s"
    elif [ "$code" != 0 ] && { ! diff -rq "$dir/a" "$dir/a2" >/dev/null || ! diff -rq "$dir/b" "$dir/b2" >/dev/null; }; then
        line="varies   $name: $(diff -rq "$dir/a" "$dir/a2" >/dev/null || echo -n "A ")$(diff -rq "$dir/b" "$dir/b2" >/dev/null || echo -n "B ")gave other tables on a second run; not compared"
    elif diff -rq "$dir/a" "$dir/b" >/dev/null; then
        line="same     $name"
    else
        line="DIFFERS  $name:$(table_diffs "$dir/a" "$dir/b")"
    fi
    case_done "$name" "$line"
}

echo "compare-plans: A = $a"
echo "               B = $b"
echo "               ${#selected[@]} cases, libraries and tables in $out"
running=0
for c in "${selected[@]}"; do
    start_child run_case "$c"
    running=$((running + 1))
    if [ $running -ge "$jobs" ]; then
        wait -n || true
        forget_ended_children
        running=$((running - 1))
    fi
done
wait
forget_ended_children

# Only this run's cases, as this run ended them: a kept ZDL_OUT may hold
# others' results, and a case that did not end leaves an earlier one there.
same=0 differ=0 varies=0 timeouts=0 failed=0 differ_lines='' failed_lines=''
for c in "${selected[@]}"; do
    name=${c%% *}
    r=$(cat "$stage/.results/$name" 2>/dev/null || echo "NO RESULT $name: the case ended without one")
    case "$r" in
        same*) same=$((same + 1)) ;;
        DIFFERS*) differ=$((differ + 1)); differ_lines+="  $r"$'\n' ;;
        varies*) varies=$((varies + 1)) ;;
        TIMEOUT*) timeouts=$((timeouts + 1)) ;;
        *) failed=$((failed + 1)); failed_lines+="  $r"$'\n' ;;
    esac
done
echo "${#selected[@]} cases: $same same, $differ differ, $varies vary from run to run, $timeouts timed out, $failed gave no result"
if [ $differ -gt 0 ]; then
    echo "differing cases (tables in $out/CASE/a and b):"
    printf '%s' "$differ_lines"
fi
if [ $failed -gt 0 ]; then
    echo "cases that gave no result (logs in $out/CASE):"
    printf '%s' "$failed_lines"
fi
[ $differ -eq 0 ] && [ $timeouts -eq 0 ] && [ $failed -eq 0 ]
