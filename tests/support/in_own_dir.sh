#!/bin/sh
# in_own_dir.sh BASE COMMAND [ARGS...] - runs COMMAND in a new directory of
# its own under BASE, so that a second test run on the same tree never meets
# its files; the directory is removed when COMMAND succeeds.
set -u
base=$1
shift
mkdir -p "$base"
dir=$(mktemp -d "$base/run.XXXXXX") || exit 1
(cd "$dir" && "$@")
rc=$?
[ $rc -ne 0 ] || rm -rf "$dir"
exit $rc
