#!/usr/bin/env bash
# Reproducibility and no-change checks for the example library and a
# generated one (50 stores), using the runner of build/.
#
# Timing lines ("TIME: ...", "... Time for ...") are left out of the logs:
# they are the clock's. The set comparison also reads the identity numbers
# of the dump (SKU pointer, hash key, REQUEST_ATTRIBUTE n) as N: builds
# that printed addresses there differ in them from run to run.
#
# A folder the tool writes into holds only what it wrote: it lists its files
# in DIR/.check-identical-files and, next time, replaces exactly those and
# nothing else, so a planner's file in a mistyped folder is never deleted or
# overwritten. The libraries are made and run in a temporary folder; their
# results go into DIR only once every run has ended, first beside the
# earlier ones (in DIR/.check-identical-next), then each renamed over its
# old self. A build without its programs, or a folder holding anything
# else, stops the tool before it changes anything.
set -euo pipefail
# INT, TERM or HUP ends the program running (run_child) and what it started
# before the exit removes the folder it works in.
# shellcheck source-path=SCRIPTDIR source=lib/stop-children.sh
source "$(dirname "$(realpath -- "${BASH_SOURCE[0]}")")/lib/stop-children.sh"
# shellcheck source-path=SCRIPTDIR source=lib/run-result.sh
source "$(dirname "$(realpath -- "${BASH_SOURCE[0]}")")/lib/run-result.sh"
usage() {
  cat <<'USAGE'
usage: tools/check-identical.sh capture DIR | compare A B | repeat DIR
Runs the example library and a generated one (50 stores) with V=2 and
checks that their result tables and dump logs are unchanged.
  capture DIR   runs both and writes into DIR: every RES_* table as rows
                (*.res), the run's return code (*.rc), its standard error
                (*.err) and its dump log without timing lines (*.log)
  compare A B   two captures: RES_* files and return codes byte-identical,
                the dump logs the same lines as sets (identity numbers read
                as N); writes B/NAME.setdiff, empty when the logs agree
  repeat DIR    captures three times into DIR/run1..3 and checks that the
                logs and tables are byte-identical
The libraries are made and run in a temporary folder, removed at the end;
INT, TERM or HUP first ends the program running there (and what it started).
DIR is made when missing; an existing one must be empty or hold only files
this tool wrote there (listed in DIR/.check-identical-files), which are
replaced once every run has ended; B must be a capture. Anything else (a
symbolic link or a FIFO under one of those names too), a list naming any
file but those above (the .rc, .err, .log, .res and .setdiff files of
example and gen50; not example.db), or a file of A that is not a plain file
stops the tool before it changes a file, as does a build without zandrel-run
and zandrel-genlib, or no sqlite3.
ZDL_BIN=DIR runs the programs of DIR (a copy of an earlier build) instead of
build/ beside this script. Relative folders are from the working directory.
Exit status: 0 captured, or identical; 1 something differs; 3 usage, no
runnable build, or a folder the tool did not write (nothing was changed);
4 a run gave no result: it did not end as a run ends (no "return code"
line, or an exit status that is not its return code's: 0 for 0, 1 for
1-999, 2 for 1000 and above), or it wrote no dump log (nothing on standard
output); 128 + N when signal N (INT, TERM, HUP) stopped it;
another when a program or a library failed (the folders are as they were,
but for a repeat's earlier captures).
USAGE
}
bad_usage() { echo "check-identical.sh: $*" >&2; usage >&2; exit 3; }
refuse() { echo "check-identical.sh: $*" >&2; exit 3; }
case "${1:-}" in
    -h|--help) [ $# -eq 1 ] || bad_usage "$1 takes no arguments"; usage; exit 0 ;;
    capture|repeat) [ $# -eq 2 ] && [ -n "$2" ] || bad_usage "$1 needs one folder" ;;
    compare) [ $# -eq 3 ] && [ -n "$2" ] && [ -n "$3" ] || bad_usage "compare needs two folders" ;;
    "") bad_usage "no command given" ;;
    *) bad_usage "unknown command '$1'" ;;
