#!/bin/sh
# run_failing.sh EXE REASON ARGS... - an example whose connect fails exits 1
# with the failed call, the library's text (which holds REASON) and the
# status number on standard error.
set -u
exe=$1 reason=$2
shift 2
err=$("$exe" "$@" 2>&1 >/dev/null)
rc=$?
case $rc:$err in
  1:"zr_connect failed: "*"$reason"*"(status -5)"*)
    echo "ok: $(basename "$exe") reports the failed connect: $err" ;;
  *) echo "FAILED: exit status $rc, standard error: $err"; exit 1 ;;
esac
