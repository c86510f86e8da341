#!/usr/bin/env bash
# tools/run-transcripts.sh writes into a new or empty folder, replaces only
# an earlier transcript of its own, never a file its list names that it
# does not write (outside the folder or in it), finds its default build
# beside its checkout, and leaves OUTDIR as it was, an earlier transcript
# whole, when a run did not end whole (or nothing ran).
# The build it runs is a stand-in (BUILD_DIR with two small scripts), so the
# test takes a second, not the end-to-end suite.
set -uo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
tool=$here/tools/run-transcripts.sh
# shellcheck source-path=SCRIPTDIR source=lib/tool_test.sh
source "$here/tests/tools/lib/tool_test.sh"

# The stand-in build. E2E_MODE: ok (the default) writes a transcript and the
# gtest report; failed does so and exits 1 as gtest does when a test fails;
# crash dies by a signal half-way, asan exits 1 half-way (as a sanitizer
# report does), neither writing the report; none runs no test; hang starts
# a program of its own (as the tests start zandrel-run), writes both their
# process ids into RUN_PIDS and waits. The example run ends with "return
# code 0"; RUN_MODE noload is the runner's usage error (a module it cannot
# load), mute exits with 0 and prints nothing, said prints its trace but
# exits with 0 without its return code; END_LINES and END_STATUS end it as
# tool_test.sh says.
make_build() {  # DIR
  mkdir -p "$1"
  cat > "$1/e2e_tests" <<'STUB'
#!/usr/bin/env bash
report=
for arg in "$@"; do case $arg in --gtest_output=xml:*) report=${arg#--gtest_output=xml:} ;; esac; done
[ "${E2E_MODE:-ok}" = none ] || echo "run ${RUN_MARK:-1} TIME: 1.25" > "$ZDL_RUN_TRANSCRIPT/Suite.Case.txt"
case ${E2E_MODE:-ok} in
  crash) kill -SEGV $$ ;;
  asan) exit 1 ;;
  hang) sleep 1000 & echo "$$ $!" > "$RUN_PIDS"; wait ;;
esac
[ -z "$report" ] || echo '<testsuites tests="1"/>' > "$report"
[ "${E2E_MODE:-ok}" != failed ]
STUB
  cat > "$1/zandrel-run" <<'STUB'
#!/usr/bin/env bash
case ${RUN_MODE:-ok} in
  noload) echo "zandrel-run: cannot load module: libzandrel.so" >&2; exit 3 ;;
  mute) exit 0 ;;
esac
echo "example run ${RUN_MARK:-1}"
[ "${RUN_MODE:-ok}" != said ] || exit 0
printf '%b' "${END_LINES:-return code 0\n}" >&2
exit "${END_STATUS:-0}"
STUB
  chmod +x "$1/e2e_tests" "$1/zandrel-run"
}
build=$work/build
make_build "$build"

run() { "$tool" "$@" > "$work/stdout" 2> "$work/stderr"; }
# Every file under a folder with its checksum, to show it unchanged.
files_of() { (cd "$1" && find . -type f -exec md5sum {} + | sort); }

# No folder named: the usage, status 2.
run; status=$?
[ "$status" -eq 2 ] || fail "without arguments: status $status"
grep -q "^usage: tools/run-transcripts.sh OUTDIR" "$work/stderr" || fail "without arguments: no usage line"

# A new folder, then the same folder again: the second transcript replaces
# the first, and a file the first wrote that the second does not is gone.
out=$work/new/transcript
run "$out" "$build" || fail "new folder: status $?"
[ -f "$out/e2e/Suite.Case.txt" ] && [ -f "$out/example.txt" ] || fail "new folder: transcript missing"
grep -q "TIME: T" "$out/e2e/Suite.Case.txt" || fail "clock readings not masked"
echo stale > "$out/e2e/Old.Case.txt"
echo "e2e/Old.Case.txt" >> "$out/.transcript-files"
RUN_MARK=2 run "$out" "$build" || fail "earlier transcript: status $?"
grep -q "run 2" "$out/e2e/Suite.Case.txt" || fail "earlier transcript not replaced"
[ ! -e "$out/e2e/Old.Case.txt" ] || fail "a file of the earlier transcript was kept"
grep -qx "e2e/Suite.Case.txt" "$out/.transcript-files" || fail "the list lacks a file written"

# A folder with anything else in it is refused and left as it was: a file
# of one's own beside a transcript or inside its e2e folder, or a checkout
# (here a folder with a .git of its own and no transcript).
for foreign in notes.txt e2e/notes.txt; do
  echo mine > "$out/$foreign"
  before=$(files_of "$out")
  run "$out" "$build"; status=$?
  [ "$status" -eq 2 ] || fail "$foreign: status $status"
  grep -q "$foreign is not part of an earlier transcript" "$work/stderr" || fail "$foreign: not named"
  [ "$(files_of "$out")" = "$before" ] || fail "$foreign: folder changed"
  rm -- "$out/$foreign"
