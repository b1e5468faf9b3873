#!/bin/sh
# check_baseline.sh ABIDIFF BASELINE LIBRARY - compares LIBRARY with the
# recorded ABI BASELINE (abidw's XML).  A removed or changed function or
# variable fails, and so does a failure of abidiff itself; added ones are
# reported and pass.  scripts/abi-baseline writes a new baseline.
set -u
abidiff=$1 baseline=$2 library=$3

report=$("$abidiff" "$baseline" "$library" 2>&1)
rc=$?
[ -n "$report" ] && printf '%s\n' "$report"
# abidiff's exit status is a bit set: 1 an error, 2 a usage error, 4 an ABI
# change, 8 an incompatible one (a removed symbol).  A changed signature is
# only "a change" to abidiff, but breaks every caller built before it.
if [ $((rc & 3)) -ne 0 ]; then
  echo "FAILED: abidiff could not compare (exit status $rc)"
  exit 1
fi
broken=$(printf '%s\n' "$report" |
  grep -E '^(Functions|Variables) changes summary:' |
  grep -vE ': 0 Removed(\s\([^)]*\))?, 0 Changed' || true)
if [ $((rc & 8)) -ne 0 ] || [ -n "$broken" ]; then
  echo "FAILED: the ABI of $(basename "$library") is incompatible with $baseline"
  echo "(a deliberate break bumps the SONAME; then run scripts/abi-baseline)"
  exit 1
fi
if [ $((rc & 4)) -ne 0 ]; then
  echo "ok: compatible with the baseline, with additions (see above; record them with scripts/abi-baseline)"
else
  echo "ok: the ABI is the baseline's"
fi
exit 0
