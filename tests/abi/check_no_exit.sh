#!/bin/sh
# check_no_exit.sh NM LIBRARY - LIBRARY imports no function that ends the
# process: the calling program decides when it ends, never the library.
set -eu
nm=$1 library=$2
found=$("$nm" -D --undefined-only "$library" |
  awk '{ name = $NF; sub(/@.*/, "", name); print name }' |
  grep -x -E 'exit|_exit|_Exit|quick_exit|abort|__assert_fail|_ZSt9terminatev' ||
  true)
if [ -n "$found" ]; then
  echo "the library imports: $found"
  exit 1
fi
echo "no exit, abort, assert or terminate imported"