done
checkout=$work/checkout
mkdir -p "$checkout/.git" "$checkout/src"
echo "code" > "$checkout/src/a.cpp"
run "$checkout" "$build"; status=$?
[ "$status" -eq 2 ] || fail "checkout: status $status"
[ -f "$checkout/src/a.cpp" ] && [ -d "$checkout/.git" ] && [ ! -e "$checkout/e2e" ] || fail "checkout: changed"

# A list that names LINE is refused (exit 2, LINE named) and nothing is
# deleted: not the file outside the folder a path points at, not the
# transcript, not a file of the planner's in the folder.
refused_list_line() {
  local line=$1 before status
  echo kept > "$work/victim/keep.txt"
  cp "$out/.transcript-files" "$work/list"
  printf '%s\n' "$line" >> "$out/.transcript-files"
  before=$(files_of "$out")
  run "$out" "$build"; status=$?
  [ "$status" -eq 2 ] || fail "list line '$line': status $status"
  grep -qF "not a file of a transcript; nothing was changed" "$work/stderr" || fail "list line '$line': not named"
  ! tr -d '\n' < "$work/stderr" | LC_ALL=C grep -q '[[:cntrl:]]' || fail "list line '$line': a control byte printed raw"
  [ "$(cat "$work/victim/keep.txt" 2>/dev/null)" = kept ] || fail "list line '$line': the file outside was deleted"
  [ "$(files_of "$out")" = "$before" ] || fail "list line '$line': folder changed"
  cp "$work/list" "$out/.transcript-files"
}
# Paths out of the folder, folders and names that are no plain file of the
# transcript. (The victim lies two folders up from the transcript.)
mkdir -p "$work/victim"
for bad in "../../victim/keep.txt" "e2e/../../../victim/keep.txt" "$work/victim/keep.txt" "e2e" ".." \
  "e2e/" "-rf"; do
  refused_list_line "$bad"
done
# A line with a control byte (a list with Windows line ends) is named with
# the byte written out: printed raw, a carriage return made the right name
# look refused. LINE|as the message shows it.
for pair in $'e2e/Suite.Case.txt\r|e2e/Suite.Case.txt\\r' $'example.txt\x01|example.txt\\x01'; do
  refused_list_line "${pair%%|*}"
  grep -qF "names '${pair#*|}'," "$work/stderr" || fail "list line ${pair#*|}: shown as $(cat -v "$work/stderr")"
done
# A list may name only the files the runs write: a file of the planner's,
# put in OUTDIR and added to the list, is refused and kept (it was deleted
# as part of the earlier transcript).
for mine in notes.db e2e/notes.db example.db e2e/Suite.Case.log e2e/Suite.Case.txt.orig e2e/.Suite.Case.txt; do
  echo mine > "$out/$mine"
  refused_list_line "$mine"
  grep -qF "names '$mine'," "$work/stderr" || fail "listed $mine: not named"
  rm -f -- "$out/$mine"
done
# A NUL byte would vanish as the list is read, joining two lines' worth of
# path into one: such a list is refused whole.
printf 'e2e/Suite.Case.txt\0/../../../victim/keep.txt\n' >> "$out/.transcript-files"
before=$(files_of "$out")
run "$out" "$build"; status=$?
[ "$status" -eq 2 ] && grep -q "NUL" "$work/stderr" || fail "a list with a NUL byte: status $status"
[ "$(files_of "$out")" = "$before" ] || fail "a list with a NUL byte: folder changed"
cp "$work/list" "$out/.transcript-files"

# Called from another folder without BUILD_DIR: the build beside the tool's
# own checkout, and OUTDIR in the caller's folder. A relative BUILD_DIR is
# the caller's too.
copy=$work/copy
mkdir -p "$copy/tools" "$copy/db" "$copy/examples" "$work/elsewhere"
cp "$tool" "$copy/tools/"
cp -R "$here/tools/lib" "$copy/tools/"
cp "$here/db/schema.sql" "$copy/db/"
cp "$here/examples/example_request.sql" "$copy/examples/"
make_build "$copy/build"
(cd "$work/elsewhere" && RUN_MARK=3 "$copy/tools/run-transcripts.sh" out > "$work/stdout" 2> "$work/stderr") ||
  fail "default build from another folder: status $? $(cat "$work/stderr")"