esac
for d in "${@:2}"; do
    [[ $d != -* ]] || bad_usage "unknown option '$d'"
done
# Folders the caller names are from the caller's working directory.
command=$1
shift
dirs=()
for d in "$@"; do dirs+=("$(realpath -m -- "$d")"); done
bin=$(realpath -m -- "${ZDL_BIN:-$(dirname "$0")/../build}")
cd "$(dirname "$0")/.."

list=.check-identical-files
# While files are being replaced, this one lists every file that may be in
# the folder; a folder holding it is an unfinished capture.
partial=.check-identical-partial
next=.check-identical-next

work=$(mktemp -d "${TMPDIR:-/tmp}/check-identical.XXXXXX")
changing=
on_exit() {
    local status=$?
    rm -rf -- "$work"
    if [ "$status" -ne 0 ] && [ -n "$changing" ]; then
        echo "check-identical.sh: stopped while replacing the files of $changing" >&2
    fi
}
trap on_exit EXIT

# A file the tool writes, and nothing else: a library's result table
# (NAME.RES_TABLE.res), return code, standard error or dump log, or a
# compare's NAME.setdiff, NAME being example or gen50. A list naming any
# other file (the planner's example.db) would have the capture remove it.
is_name() {
    [[ $1 =~ ^(example|gen50)\.(rc|err|log|setdiff|RES_[A-Za-z0-9_]+\.res)$ ]]
}

