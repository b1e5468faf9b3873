#!/bin/sh
# run_wine.sh PROGRAM [ARGS...] - runs a Windows program under Wine ($ZR_WINE,
# else wine) with the Windows line ends of its standard output and standard
# error made Unix ones, and exits with the program's exit status.
set -u
out=$(mktemp) err=$(mktemp)
"${ZR_WINE:-wine}" "$@" >"$out" 2>"$err"
rc=$?
sed 's/\r$//' "$out"
sed 's/\r$//' "$err" >&2
rm -f "$out" "$err"
exit $rc
