#!/usr/bin/env bash
# tools/sweep-bad-input.py writes under --out, which is kept from sweep to
# sweep: a link, a hard link or a FIFO under a name it writes there (its
# lists, a base library, a kept case's files) is replaced as a name, never
# written through or waited on, and the sweep goes on; a link at one of its
# folders is refused (status 2) and the folder it leads to left as it was.
# The build is a stand-in whose zandrel-run ends as a run ends and plans
# nothing.
set -uo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source-path=SCRIPTDIR source=lib/tool_test.sh
source "$here/tests/tools/lib/tool_test.sh"

mkdir -p "$work/tools" "$work/build" "$work/db" "$work/examples"
cp -p "$here"/tools/*.py "$here"/tools/lsan-suppressions.txt "$work/tools/"
cp -p "$here"/db/schema.sql "$work/db/"
cp -p "$here"/examples/*.sql "$work/examples/"
touch "$work/build/libzandrel.so"
printf '#!/bin/sh\necho "return code 0" >&2\n' > "$work/build/zandrel-run"
chmod +x "$work/build/zandrel-run"
sweep() {
  timeout "$hang_seconds" "$work/tools/sweep-bad-input.py" --count 2 -j 2 --keep --build "$work/build" --out "$work/out" \
    > "$work/stdout" 2> "$work/stderr"
}

mkdir -p "$work/outside"
for kind in symlink fifo hardlink; do
  what="$kind in --out"
  outside_bytes="the planner's notes"
  echo "$outside_bytes" > "$work/outside/file"
  rm -rf -- "$work/out"
  sweep || fail "$what: the first sweep: status $?: $(tail -3 "$work/stderr")"
  names=(runs.jsonl summary.txt findings.txt cases/s1-00000/lib.db cases/s1-00000/case.json
    cases/s1-00000/stderr.txt "base/$(cd "$work/out/base" && ls | head -1)")
  for name in "${names[@]}"; do
    rm -f -- "$work/out/$name"
    plant "$kind" "$work/out/$name"
  done
  sweep
  status=$?
  for name in "${names[@]}"; do check_replaced "$what: $name" "$kind" "$work/out/$name" 0; done
  [ -z "$(find "$work/out" -name '.*')" ] || fail "$what: left beside: $(find "$work/out" -name '.*')"
done

# A link at one of its folders, to a folder outside: refused, before it
# runs anything.
for name in cases base; do
  rm -rf -- "$work/out" "$work/outside"
  mkdir -p "$work/out" "$work/outside"
  ln -s "$work/outside" "$work/out/$name"
  sweep
  status=$?
  [ "$status" -eq 2 ] || fail "a link at $name: status $status, not 2: $(tail -3 "$work/stderr")"
  [ -z "$(ls -A "$work/outside")" ] || fail "a link at $name: written into the folder outside"
done

[ "$failures" -eq 0 ] && echo "sweep-bad-input: all cases pass"
exit "$failures"
