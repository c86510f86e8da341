#!/usr/bin/env bash
# tools/check-identical.sh checks its build before it touches anything,
# writes into a new or empty folder, replaces only the files it listed
# there, and leaves the folders as they were when a run does not end.
# The build it runs is a stand-in (ZDL_BIN with two small scripts), so the
# test takes seconds, not the runs of two libraries at V=2.
set -uo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
tool=$here/tools/check-identical.sh
# shellcheck source-path=SCRIPTDIR source=lib/tool_test.sh
source "$here/tests/tools/lib/tool_test.sh"

# The stand-in build. zandrel-genlib makes a library with one table;
# zandrel-run logs a line, writes RUN_MARK into a RES_* table and ends with
# "return code 0", or with RUN_MODE=crash dies by a signal half-way, with
# RUN_MODE=load fails to load its module, with RUN_MODE=exitcrash dies by a
# signal after its return code, with RUN_MODE=mute logs nothing on
# standard output, or with RUN_MODE=hang starts a program of its own,
# writes both their process ids into RUN_PIDS and waits; END_LINES and
# END_STATUS end it as tool_test.sh says.
make_build() {  # DIR
  mkdir -p "$1"
  cat > "$1/zandrel-genlib" <<'STUB'
#!/usr/bin/env bash
while [ $# -gt 0 ]; do [ "$1" != --out ] || out=$2; shift; done
sqlite3 "$out" "CREATE TABLE REQUEST (REQUEST_ID); CREATE TABLE RES_MESSAGE (MESSAGE_TEXT);"
STUB
  cat > "$1/zandrel-run" <<'STUB'
#!/usr/bin/env bash
lib=${2#*=}
if [ "${RUN_MODE:-ok}" != mute ]; then
  echo "TIME: 0.25 the import"
  echo "run ${RUN_MARK:-1}"
fi
[ "${RUN_MODE:-ok}" != crash ] || kill -SEGV $$
[ "${RUN_MODE:-ok}" != load ] || { echo "zandrel-run: cannot load module: libzandrel.so" >&2; exit 3; }
if [ "${RUN_MODE:-ok}" = hang ]; then
  sleep 1000 &
  echo "$$ $!" > "$RUN_PIDS"
  wait
fi
sqlite3 "$lib" "CREATE TABLE IF NOT EXISTS RES_STUB (MARK); INSERT INTO RES_STUB VALUES (${RUN_MARK:-1});"
printf '%b' "${END_LINES:-return code 0\n}" >&2
[ "${RUN_MODE:-ok}" != exitcrash ] || kill -SEGV $$
exit "${END_STATUS:-0}"
STUB
  chmod +x "$1/zandrel-genlib" "$1/zandrel-run"
}
build=$work/build
make_build "$build"

run() { ZDL_BIN=$build "$tool" "$@" > "$work/stdout" 2> "$work/stderr"; }
# Every file under a folder with its checksum, hidden ones too.
files_of() { (cd "$1" && find . -mindepth 1 -exec sh -c 'if [ -f "$1" ]; then md5sum "$1"; else echo "$1"; fi' _ {} \; | sort); }

# The planner's own library in the folder, and a build that is not there or
# lacks a program: refused before anything is made, run or replaced.
mywork=$work/mywork
mkdir -p "$mywork"
echo "the planner's plan" > "$mywork/example.db"
before=$(files_of "$mywork")
mkdir -p "$work/half"
cp "$build/zandrel-run" "$work/half/"
while read -r bin expected; do
  ZDL_BIN=$bin "$tool" capture "$mywork" > "$work/stdout" 2> "$work/stderr"; status=$?
  [ "$status" -eq 3 ] || fail "ZDL_BIN=$bin: status $status"
  grep -q "no runnable build in .* (it lacks $expected)" "$work/stderr" || fail "ZDL_BIN=$bin: $(cat "$work/stderr")"
  [ "$(files_of "$mywork")" = "$before" ] || fail "ZDL_BIN=$bin: the folder changed"
  ZDL_BIN=$bin "$tool" repeat "$work/new-repeat" > "$work/stdout" 2> "$work/stderr"; status=$?
  [ "$status" -eq 3 ] && [ ! -e "$work/new-repeat" ] || fail "repeat, ZDL_BIN=$bin: status $status or folder made"
done <<CASES
/nonexistent zandrel-run
$work/half zandrel-genlib
CASES
# With a build, the folder is still not the tool's.
run capture "$mywork"; status=$?
[ "$status" -eq 3 ] && grep -q "holds files this tool did not write" "$work/stderr" || fail "foreign folder: status $status"
[ "$(files_of "$mywork")" = "$before" ] || fail "foreign folder: changed"

# A new folder: the results, their list, and no library. Captured again, the
# earlier files are replaced, and one the new capture lacks is gone.
out=$work/new/capture
run capture "$out" || fail "new folder: status $? $(cat "$work/stderr")"
for f in example.log example.err example.rc example.RES_STUB.res gen50.rc gen50.RES_STUB.res .check-identical-files; do
  [ -f "$out/$f" ] || fail "new folder: no $f"
done
[ ! -e "$out/example.db" ] && [ ! -e "$out/gen50.db" ] || fail "new folder: a library was left"
grep -q "TIME" "$out/example.log" && fail "new folder: timing lines kept"
[ "$(cat "$out/example.rc")" = "return code 0" ] || fail "new folder: return code $(cat "$out/example.rc")"
echo stale > "$out/example.RES_GONE.res"
echo example.RES_GONE.res >> "$out/.check-identical-files"
RUN_MARK=2 run capture "$out" || fail "earlier capture: status $? $(cat "$work/stderr")"
grep -qx 2 "$out/example.RES_STUB.res" || fail "earlier capture not replaced"
[ ! -e "$out/example.RES_GONE.res" ] || fail "a file of the earlier capture was kept"
[ -z "$(ls -A "$out" | grep -e '-next' -e '-partial')" ] || fail "working files left: $(ls -A "$out")"

# Anything else in the folder, or a list naming anything but a file the
# tool writes, is refused and nothing is changed (not the file outside the
# folder the list points at, not a library beside the results that the list
# names).
mkdir -p "$work/victim"
echo kept > "$work/victim/keep.txt"
cp "$out/.check-identical-files" "$work/list"
while IFS= read -r bad; do
  case $bad in
    file:*) mkdir -p "$(dirname "$out/${bad#file:}")" && echo mine > "$out/${bad#file:}" ;;
    folder:*) mkdir -p "$out/${bad#folder:}" ;;
    *) printf '%s\n' "$bad" >> "$out/.check-identical-files" ;;
  esac
  before=$(files_of "$out")
  RUN_MARK=3 run capture "$out"; status=$?
  [ "$status" -eq 3 ] || fail "'$bad': status $status"
  [ "$(files_of "$out")" = "$before" ] || fail "'$bad': folder changed"
  [ "$(cat "$work/victim/keep.txt")" = kept ] || fail "'$bad': the file outside was deleted"
  rm -rf -- "$out/notes.txt" "$out/sub" "$out/.check-identical-next"
  cp "$work/list" "$out/.check-identical-files"
