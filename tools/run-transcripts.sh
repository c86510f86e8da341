#!/usr/bin/env bash
# Writes what the example run and every end-to-end test run logged and left
# in the RES_* tables into OUTDIR, with clock readings masked, so that the
# runs of two builds can be compared with diff -r.
#
# OUTDIR holds only what the tool wrote: it lists its files in
# OUTDIR/.transcript-files and, next time, replaces exactly those and
# nothing else, so a mistyped folder (the checkout itself, say) is never
# emptied and a doctored list never reaches outside OUTDIR. The runs write
# into a folder of their own; only once both have ended whole does the new
# transcript go into OUTDIR, first beside the earlier one (in
# OUTDIR/.transcript-next), then each file renamed over its old self. A test
# binary that crashed half-way, or no build at all, leaves the earlier
# transcript as it was; it never leaves a set of files that reads as a new
# transcript (two empty ones would compare equal, "no change").
set -euo pipefail
shopt -s globasciiranges
# INT, TERM or HUP ends the program running (run_child) and what it started
# before the exit removes the folder it works in; the exit status is 128 +
# the signal's number, or 1 once OUTDIR is being changed (on_exit).
# shellcheck source-path=SCRIPTDIR source=lib/stop-children.sh
source "$(dirname "$(realpath -- "${BASH_SOURCE[0]}")")/lib/stop-children.sh"
# shellcheck source-path=SCRIPTDIR source=lib/run-result.sh
source "$(dirname "$(realpath -- "${BASH_SOURCE[0]}")")/lib/run-result.sh"

usage() {
  cat <<'EOF'
usage: tools/run-transcripts.sh OUTDIR [BUILD_DIR]
Runs BUILD_DIR's e2e_tests and the example request (zandrel-run, V=2) and
writes what each run logged and left in the RES_* tables into OUTDIR, clock
readings and addresses masked, to compare two builds with diff -r.
  BUILD_DIR  default: build/ beside this script's checkout; a relative path
             is taken from the working directory, as OUTDIR is.
OUTDIR is made when missing. An existing OUTDIR must be empty or hold an
earlier transcript (the files its .transcript-files lists, which may name
only example.txt and e2e/SUITE.TEST.txt, the files the tool writes), which
is replaced once both runs have ended whole: the new files are written
beside it, then renamed over it. Anything else there (a symbolic link or a
FIFO under one of its names too), or in the list, stops the tool before it
changes a file. A folder without .transcript-files holds no whole
transcript. End-to-end tests that fail still give their transcripts.
The runs write into a temporary folder, removed at the end; INT, TERM or
HUP first ends the program running there (and what it started).
Exit status: 0 transcript written; 1 a run did not end whole (a crash, no
test ran, an example run that could not load its module, ended without its
"return code" line or with an exit status that is not its return code's;
OUTDIR is as it was, an earlier transcript there is not this build's), or
a stop while OUTDIR was being replaced; 2 usage, no runnable build, or an
OUTDIR that is not a transcript; 128 + N when signal N (INT, TERM, HUP)
stopped it before that.
EOF
}
if [ $# -ge 1 ] && { [ "$1" = -h ] || [ "$1" = --help ]; }; then
  usage
  exit 0
fi
if [ $# -lt 1 ] || [ $# -gt 2 ] || [ -z "$1" ] || [ -z "${2-x}" ] || [[ $1 == -* ]] || [[ ${2:-} == -* ]]; then
  usage >&2
  exit 2
fi
# shown TEXT: TEXT as a reader of a message can see it, a control byte
# written out as \r, \n, \t or \xNN and a backslash as \\: a list with
# Windows line ends would otherwise show the right name, refused for no
# reason seen.
shown() {
  local text=$1 out='' c i
  if [[ $text != *[[:cntrl:]\\]* ]]; then
    printf '%s' "$text"
    return
  fi
  for ((i = 0; i < ${#text}; ++i)); do
    c=${text:i:1}
    case $c in
      \\) out+="\\\\" ;;
      $'\n') out+='\n' ;;
      $'\r') out+='\r' ;;
      $'\t') out+='\t' ;;
      [[:cntrl:]]) printf -v c '\\x%02x' "'$c"; out+=$c ;;
      *) out+=$c ;;
    esac
  done
  printf '%s' "$out"
}
refuse() { echo "run-transcripts: $(shown "$*")" >&2; exit 2; }

# Paths the caller typed are theirs, from their working directory; the
# default build and the example's SQL are the checkout's.
root=$(cd "$(dirname "$(realpath -- "$0")")/.." && pwd)
out=$(realpath -m -- "$1")
build=$(realpath -m -- "${2:-$root/build}")
list=.transcript-files
# While files are being replaced, this one lists every file that may be
# there; a folder holding it is an unfinished transcript.
partial=.transcript-partial
# The new transcript, whole, beside the earlier one until it replaces it.
next=.transcript-next

