#!/usr/bin/env bash
# tools/run-transcripts.sh writes into a new or empty folder, replaces only
# an earlier transcript of its own, and leaves any other folder as it was.
# The build it runs is a stand-in (BUILD_DIR with two small scripts), so the
# test takes a second, not the end-to-end suite.
set -uo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
tool=$here/tools/run-transcripts.sh
work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

build=$work/build
mkdir -p "$build"
cat > "$build/e2e_tests" <<'STUB'
#!/usr/bin/env bash
echo "run ${RUN_MARK:-1} TIME: 1.25" > "$ZDL_RUN_TRANSCRIPT/Suite.Case.txt"
STUB
cat > "$build/zandrel-run" <<'STUB'
#!/usr/bin/env bash
echo "example run ${RUN_MARK:-1}"
STUB
chmod +x "$build/e2e_tests" "$build/zandrel-run"

run() { "$tool" "$@" > "$work/stdout" 2> "$work/stderr"; }

# No folder named: the usage line, status 2.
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
  before=$(cd "$out" && find . -type f -exec md5sum {} + | sort)
  run "$out" "$build"; status=$?
  [ "$status" -eq 2 ] || fail "$foreign: status $status"
  grep -q "$foreign is not part of an earlier transcript" "$work/stderr" || fail "$foreign: not named"
  [ "$(cd "$out" && find . -type f -exec md5sum {} + | sort)" = "$before" ] || fail "$foreign: folder changed"
  rm -- "$out/$foreign"
done
checkout=$work/checkout
mkdir -p "$checkout/.git" "$checkout/src"
echo "code" > "$checkout/src/a.cpp"
run "$checkout" "$build"; status=$?
[ "$status" -eq 2 ] || fail "checkout: status $status"
[ -f "$checkout/src/a.cpp" ] && [ -d "$checkout/.git" ] && [ ! -e "$checkout/e2e" ] || fail "checkout: changed"

[ "$failures" -eq 0 ] && echo "run-transcripts: all cases pass"
exit "$failures"
