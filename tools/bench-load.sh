#!/usr/bin/env bash
# Load benchmark: generates libraries of growing size with zandrel-genlib and
# times a whole run of the runner on each (wall seconds and peak memory).
# Usage: [TYPE=LKD] tools/bench-load.sh [STORES...]   (default: 250 500 1000 2000;
# TYPE is the request type, "OPT" by default)
set -euo pipefail
cd "$(dirname "$0")/.."
tools/build.sh >/dev/null
type=${TYPE:-OPT}
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(250 500 1000 2000)
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
printf "%8s %12s %10s %12s %s\n" stores size_needs seconds peak_MB "return code"
for n in "${sizes[@]}"; do
  build/zandrel-genlib --out "$dir/lib$n.db" --stores "$n" --styles 50 --sizes 8 --deliveries 4 --type "$type" >/dev/null
  /usr/bin/time -f "%e %M" -o "$dir/time$n" build/zandrel-run --lib gen="$dir/lib$n.db" 'PROC ZANDREL LIB=gen;' \
    >/dev/null 2>"$dir/err$n" || true
  read -r secs kb < <(tail -1 "$dir/time$n")
  code=$(grep -o 'return code [0-9]*' "$dir/err$n" | tail -1)
  printf "%8d %12d %10.2f %12d %s\n" "$n" $((n * 50 * 8 * 4)) "$secs" $((kb / 1024)) "$code"
  rm -f "$dir/lib$n.db"
done