done <<'CASES'
file:notes.txt
folder:sub
file:.check-identical-next/sub/x
../../victim/keep.txt
/tmp
.hidden
-rf
example.db
gen50.db
notes.txt
example.RES_STUB.res.bak
CASES
# The planner's library under the name of the example's, in a folder whose
# list names it: refused, and the library stays.
mkdir -p "$work/p2"
echo "the planner's plan" > "$work/p2/example.db"
printf 'example.db\n' > "$work/p2/.check-identical-files"
before=$(files_of "$work/p2")
run capture "$work/p2"; status=$?
[ "$status" -eq 3 ] && grep -q "names 'example.db', not a file this tool writes" "$work/stderr" ||
  fail "a list naming example.db: status $status $(cat "$work/stderr")"
[ "$(files_of "$work/p2")" = "$before" ] || fail "a list naming example.db: the folder changed"

# A run that does not end as a run ends leaves the earlier capture as it
# was: one that dies half-way, one that cannot load its module, and one that
# writes its return code and then dies.
before=$(files_of "$out")
for mode in crash load exitcrash; do
  RUN_MODE=$mode RUN_MARK=4 run capture "$out"; status=$?
  [ "$status" -eq 4 ] && grep -q "the run of example did not end" "$work/stderr" ||
    fail "$mode run: status $status: $(cat "$work/stderr")"
  [ "$(files_of "$out")" = "$before" ] || fail "$mode run: the earlier capture changed"
