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

# put_in_place NEW NAME: renames NEW (a file or a folder in a stage beside
# NAME) to NAME, replacing whatever stands at NAME as a name: a symbolic
# link, a hard link, a FIFO or an earlier file is replaced by the rename,
# never opened or followed. A rename cannot put a folder where anything
# stands, nor over a folder that holds something, so for a folder NEW what
# stands at NAME (an earlier run's folder and all in it; a link is removed,
# not what it leads to) is removed first.
put_in_place() {
  if [ -d "$1" ] && { [ -e "$2" ] || [ -L "$2" ]; }; then
    rm -rf -- "$2"
  fi
  mv -fT -- "$1" "$2"
}