for program in e2e_tests zandrel-run; do
  if [ ! -f "$build/$program" ] || [ ! -x "$build/$program" ]; then
    refuse "no runnable build in $build (it lacks $program): build it with tools/build.sh, or name BUILD_DIR"
  fi
done

# A file of a transcript, as the runs name them, and nothing else: the
# example run's example.txt, or an end-to-end test's e2e/SUITE.TEST.txt
# (e2e/outside_tests.txt for a run outside a test), SUITE and TEST being
# letters, digits and '_'. A list naming any other file (a planner's
# notes.db put in OUTDIR) would have the next run delete it; never '..', a
# path of its own, a hidden file or an option either.
is_entry() {
  [[ $1 =~ ^(example\.txt|e2e/[A-Za-z0-9_]+(\.[A-Za-z0-9_]+)?\.txt)$ ]]
}

stage=$(mktemp -d "${TMPDIR:-/tmp}/run-transcripts.XXXXXX")
# Once OUTDIR is changed, any stop (a failed command, an interrupt) says so
# and ends with status 1.
changing=0
next_made=0
on_exit() {
  local status=$?
  rm -rf -- "$stage"
  # A copy cut short beside the earlier transcript goes; the earlier stays.
  if [ "$status" -ne 0 ] && [ "$next_made" = 1 ] && [ "$changing" = 0 ]; then rm -rf -- "${out:?}/$next"; fi
  if [ "$status" -ne 0 ] && [ "$changing" = 1 ]; then
    echo "run-transcripts: stopped while replacing the transcript; $out holds no whole transcript" >&2
    exit 1
  fi
}
trap on_exit EXIT

# The earlier transcript: every file must be one its lists name, every list
# line a file of a transcript; otherwise nothing is changed.
if [ -e "$out" ] && [ ! -d "$out" ]; then
  refuse "$out is not a folder"
