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
# beside NAME) to NAME. A link (symbolic, or a file of several names) or a
# FIFO at NAME is replaced as a name (a link, not what it leads to); a file
# of one name, a socket or a device there refuses. A rename cannot put a folder over a
# folder that holds something, and a folder at NAME may hold what the tool
# never wrote (a planner's notes.txt beside a case's tables): so an earlier
# folder is replaced only when it is the tool's, marked with the file MARK
# (written into NEW here) and holding nothing but what the tool writes
# there, as entry_is_own judges each entry by OWN. Nothing is followed
# through a link while checking.
# What stands at NAME is never removed in place, where a stop would leave
# it half removed: it is renamed, in one step, into NEW's stage as
# .replaced.BASENAME, looked at again there (what came into the folder
# meanwhile sends it back, whole, and refuses), NEW is renamed to NAME, and
# only then is the earlier one removed (remove_replaced). Between the two
# renames NAME is missing: a caller that a stop may end there runs
# finish_replaced on its stage before it removes the stage.
# When NAME is refused, or a rename fails, prints why on standard output,
# as words that follow NAME in a sentence, leaves NAME as it was and
# returns 1; NEW stays in the stage.
put_folder_in_place() {
  local new=$1 name=$2 mark=$3 own=$4 err
  local old=${new%/*}/.replaced.${name##*/}
  printf '%s\n' "This folder was made by a tool of tools/: its next run replaces it only while" \
    "it holds this file and nothing but what the tool writes here." >"$new/$mark"
  local kind
  kind=$(find -P "$name" -maxdepth 0 -printf '%y %n' 2>/dev/null) || kind=
  case $kind in
    '' | 'l '* | 'p '* | 'f '[2-9]* | 'f '[1-9][0-9]*) ;;
    'd '*) err=$(folder_not_own "$name" "$mark" "$own") || { printf '%s\n' "$err"; return 1; } ;;
    *)
      # A planner's file (of one name), a socket or a device: the tool
      # only ever makes a folder here.
      case $kind in f*) kind="a file" ;; s*) kind="a socket" ;; *) kind="a device" ;; esac
      echo "is $kind, which this tool does not make there"
      return 1
      ;;
  esac
  if [ -e "$name" ] || [ -L "$name" ]; then
    err=$(mv -T -- "$name" "$old" 2>&1) || { echo "could not be moved away: $err"; return 1; }
    if [ -d "$old" ] && [ ! -L "$old" ] && ! err=$(folder_not_own "$old" "$mark" "$own"); then
      put_replaced_back "$old" "$name"
      printf '%s\n' "$err"
      return 1
    fi
  fi
  if ! err=$(mv -T -- "$new" "$name" 2>&1); then
    if [ -e "$old" ] || [ -L "$old" ]; then put_replaced_back "$old" "$name" || true; fi
    echo "could not be replaced: $err"
    return 1
  fi
  # What came into it after the second look stops the removal and stays in
  # the stage, for finish_replaced to find.
  remove_replaced "$old" "$mark" "$own" || true
}

# put_replaced_back OLD NAME: renames OLD back to NAME, only while nothing
# stands there; fails when OLD is still in the stage.
put_replaced_back() {
  mv -nT -- "$1" "$2" 2>/dev/null
  [ ! -e "$1" ] && [ ! -L "$1" ]
}

# remove_replaced OLD MARK OWN: removes OLD, what put_folder_in_place moved
# away: a folder as remove_own does, anything else as a name. Nothing there
# succeeds.
remove_replaced() {
  if [ -d "$1" ] && [ ! -L "$1" ]; then
    remove_own "$1" "$2" "$3"
  elif [ -e "$1" ] || [ -L "$1" ]; then
    rm -f -- "$1"
  fi
}