done

# A run that ends as run_endings says: one whose exit status is not its
# return code's gave no result (status 4), is named with both, and leaves
# the earlier capture as it was.
while IFS='|' read -r end_lines end_status named; do
  what="a run ending '$end_lines' with $end_status"
  before=$(files_of "$out")
  END_LINES=$end_lines END_STATUS=$end_status RUN_MARK=4 run capture "$out"; status=$?
  if [ "$named" = - ]; then
    [ "$status" -eq 0 ] && grep -qx 4 "$out/example.RES_STUB.res" || fail "$what: status $status: $(cat "$work/stderr")"
    # The return code kept is the run's last.
    [ "$(cat "$out/example.rc")" = "$(printf '%b' "$end_lines" | tail -n 1)" ] ||
      fail "$what: return code $(cat "$out/example.rc")"
  else
    [ "$status" -eq 4 ] && grep -qF "the run of example did not end as a run ends ($named" "$work/stderr" ||
      fail "$what: status $status: $(cat "$work/stderr")"
    [ "$(files_of "$out")" = "$before" ] || fail "$what: the earlier capture changed"
  fi
done <<<"$run_endings"

# A run that logged nothing on standard output is named, its log said to be
# empty, with the status of a run that gave no result, not the 1 of
# "something differs"; the earlier capture stays.
before=$(files_of "$out")
RUN_MODE=mute run capture "$out"; status=$?
[ "$status" -eq 4 ] &&
  grep -qF "the run of example wrote nothing on standard output: its log is empty (exit status 0, return code 0)" \
    "$work/stderr" || fail "an empty log: status $status: $(cat "$work/stderr")"
[ "$(files_of "$out")" = "$before" ] || fail "an empty log: the earlier capture changed"

# Stopped by INT, TERM or HUP while zandrel-run works, the tool ends it and
# the program it started before it removes its temporary folder (they once
# ran on, in a folder that was gone), and ends with 128 + the signal; the
# folder it was to capture into is not made.
while read -r sig number; do
  rm -f -- "$work/pids"
  mkdir -p "$work/tmp-$sig"
  RUN_MODE=hang RUN_PIDS=$work/pids TMPDIR=$work/tmp-$sig ZDL_BIN=$build \
    signal_tool "$sig" "$sig" "$work/pids" 1 "$tool" capture "$work/stopped" || continue
  [ "$status" -eq $((128 + number)) ] || fail "$sig: status $status, not $((128 + number))"
  left_running "$sig" "$work/pids"
  [ -z "$(ls -A "$work/tmp-$sig")" ] || fail "$sig: left $(ls -A "$work/tmp-$sig")"
  [ ! -e "$work/stopped" ] || fail "$sig: the capture folder was made"
done <<'CASES'
INT 2
TERM 15
HUP 1
CASES

# What a stopped replacement leaves (the new files beside, the partial
# list) is the tool's: the next capture takes it and ends whole.
mkdir -p "$out/.check-identical-next"
echo half > "$out/.check-identical-next/example.log"
mv "$out/.check-identical-files" "$out/.check-identical-partial"
RUN_MARK=5 run capture "$out" || fail "stopped replacement: status $? $(cat "$work/stderr")"
grep -qx 5 "$out/example.RES_STUB.res" && [ -f "$out/.check-identical-files" ] || fail "stopped replacement: not replaced"
[ ! -e "$out/.check-identical-next" ] && [ ! -e "$out/.check-identical-partial" ] || fail "stopped replacement: left"

