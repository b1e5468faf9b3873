#!/bin/sh
# run_example.sh EXE EXPECTED [ARGS...] - runs an example and compares its
# standard output with the file EXPECTED; standard error must stay empty.
set -u
exe=$1 expected=$2
shift 2
out=$("$exe" "$@" 2>stderr.$$)
rc=$?
err=$(cat stderr.$$)
rm -f stderr.$$
status=0
[ $rc -eq 0 ] || { echo "FAILED: exit status $rc"; status=1; }
if [ "$out" != "$(cat "$expected")" ]; then
  echo "FAILED: standard output differs"
  printf 'expected:\n%s\ngot:\n%s\n' "$(cat "$expected")" "$out"
  status=1
fi
[ -z "$err" ] || { echo "FAILED: standard error: $err"; status=1; }
[ $status -eq 0 ] && echo "ok: $(basename "$exe")"
exit $status