# finish_replaced STAGE DIR MARK OWN: ends what a stop cut short in
# put_folder_in_place for each earlier one it moved into STAGE: put back at
# its name in DIR when nothing stands there (the stop came between the two
# renames), removed when the tool's folder, marked, stands there (the stop
# came after them). Anything else leaves it in STAGE, which then cannot be
# removed as empty: nobody's data is removed on a guess.
finish_replaced() {
  local stage=$1 dir=$2 mark=$3 own=$4 old name
  for old in "$stage"/.replaced.*; do
    [ -e "$old" ] || [ -L "$old" ] || continue
    name=$dir/${old##*/.replaced.}
    if [ ! -e "$name" ] && [ ! -L "$name" ]; then
      put_replaced_back "$old" "$name" || true
    elif [ -d "$name" ] && [ ! -L "$name" ] && [ -f "$name/$mark" ] && [ ! -L "$name/$mark" ]; then
      remove_replaced "$old" "$mark" "$own" || true
    fi
  done
}

# entry_is_own OWN REL KIND LINKS: whether the entry REL of a folder (find's
# kind KIND, %y, and its LINKS names, %n) is what the tool makes at that
# name. OWN NAME succeeds when the tool makes a folder there, NAME being
# "x/" (or "x/y/"), or a plain file, NAME being "x" or "x/y". A folder or a
# plain file of one name is the tool's only as the kind it makes there: a
# planner's file named as the tool's folder is theirs. A symbolic link, a
# file with another name (a hard link) or a FIFO at a name the tool writes
# is removed as a name, which leaves what it leads to, and any other name
# of it, as they were. Anything else (a socket, a device) is not the tool's.
entry_is_own() {
  local own=$1 rel=$2 kind=$3 links=$4
  case $kind in
    d) "$own" "$rel/" ;;
    f) "$own" "$rel" || { [ "$links" != 1 ] && "$own" "$rel/"; } ;;
    l | p) "$own" "$rel" || "$own" "$rel/" ;;
    *) return 1 ;;
  esac
}

# folder_not_own DIR MARK OWN: prints why DIR is not the tool's (at most
# five of the entries it holds that entry_is_own refuses, a folder in it
# that could not be read, or that it lacks MARK) and returns 1; returns 0
# when it is the tool's. find -P never follows a link and reads each
# entry's kind (%y) from the entry itself.
folder_not_own() {
  local dir=$1 mark=$2 own=$3 kind links rel marked=0 others=()
  while IFS= read -r -d '' rel; do
    kind=${rel%% *}
    rel=${rel#* }
    if [ "$kind" = '!' ]; then
      # find's exit status: a folder it could not read may hold anything.
      [ "$rel" = 0 ] || others+=("what could not be read")
      continue
    fi
    links=${rel%% *}
    rel=${rel#* }
    if [ "$rel" = "$mark" ] && [ "$kind" = f ]; then
      marked=1
    elif [[ $rel == */* ]]; then
      # What a folder that is not the tool's holds is named by the folder.
      "$own" "${rel%%/*}/" || continue
      entry_is_own "$own" "$rel" "$kind" "$links" || others+=("$rel")
    elif [ "$kind" = d ]; then
      entry_is_own "$own" "$rel" "$kind" "$links" || others+=("$rel/")
    else
      entry_is_own "$own" "$rel" "$kind" "$links" || others+=("$rel")
    fi
    if [ ${#others[@]} -gt 5 ]; then break; fi
  done < <(find -P "$dir" -mindepth 1 -maxdepth 2 -printf '%y %n %P\0' 2>/dev/null; printf '! %s\0' $?)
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
# entries entry_is_own allows only, each by its name (a folder by rmdir),
# then MARK and DIR; fails when DIR is not gone: what came into it
# meanwhile stops the removal and stays, with the folder and its MARK.
remove_own() {
  local dir=$1 mark=$2 own=$3 kind links rel
  while IFS= read -r -d '' rel; do
    kind=${rel%% *}
    rel=${rel#* }
    links=${rel%% *}
    rel=${rel#* }
    [ "$rel" != "$mark" ] || continue
    if [[ $rel == */* ]]; then
      # Its folder is looked at again: a link put in its place since the
      # check is not followed.
      "$own" "${rel%%/*}/" && entry_is_own "$own" "$rel" "$kind" "$links" &&
        [ -d "$dir/${rel%%/*}" ] && [ ! -L "$dir/${rel%%/*}" ] && rm -f -- "$dir/$rel" 2>/dev/null
    elif [ "$kind" = d ]; then
      entry_is_own "$own" "$rel" "$kind" "$links" && rmdir -- "$dir/$rel" 2>/dev/null
    else
      entry_is_own "$own" "$rel" "$kind" "$links" && rm -f -- "$dir/$rel" 2>/dev/null
    fi
  done < <(find -P "$dir" -mindepth 1 -maxdepth 2 -depth -printf '%y %n %P\0')
  rm -f -- "$dir/$mark" 2>/dev/null
  rmdir -- "$dir" 2>/dev/null
}