# check_dir DIR KIND: refuses DIR unless it is missing, empty or holds only
# what this tool wrote there. KIND files: a capture, its list naming files;
# runs: a repeat folder, its list naming run1..run3, each a capture.
check_dir() {
    local dir=$1 kind=$2 entry rel inner l lists=()
    [ -e "$dir" ] || [ -L "$dir" ] || return 0
    [ -d "$dir" ] && [ ! -L "$dir" ] || refuse "$dir is not a folder; nothing was changed"
    [ -n "$(ls -A -- "$dir")" ] || return 0
    for l in "$list" "$partial"; do
        if [ -f "$dir/$l" ] && [ ! -L "$dir/$l" ]; then lists+=("$dir/$l"); fi
    done
    [ ${#lists[@]} -gt 0 ] || [ "$(ls -A -- "$dir")" = "$next" ] ||
        refuse "$dir holds files this tool did not write; name a new or empty folder (nothing was changed)"
    for l in ${lists[@]+"${lists[@]}"}; do
        tr -d '\000' <"$l" | cmp -s - "$l" || refuse "$l holds a NUL byte; nothing was changed"
        while IFS= read -r rel || [ -n "$rel" ]; do
            if [ "$kind" = runs ]; then
                [[ $rel =~ ^run[123]$ ]] || refuse "$l names '$rel', not a folder this tool writes; nothing was changed"
            else
                is_name "$rel" || refuse "$l names '$rel', not a file this tool writes; nothing was changed"
            fi
            printf '%s\n' "$rel"
        done <"$l"
    done >"$work/listed.$kind"
    while IFS= read -r -d '' entry; do
        rel=${entry#"$dir"/}
        if [ "$rel" = "$list" ] || [ "$rel" = "$partial" ]; then
            [ -f "$entry" ] && [ ! -L "$entry" ] && continue
        elif [ "$rel" = "$next" ]; then
            [ -d "$entry" ] && [ ! -L "$entry" ] && continue
        elif [[ $rel == "$next"/* ]]; then
            # What a stopped run had copied in beside the earlier files.
            inner=${rel#"$next"/}
            [ -f "$entry" ] && [ ! -L "$entry" ] &&
                { [ "$inner" = "$list" ] || [ "$inner" = "$partial" ] || is_name "$inner"; } && continue
        elif grep -qxF -- "$rel" "$work/listed.$kind"; then
            if [ "$kind" = runs ]; then
                [ -d "$entry" ] && [ ! -L "$entry" ] && continue
            else
                [ -f "$entry" ] && [ ! -L "$entry" ] && continue
            fi
        elif [ "$kind" = runs ] && [[ $rel == run[123]/* ]] && grep -qxF -- "${rel%%/*}" "$work/listed.$kind"; then
            continue  # checked as a capture of its own
        fi
        refuse "$dir/$rel is not a file this tool wrote there; nothing was changed"
    done < <(find "$dir" -mindepth 1 -print0)
    if [ "$kind" = runs ]; then
        while IFS= read -r rel; do check_dir "$dir/$rel" files; done < <(sort -u "$work/listed.$kind")
    fi
    return 0
}

check_build() {
    local program
    for program in zandrel-run zandrel-genlib; do
        [ -f "$bin/$program" ] && [ -x "$bin/$program" ] ||
            refuse "no runnable build in $bin (it lacks $program): build it with tools/build.sh, or set ZDL_BIN"
    done
    command -v sqlite3 >/dev/null || refuse "no sqlite3 on PATH (apt-get install sqlite3)"
}

# put_files DIR FROM NAMES [replace]: puts the files of FROM named in the
# file NAMES into DIR, beside its earlier files first and then each renamed
# over its old self; with replace, an earlier file NAMES lacks is removed.
put_files() {
    local dir=$1 from=$2 names=$3 replace=${4:-} rel
    mkdir -p "$dir"
    cat "$dir/$list" "$dir/$partial" 2>/dev/null | sort -u >"$work/old" || true
    rm -rf -- "${dir:?}/$next"
    mkdir -- "$dir/$next"
    while IFS= read -r rel; do cp -- "$from/$rel" "$dir/$next/$rel"; done <"$names"
    if [ -n "$replace" ]; then
        sort -u "$names" >"$dir/$next/$list"
    else
        sort -u "$work/old" "$names" >"$dir/$next/$list"
    fi
    changing=$dir
    sort -u "$work/old" "$names" >"$dir/$next/$partial"
    mv -f -- "$dir/$next/$partial" "$dir/$partial"
    rm -f -- "$dir/$list"
    if [ -n "$replace" ]; then
        while IFS= read -r rel; do
            grep -qxF -- "$rel" "$names" || rm -f -- "${dir:?}/$rel"
        done <"$work/old"
    fi
    while IFS= read -r rel; do mv -f -- "$dir/$next/$rel" "$dir/$rel"; done <"$names"
    mv -f -- "$dir/$next/$list" "$dir/$list"
    rm -f -- "$dir/$partial"
    rmdir -- "$dir/$next"
    changing=
}

make_libs() {  # DIR
    sqlite3 "$1/example.db" <db/schema.sql
    sqlite3 "$1/example.db" <examples/example_request.sql
    run_child "$bin"/zandrel-genlib --out "$1/gen50.db" --stores 50 --styles 50 --sizes 8 --deliveries 4 >/dev/null
}

capture() {  # DIR
    local out=$1 run=$work/run
    rm -rf -- "$run"
    mkdir -p "$run/files"
    make_libs "$run"
    for name in example gen50; do
        local lib="$run/$name.db" files=$run/files
        local status=0
        run_child "$bin"/zandrel-run --lib lib="$lib" 'PROC ZANDREL LIB=lib V=2;' >"$run/$name.raw.log" \
            2>"$files/$name.err" || status=$?
        # A run that wrote its return code and then died (in its exit), or
        # exited with another status than its return code's, is no run that
        # ended either (run-result.sh).
        if ! run_gave_result "$status" "$files/$name.err"; then
            tail -n 5 "$files/$name.err" >&2
            echo "check-identical.sh: the run of $name did not end as a run ends ($(run_ending "$status" "$files/$name.err"));" \
                "$out is as it was" >&2
            exit 4
        fi
        # A run at V=2 logs its dump: an empty log is a run that logged
        # nothing, and two of them would compare the same.
        if [ ! -s "$run/$name.raw.log" ]; then
            echo "check-identical.sh: the run of $name wrote nothing on standard output: its log is empty" \
                "(exit status $status, return code $(run_return_code "$files/$name.err")); $out is as it was" >&2
            exit 4
        fi
        echo "return code $(run_return_code "$files/$name.err")" >"$files/$name.rc"
        # A log of timing lines only leaves no line, which is no failure.
        grep -v -e 'TIME: ' -e 'Time for ' "$run/$name.raw.log" >"$files/$name.log" || [ $? -eq 1 ]
        for t in $(sqlite3 "$lib" "SELECT name FROM sqlite_master WHERE type = 'table' AND name LIKE 'RES\\_%' ESCAPE '\\' ORDER BY name"); do
            sqlite3 -header -separator '|' "$lib" "SELECT * FROM \"$t\" ORDER BY rowid" >"$files/$name.$t.res"
        done
    done
    (cd "$run/files" && find . -type f -printf '%P\n' | LC_ALL=C sort) >"$run/names"
    while IFS= read -r rel; do
        is_name "$rel" || { echo "check-identical.sh: a run wrote a file named '$rel'" >&2; exit 1; }
    done <"$run/names"
    put_files "$out" "$run/files" "$run/names" replace
}

identities_as_n() {  # LOG
    sed -E -e '/TIME: |Time for /d' -e 's/^( +(PACK_SKU: sku pointer|SKU pointer|hash key): )-?[0-9]+$/\1N/' \
        -e 's/^( +REQUEST_ATTRIBUTE )-?[0-9]+: $/\1N: /' "$1"
}

compare() {  # A B
    local status=0 f
    [ -d "$1" ] || refuse "$1 is not a folder"
    # A is only read, but a FIFO there would hold the read forever.
    for f in "$1"/*.res "$1"/*.rc "$1/example.log" "$1/gen50.log"; do
        [ ! -e "$f" ] || [ -f "$f" ] || refuse "$f is not a plain file; nothing was changed"
    done
    check_dir "$2" files
    [ -f "$2/$list" ] || refuse "$2 is not a capture of this tool (no $list); capture it again"
    mkdir -p "$work/diffs"
    : >"$work/diffs.names"
    for f in "$1"/*.res "$1"/*.rc; do
        if ! cmp -s "$f" "$2/$(basename "$f")"; then
            echo "DIFFERS: $(basename "$f")"
            status=1
        fi
    done
    for name in example gen50; do
        if ! diff <(identities_as_n "$1/$name.log" | LC_ALL=C sort) <(identities_as_n "$2/$name.log" | LC_ALL=C sort) \
            >"$work/diffs/$name.setdiff"; then
            echo "DIFFERS as a set of lines: $name.log ($(grep -c '^[<>]' "$work/diffs/$name.setdiff") lines, see $2/$name.setdiff)"
            status=1
        fi
        echo "$name.setdiff" >>"$work/diffs.names"
    done
    put_files "$2" "$work/diffs" "$work/diffs.names"
    [ $status -ne 0 ] || echo "identical: $(ls "$1"/*.res | wc -l) result tables, return codes, dump lines as sets"
    return $status
}

repeat() {  # DIR
    local status=0 i
    check_dir "$1" runs
    # The folder's own list names the three captures before any is made,
    # written in a folder made afresh: what a stopped repeat left there may
    # be a hard link to a file outside.
    if [ ! -f "$1/$list" ]; then
        mkdir -p "$1"
        rm -rf -- "${1:?}/$next"
        mkdir -- "$1/$next"
        printf 'run1\nrun2\nrun3\n' >"$1/$next/$list"
        mv -f -- "$1/$next/$list" "$1/$list"
        rmdir -- "$1/$next"
    fi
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

case $command in
    capture)
        check_build
        check_dir "${dirs[0]}" files
        capture "${dirs[0]}"
        ;;
    repeat)
        check_build
        repeat "${dirs[0]}"
        ;;
    compare) compare "${dirs[0]}" "${dirs[1]}" ;;
esac
