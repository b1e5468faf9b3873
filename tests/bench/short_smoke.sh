#!/bin/sh
# short_smoke.sh - each short workload once on the SQLite fixture, floor,
# library and the floor with an empty shared library, so that the programs
# cannot rot; all must read the same rows.
#
#   short_smoke.sh FLOOR LIBRARY FLOOR-WITH-EMPTY-LIBRARY
set -eu
floor=$1
library=$2
empty=$3
run() {  # run PROGRAM WORKLOAD ARGUMENT: the rows read and the last row
  out=$("$1" "$2" DSN=zrlite "$3")
  printf '%s\n' "$out" | grep -E '^(rows|last) '
}
check() {  # check WORKLOAD ARGUMENT EXPECTED-ROWS
  f=$(run "$floor" "$1" "$2")
  l=$(run "$library" "$1" "$2")
  e=$(run "$empty" "$1" "$2")
  if [ "$f" != "$l" ] || [ "$f" != "$e" ] ||
     ! printf '%s\n' "$f" | grep -qx "rows $3"; then
    echo "short_smoke: $1: floor [$f], library [$l], floor with the empty" \
      "library [$e], rows $3 expected" >&2
    exit 1
  fi
}
check query "SELECT 1 AS a, 'b' AS b LIMIT 0" 0
check query "SELECT 1 AS a, 'b' AS b" 1
check statements 3 3
check cycles 2 2
echo "short_smoke: ok"