# compare writes its set differences into B, a capture, and lists them;
# B that is not a capture is refused before anything is written.
b=$work/b
RUN_MARK=6 run capture "$b" || fail "capture b: status $?"
a_before=$(files_of "$out")
run compare "$out" "$b"; status=$?
[ "$status" -eq 1 ] && grep -q "DIFFERS: example.RES_STUB.res" "$work/stdout" || fail "compare: status $status"
[ "$(files_of "$out")" = "$a_before" ] || fail "compare: A changed"
grep -qx example.setdiff "$b/.check-identical-files" && [ -f "$b/example.setdiff" ] || fail "compare: setdiff not listed"
RUN_MARK=6 run capture "$b" || fail "capture b again: status $?"
[ ! -e "$b/example.setdiff" ] || fail "capture b again: the earlier setdiff was kept"
mkdir -p "$work/plain"
echo "mine" > "$work/plain/example.log"
before=$(files_of "$work/plain")
run compare "$out" "$work/plain"; status=$?
[ "$status" -eq 3 ] && [ "$(files_of "$work/plain")" = "$before" ] || fail "compare into a foreign B: status $status"

# repeat: three captures under a folder of its own, byte-identical.
run repeat "$work/rep" || fail "repeat: status $? $(cat "$work/stderr")"
grep -q "byte-identical across three runs" "$work/stdout" || fail "repeat: $(cat "$work/stdout")"
[ "$(cat "$work/rep/.check-identical-files")" = $'run1\nrun2\nrun3' ] || fail "repeat: list"
run repeat "$work/rep" || fail "repeat again: status $?"
echo mine > "$work/rep/run2/notes.txt"
before=$(files_of "$work/rep")
run repeat "$work/rep"; status=$?
[ "$status" -eq 3 ] && [ "$(files_of "$work/rep")" = "$before" ] || fail "repeat with a foreign file: status $status"

# A link or a FIFO under a name the tool writes or reads (its lists, the
# folder beside the files and what is in it, a file of a capture) is never
# written through, opened or deleted: a symbolic link or a FIFO is refused
# (status 3) and left there, a hard link (a file the tool may have written)
# is at most replaced as a name; the file outside stays as it was, and the
# tool does not wait on the FIFO. FOLDER is a capture (capture), or a
# folder a stopped repeat left, holding only its list beside it (repeat).
mkdir -p "$work/outside"
planted=$work/planted
while read -r command name; do
  for kind in symlink fifo hardlink; do
    what="$command, $kind at $name"
    outside_bytes="the planner's notes"
    echo "$outside_bytes" > "$work/outside/file"
    rm -rf -- "$planted"
    if [ "$command" = capture ]; then
      run capture "$planted" || fail "$what: the first capture: status $?"
    fi
    rm -rf -- "${planted:?}/$name"
    mkdir -p "$planted/.check-identical-next"
    plant "$kind" "$planted/$name"
    ZDL_BIN=$build timeout "$hang_seconds" "$tool" "$command" "$planted" > "$work/stdout" 2> "$work/stderr"; status=$?
    check_planted "$what" "$kind" "$planted/$name" 3
  done
done <<'CASES'
capture .check-identical-files
capture .check-identical-partial
capture example.rc
capture .check-identical-next/.check-identical-files
capture .check-identical-next/.check-identical-partial
capture .check-identical-next/example.rc
repeat .check-identical-next/.check-identical-files
CASES
# compare reads A's files: a FIFO among them is refused, not waited on.
rm -rf -- "$planted"
run capture "$planted" || fail "a FIFO in A: the capture: status $?"
rm -- "$planted/example.log"
mkfifo "$planted/example.log"
ZDL_BIN=$build timeout "$hang_seconds" "$tool" compare "$planted" "$b" > "$work/stdout" 2> "$work/stderr"; status=$?
[ "$status" -eq 3 ] || fail "a FIFO in A: status $status, not 3: $(cat "$work/stderr")"

[ "$failures" -eq 0 ] && echo "check-identical: all cases pass"
exit "$failures"