fi
earlier=()
if [ -d "$out" ] && [ -n "$(ls -A -- "$out")" ]; then
  for l in "$list" "$partial"; do
    if [ -f "$out/$l" ] && [ ! -L "$out/$l" ]; then earlier+=("$out/$l"); fi
  done
  # A folder that holds only the copy of a first transcript, cut short, is
  # the tool's too.
  [ ${#earlier[@]} -gt 0 ] || [ "$(ls -A -- "$out")" = "$next" ] ||
    refuse "$out holds files that are not a transcript of this tool; name a new or empty folder"
  for l in "${earlier[@]}"; do
    tr -d '\000' <"$l" | cmp -s - "$l" || refuse "$l holds a NUL byte; nothing was changed"
    while IFS= read -r rel || [ -n "$rel" ]; do
      is_entry "$rel" || refuse "$l names '$rel', not a file of a transcript; nothing was changed"
      printf '%s\n' "$rel"
    done <"$l"
  done >"$stage/earlier"
  # Every name the tool will replace or remove holds a plain file (or its
  # folder): a symbolic link or a FIFO there is no file it wrote, and the
  # tool would remove it.
  while IFS= read -r -d '' entry; do
    rel=${entry#"$out"/}
    if [ -L "$entry" ]; then
      refuse "$out/$rel is a symbolic link, not a file of a transcript; nothing was changed"
    elif [ -d "$entry" ]; then
      [ "$rel" = e2e ] || [ "$rel" = "$next" ] || [ "$rel" = "$next/e2e" ] && continue
    elif [ ! -f "$entry" ]; then
      refuse "$out/$rel is not a plain file (a FIFO, a socket, a device), not a file of a transcript; nothing was changed"
    elif [ "$rel" = "$list" ] || [ "$rel" = "$partial" ]; then
      continue
    elif is_entry "$rel" && grep -qxF -- "$rel" "$stage/earlier"; then
      continue
    elif [[ $rel == "$next"/* ]]; then
      # What a stopped run had copied in beside the transcript.
      inner=${rel#"$next"/}
      [ "$inner" = "$list" ] || [ "$inner" = "$partial" ] || is_entry "$inner" && continue
    fi
    refuse "$out/$rel is not part of an earlier transcript; nothing was changed"
  done < <(find "$out" -mindepth 1 -print0)
fi

# A run that did not end whole leaves OUTDIR as it was.
failed() {
  echo "run-transcripts: $(shown "$*")" >&2
  if [ ${#earlier[@]} -gt 0 ]; then
    echo "run-transcripts: $out keeps the earlier transcript, which is not this build's" >&2
  fi
  exit 1
}

cd "$root"
new=$stage/transcript
mkdir -p "$new/e2e"
# Without address randomization: the dumps of maps keyed by record address
# (VERBOSITY=2) then list in the same order on every run of one build.
norand=(setarch "$(uname -m)" -R)
# gtest writes its report only when the whole run has ended: the witness
# that no crash cut the transcripts short. Failed tests (status 1) still
# ran whole, and their transcripts are what a comparison is for.
status=0
run_child env ZDL_RUN_TRANSCRIPT="$new/e2e" "${norand[@]}" "$build/e2e_tests" \
  --gtest_output="xml:$stage/e2e_tests.xml" >"$stage/e2e_tests.log" 2>&1 || status=$?
if [ "$status" -gt 1 ] || [ ! -s "$stage/e2e_tests.xml" ]; then
  tail -n 5 "$stage/e2e_tests.log" >&2
  failed "$build/e2e_tests did not run to its end (exit status $status)"
fi
[ -n "$(ls -A "$new/e2e")" ] || failed "$build/e2e_tests wrote no transcript: no end-to-end run took place"
[ "$status" -eq 0 ] || echo "run-transcripts: some end-to-end tests failed; their transcripts are as they ran" >&2

libdir=$stage/library
mkdir "$libdir"
lib=$libdir/example.db
sqlite3 "$lib" <db/schema.sql
sqlite3 "$lib" <examples/example_request.sql
# A run that gave no result (run-result.sh) left the tables empty: its
# transcript would read as the plan of nothing.
status=0
run_child "${norand[@]}" "$build/zandrel-run" --lib demo="$lib" 'PROC ZANDREL LIB=demo V=2;' >"$new/example.txt" 2>&1 ||
  status=$?
if ! run_gave_result "$status" "$new/example.txt"; then
  tail -n 5 "$new/example.txt" >&2
  failed "the example run of $build/zandrel-run gave no result: $(run_ending "$status" "$new/example.txt")"
fi
for t in $(sqlite3 "$lib" "SELECT name FROM sqlite_master WHERE type='table' AND name LIKE 'RES\_%' ESCAPE '\' ORDER BY name"); do
  echo "-- $t" >>"$new/example.txt"
  sqlite3 "$lib" "SELECT * FROM \"$t\" ORDER BY rowid" >>"$new/example.txt"
done
# Times (ours and the solver's own, "took 2e-06 seconds") and pool addresses
# differ from run to run; nothing else may.
find "$new" -name '*.txt' -exec sed -i -E \
  -e '/[Tt][Ii][Mm][Ee]/s/[0-9]+\.[0-9]+/T/g' \
  -e 's/TIME: [^ ]+/TIME: T/g' -e 's/[-0-9.e]+ seconds/S seconds/g' \
  -e 's/(MALLOC|MFREE): ([^ ]+ [0-9]+) [0-9A-F]+/\1: \2 ADDR/' \
  -e 's/pointer: -?[0-9]+/pointer: ADDR/g' {} +
(cd "$new" && find . -type f -printf '%P\n' | LC_ALL=C sort) >"$stage/files"
while IFS= read -r rel; do
  is_entry "$rel" || failed "the runs wrote a file named '$rel', which a transcript cannot list"
done <"$stage/files"

# The new transcript goes in beside the earlier one, whole, before either
# is touched. Then the partial list (both transcripts' files) stands in for
# the list while each new file is renamed over its old self and every old
# file the new transcript lacks is removed; the new list marks the end.
mkdir -p "$out"
rm -rf -- "${out:?}/$next"
next_made=1
mkdir -- "$out/$next"
cp -R -- "$new/." "$out/$next/"
cp -- "$stage/files" "$out/$next/$list"
changing=1
if [ ${#earlier[@]} -gt 0 ]; then
  sort -u "$stage/earlier" "$stage/files" >"$out/$next/$partial"
  mv -f -- "$out/$next/$partial" "$out/$partial"
  rm -f -- "$out/$list"
  while IFS= read -r rel; do
    grep -qxF -- "$rel" "$stage/files" || rm -f -- "${out:?}/$rel"
  done <"$out/$partial"
fi
mkdir -p "$out/e2e"
while IFS= read -r rel; do
  mv -f -- "$out/$next/$rel" "$out/$rel"
done <"$stage/files"
mv -f -- "$out/$next/$list" "$out/$list"
rm -f -- "$out/$partial"
rmdir -- "$out/$next/e2e" "$out/$next"
changing=0
echo "transcripts in $out: $(ls "$out/e2e" | wc -l) test files"
