# shellcheck shell=bash
# Sourced by the scripts of tools/ that write under names in a folder the
# user keeps (a kept ZDL_OUT, the checkout's examples/): how what goes
# there is made.
#
# Such a name may hold what the tool did not make: a symbolic link to a
# file elsewhere, a hard link whose other name is a planner's file, a FIFO
# whose open waits for ever (and a shell opens a redirection's file before
# `timeout` starts, out of reach of its time limit). A tool that opened the
# name would write through it, or hang. So a tool never opens such a name:
# it makes what goes there whole in a stage, a new folder beside the name
# (stage_beside), and renames it over the name once it is done
# (put_in_place), which replaces whatever stood there as a name and leaves
# what it led to as it was. Nobody else can have put anything in a folder
# that mktemp has just made (mode 0700), so the files in it are new.

# stage_beside DIR TOOL: makes a new folder DIR/.TOOL.XXXXXX and prints its
# path. In DIR's file system, a rename out of it is one step: the name is
# never missing, half written or a copy.
stage_beside() {
  mktemp -d -- "$1/.$2.XXXXXX"
}

# put_in_place NEW NAME: renames the file NEW (in a stage beside NAME) to
# NAME, replacing whatever stands at NAME as a name: a symbolic link, a hard
# link, a FIFO or an earlier file is replaced by the rename, never opened or
# followed. A folder at NAME is never removed: the rename fails there. A
# folder NEW goes in place by put_folder_in_place.
put_in_place() {
  mv -fT -- "$1" "$2"
}

# put_folder_in_place NEW NAME MARK OWN: renames the folder NEW (in a stage
# beside NAME) to NAME. A link, a FIFO or a file at NAME is removed as a
# name (a link, not what it leads to) and replaced. A rename cannot put a
# folder over a folder that holds something, and a folder at NAME may hold
# what the tool never wrote (a planner's notes.txt beside a case's tables):
# so an earlier folder is replaced only when it is the tool's, marked with
# the file MARK (written into NEW here) and holding nothing but names the
# tool writes there, as the function OWN judges each: OWN ENTRY succeeds
# when ENTRY is such a name, "x" for what is no folder (a file, a link, a
# FIFO), "x/" for a folder and "x/y" for what is in a folder x/ (a folder
# there is never the tool's). Nothing is followed through a link while
# checking. The earlier folder is then removed name by name, the names OWN
# allows only, each folder by rmdir and MARK last: what came into it
# meanwhile stops the removal and stays, with the folder and its MARK.
# Otherwise (and when the rename fails) prints why on standard output, as
# words that follow NAME in a sentence, leaves NAME as it was and returns
# 1; NEW stays in the stage.
put_folder_in_place() {
  local new=$1 name=$2 mark=$3 own=$4 err
  printf '%s\n' "This folder was made by a tool of tools/: its next run replaces it only while" \
    "it holds this file and nothing but what the tool writes here." >"$new/$mark"
  if [ -d "$name" ] && [ ! -L "$name" ]; then
    err=$(folder_not_own "$name" "$mark" "$own") || { printf '%s\n' "$err"; return 1; }
    remove_own "$name" "$mark" "$own" ||
      { echo "changed while it was being removed: it keeps what came into it"; return 1; }
  elif [ -e "$name" ] || [ -L "$name" ]; then
    rm -f -- "$name"
  fi
  err=$(mv -fT -- "$new" "$name" 2>&1) || { echo "could not be replaced: $err"; return 1; }
}

# folder_not_own DIR MARK OWN: prints why DIR is not the tool's (at most
# five of the names it holds that OWN refuses, a folder in it that could
# not be read, or that it lacks MARK) and returns 1; returns 0 when it is the tool's. find -P never follows a link
# and reads each entry's kind (%y) from the entry itself.
folder_not_own() {
  local dir=$1 mark=$2 own=$3 kind rel marked=0 others=()
  while IFS= read -r -d '' rel; do
    kind=${rel%% *}
    rel=${rel#* }
    if [ "$kind" = '!' ]; then
      # find's exit status: a folder it could not read may hold anything.
      [ "$rel" = 0 ] || others+=("what could not be read")
    elif [ "$rel" = "$mark" ] && [ "$kind" = f ]; then
      marked=1
    elif [[ $rel == */* ]]; then
      # What a folder that is not the tool's holds is named by the folder.
      "$own" "${rel%%/*}/" || continue
      [ "$kind" != d ] && "$own" "$rel" || others+=("$rel")
    elif [ "$kind" = d ]; then
      "$own" "$rel/" || others+=("$rel/")
    else
      "$own" "$rel" || others+=("$rel")
    fi
    if [ ${#others[@]} -gt 5 ]; then break; fi
  done < <(find -P "$dir" -mindepth 1 -maxdepth 2 -printf '%y %P\0' 2>/dev/null; printf '! %s\0' $?)
  if [ ${#others[@]} -gt 5 ]; then
    others[5]=...
  fi
  if [ ${#others[@]} -gt 0 ]; then
    rel=$(printf '%s, ' "${others[@]}")
    echo "holds what this tool does not write there (${rel%, })"
    return 1
  fi
  if [ $marked -eq 0 ]; then
    echo "lacks $mark, the mark of a folder this tool made"
    return 1
  fi
}

# remove_own DIR MARK OWN: removes what folder_not_own found in DIR, the
# names OWN allows only, then MARK and DIR; fails when DIR is not gone.
remove_own() {
  local dir=$1 mark=$2 own=$3 kind rel
  while IFS= read -r -d '' rel; do
    kind=${rel%% *}
    rel=${rel#* }
    [ "$rel" != "$mark" ] || continue
    if [ "$kind" = d ]; then
      [[ $rel != */* ]] && "$own" "$rel/" && rmdir -- "$dir/$rel" 2>/dev/null
    elif [[ $rel == */* ]]; then
      # Its folder is looked at again: a link put in its place since the
      # check is not followed.
      "$own" "${rel%%/*}/" && "$own" "$rel" && [ -d "$dir/${rel%%/*}" ] && [ ! -L "$dir/${rel%%/*}" ] &&
        rm -f -- "$dir/$rel" 2>/dev/null
    else
      "$own" "$rel" && rm -f -- "$dir/$rel" 2>/dev/null
    fi
  done < <(find -P "$dir" -mindepth 1 -maxdepth 2 -depth -printf '%y %P\0')
  rm -f -- "$dir/$mark" 2>/dev/null
  rmdir -- "$dir" 2>/dev/null
}
