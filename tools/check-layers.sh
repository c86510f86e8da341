#!/usr/bin/env bash
# Checks the include graph of the module against its layering: a folder of
# src/ may include headers of its own folder and of the folders beneath it,
# never of one above. src/host is the boundary: every folder may include it,
# and it includes nothing of the module. The host layer (host/) includes no
# module header but the boundary's host_api.h.
# Prints every offending include and exits 1 when there is one.
set -euo pipefail
usage() {
  cat <<'USAGE'
usage: tools/check-layers.sh
Checks the includes of src/ and host/ of this script's checkout against the
layering: a folder of src/ includes headers of its own folder and of those
beneath it; src/host includes nothing of the module; host/ includes no
module header but host_api.h. Prints every offending include; writes nothing.
Exit status: 0 when every include goes down or sideways; 1 when one does not.
USAGE
}
if [ $# -eq 1 ] && { [ "$1" = -h ] || [ "$1" = --help ]; }; then usage; exit 0; fi
if [ $# -gt 0 ]; then echo "check-layers.sh: takes no arguments, not: $*" >&2; usage >&2; exit 2; fi
cd "$(dirname "$0")/.."
order=(host run_frame model or_utility table_exchange po_heuristic pack_fit size_profiles
       pack_recommendation delivery_run entry)
declare -A rank
for i in "${!order[@]}"; do rank[${order[$i]}]=$i; done

# Which folder holds a header named by its file name alone.
declare -A home
for dir in "${order[@]}"; do
  for f in src/"$dir"/*.h; do
    [ -e "$f" ] || continue
    name=$(basename "$f")
    if [ -n "${home[$name]:-}" ]; then
      echo "header $name is in both src/${home[$name]} and src/$dir; a name must say one file"
      bad=1
    fi
    home[$name]=$dir
  done
done

bad=${bad:-0}
folder_of() {  # the folder an include names, or nothing for a header outside the module
  local inc=$1
  if [[ $inc == */* ]]; then
    local first=${inc%%/*}
    [ -n "${rank[$first]:-}" ] && echo "$first"
  else
    echo "${home[$inc]:-}"
  fi
}

for dir in "${order[@]}"; do
  for f in src/"$dir"/*.h src/"$dir"/*.cpp; do
    [ -e "$f" ] || continue
    while IFS= read -r inc; do
      target=$(folder_of "$inc")
      [ -n "$target" ] || continue
      if [ "$dir" = host ] && [ "$target" != host ]; then
        echo "$f includes $inc (src/$target): the boundary includes nothing of the module"
        bad=1
      elif [ "${rank[$target]}" -gt "${rank[$dir]}" ]; then
        echo "$f includes $inc (src/$target, above src/$dir)"
        bad=1
      fi
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$f")
  done
done

for f in host/*.h host/*.cpp; do
  [ -e "$f" ] || continue
  while IFS= read -r inc; do
    case "$inc" in host_api.h|*/host_api.h) continue ;; esac
    [ -e "host/$inc" ] && continue
    target=$(folder_of "$inc")
    if [ -n "$target" ]; then
      echo "$f includes $inc (src/$target): the host layer reaches the module only through host_api.h"
      bad=1
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$f")
done

if [ "$bad" -ne 0 ]; then
  echo "layering: FAILED"
  exit 1
fi
echo "layering: every include goes down or sideways"