grep -q "run 3" "$work/elsewhere/out/e2e/Suite.Case.txt" 2>/dev/null || fail "default build from another folder: not run"
(cd "$work" && RUN_MARK=4 "$copy/tools/run-transcripts.sh" elsewhere/out2 build > "$work/stdout" 2> "$work/stderr") ||
  fail "relative build from another folder: status $? $(cat "$work/stderr")"
grep -q "run 4" "$work/elsewhere/out2/e2e/Suite.Case.txt" 2>/dev/null || fail "relative build from another folder: not run"

# No runnable build: status 2 and a message before anything is made or changed.
before=$(files_of "$out")
for missing in "$work/nobuild" "$work/victim"; do
  run "$work/fresh" "$missing"; status=$?
  [ "$status" -eq 2 ] && grep -q "no runnable build in $missing" "$work/stderr" || fail "no build $missing: status $status"
  [ ! -e "$work/fresh" ] || fail "no build $missing: OUTDIR made"
  run "$out" "$missing"; status=$?
  [ "$status" -eq 2 ] || fail "no build $missing, earlier transcript: status $status"
  [ "$(files_of "$out")" = "$before" ] || fail "no build $missing: earlier transcript changed"
done

# Runs that did not end whole leave OUTDIR as it was: the earlier transcript
# whole (it once went before the runs, and a crash left nothing), or no
# folder at all. Status 1, and the message says the transcript there is not
# this build's, and names the run that gave no result. Tests that fail are
# runs that ended: their transcript is written.
while read -r e2e_mode run_mode expected said; do
  case_name="e2e $e2e_mode, example $run_mode"
  before=$(files_of "$out")
  E2E_MODE=$e2e_mode RUN_MODE=$run_mode RUN_MARK=5 run "$out" "$build"; status=$?
  [ "$status" -eq "$expected" ] || fail "$case_name: status $status, not $expected"
  if [ "$expected" -eq 0 ]; then
    grep -q "run 5" "$out/e2e/Suite.Case.txt" && [ -f "$out/.transcript-files" ] || fail "$case_name: no transcript"
  else
    [ "$(files_of "$out")" = "$before" ] || fail "$case_name: the earlier transcript changed"
    [ -z "$(ls -A "$out" | grep -v -e '^e2e$' -e '^example.txt$' -e '^.transcript-files$')" ] ||
      fail "$case_name: left $(ls -A "$out")"
    grep -q "keeps the earlier transcript, which is not this build's" "$work/stderr" || fail "$case_name: not said"
    said=${said//WORK/$work}
    [ -z "$said" ] || grep -qF -- "$said" "$work/stderr" || fail "$case_name: no '$said': $(cat "$work/stderr")"
    E2E_MODE=$e2e_mode RUN_MODE=$run_mode run "$work/never" "$build"
    [ ! -e "$work/never" ] || fail "$case_name: a new OUTDIR was made"
  fi
done <<'CASES'
failed ok 0
crash ok 1
asan ok 1
none ok 1
ok noload 1 the example run of WORK/build/zandrel-run gave no result: exit status 3, no return code: zandrel-run: cannot load module
ok mute 1 the example run of WORK/build/zandrel-run gave no result: exit status 0, no return code
ok said 1 gave no result: exit status 0, no return code: example run 5
CASES

# An example run that ends as run_endings says: one whose exit status is
# not its return code's gave no result, is named with both, and leaves the
# earlier transcript as it was.
while IFS='|' read -r end_lines end_status named; do
  case_name="example run ending '$end_lines' with $end_status"
  before=$(files_of "$out")
  END_LINES=$end_lines END_STATUS=$end_status RUN_MARK=8 run "$out" "$build"; status=$?
  if [ "$named" = - ]; then
    [ "$status" -eq 0 ] && grep -q "run 8" "$out/example.txt" || fail "$case_name: status $status: $(cat "$work/stderr")"
  else
    [ "$status" -eq 1 ] && grep -qF "gave no result: $named" "$work/stderr" ||
      fail "$case_name: status $status: $(cat "$work/stderr")"
    [ "$(files_of "$out")" = "$before" ] || fail "$case_name: the earlier transcript changed"
  fi
done <<<"$run_endings"

# Stopped by INT, TERM or HUP while e2e_tests runs, the tool ends it and the
# program it started before it removes its temporary folder (they once ran
# on, in a folder that was gone), and ends with 128 + the signal; OUTDIR is
# as it was.
before=$(files_of "$out")
while read -r sig number; do
  rm -f -- "$work/pids"
  mkdir -p "$work/tmp-$sig"
  E2E_MODE=hang RUN_PIDS=$work/pids TMPDIR=$work/tmp-$sig \
    signal_tool "$sig" "$sig" "$work/pids" 1 "$tool" "$out" "$build" || continue
  [ "$status" -eq $((128 + number)) ] || fail "$sig: status $status, not $((128 + number))"
  left_running "$sig" "$work/pids"
  [ -z "$(ls -A "$work/tmp-$sig")" ] || fail "$sig: left $(ls -A "$work/tmp-$sig")"
  [ "$(files_of "$out")" = "$before" ] || fail "$sig: the earlier transcript changed"
done <<'CASES'
INT 2
TERM 15
HUP 1
CASES

# What a stop while the new transcript went in leaves is the tool's: the new
# files beside the earlier ones (.transcript-next), in a folder of a whole
# transcript or alone in a new one. The next run takes them and ends whole.
for leftover in beside alone; do
  dir=$out
  [ "$leftover" = beside ] || { dir=$work/alone; mkdir -p "$dir"; }
  mkdir -p "$dir/.transcript-next/e2e"
  echo half > "$dir/.transcript-next/e2e/Suite.Case.txt"
  echo half > "$dir/.transcript-next/.transcript-files"
  RUN_MARK=7 run "$dir" "$build" || fail "leftover $leftover: status $? $(cat "$work/stderr")"
  grep -q "run 7" "$dir/e2e/Suite.Case.txt" && [ -f "$dir/.transcript-files" ] && [ ! -e "$dir/.transcript-next" ] ||
    fail "leftover $leftover: not replaced"
done
# Anything else in it is not.
mkdir -p "$out/.transcript-next/sub"
echo mine > "$out/.transcript-next/sub/notes.txt"
before=$(files_of "$out")
run "$out" "$build"; status=$?
[ "$status" -eq 2 ] && [ "$(files_of "$out")" = "$before" ] || fail "a foreign file in .transcript-next: status $status"
rm -rf -- "$out/.transcript-next"

# Files under a partial list (the tool stopped while it copied them in) are
# an unfinished transcript: read as none, and replaced by the next run.
rm -- "$out/.transcript-files"
printf 'e2e/Suite.Case.txt\nexample.txt\n' > "$out/.transcript-partial"
RUN_MARK=6 run "$out" "$build" || fail "partial transcript: status $? $(cat "$work/stderr")"
grep -q "run 6" "$out/e2e/Suite.Case.txt" && [ -f "$out/.transcript-files" ] && [ ! -e "$out/.transcript-partial" ] ||
  fail "partial transcript not replaced"

# A link or a FIFO under a name the tool writes or reads (its lists, the
# folder beside the transcript and what is in it, a file of the transcript)
# is never written through, opened or deleted: a symbolic link or a FIFO is
# refused (status 2) and left there, a hard link (a file the tool may have
# written) is at most replaced as a name; the file outside stays as it was,
# and the tool does not wait on the FIFO. A hard link to the outside file
# holds a list the tool would take.
mkdir -p "$work/outside"
planted=$work/planted
for name in .transcript-files .transcript-partial .transcript-next example.txt e2e/Suite.Case.txt \
  .transcript-next/.transcript-files .transcript-next/.transcript-partial .transcript-next/e2e/Suite.Case.txt; do
  for kind in symlink fifo hardlink; do
    what="$kind at $name"
    outside_bytes=example.txt
    echo "$outside_bytes" > "$work/outside/file"
    rm -rf -- "$planted"
    run "$planted" "$build" || fail "$what: the first transcript: status $?"
    rm -rf -- "${planted:?}/$name"
    if [[ $name == .transcript-next/* ]]; then
      mkdir -p "$planted/.transcript-next/e2e"
      echo half > "$planted/.transcript-next/example.txt"
    fi
    plant "$kind" "$planted/$name"
    timeout "$hang_seconds" "$tool" "$planted" "$build" > "$work/stdout" 2> "$work/stderr"; status=$?
    check_planted "$what" "$kind" "$planted/$name" 2
  done
done
# A symbolic link at the folder beside the transcript leads to a folder
# outside: it is refused, and the folder and what is in it are kept.
rm -rf -- "$planted"
run "$planted" "$build" || fail "a link to a folder: the first transcript: status $?"
outside_before=$(files_of "$work/outside")
ln -s "$work/outside" "$planted/.transcript-next"
timeout "$hang_seconds" "$tool" "$planted" "$build" > "$work/stdout" 2> "$work/stderr"; status=$?
[ "$status" -eq 2 ] || fail "a link to a folder at .transcript-next: status $status"
[ "$(files_of "$work/outside")" = "$outside_before" ] || fail "a link to a folder at .transcript-next: the folder changed"

[ "$failures" -eq 0 ] && echo "run-transcripts: all cases pass"
exit "$failures"
