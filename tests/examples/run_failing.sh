#!/bin/sh
# run_failing.sh EXE ARGS... - an example whose connect fails exits 1 with the
# failed call, the library's text and the status number on standard error.
set -u
exe=$1
shift
err=$("$exe" "$@" 2>&1 >/dev/null)
rc=$?
case $rc:$err in
  1:"zr_connect failed: "*"Data source name not found"*"(status -5)"*)
    echo "ok: $(basename "$exe") reports the failed connect" ;;
  *) echo "FAILED: exit status $rc, standard error: $err"; exit 1 ;;
esac
