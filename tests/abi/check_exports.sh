#!/bin/sh
# check_exports.sh NM LIBRARY HEADER - the dynamic symbols that LIBRARY
# defines are exactly the functions that HEADER declares with ZR_API (21 of
# them), and the library has a SONAME.
set -eu
nm=$1 library=$2 header=$3
# The two lists, in a directory of this run's own.
dir=$(mktemp -d "${TMPDIR:-/tmp}/abi-exports.XXXXXX")
trap 'rm -rf "$dir"' EXIT
tmp=$dir/abi-exports

# Declarations read "ZR_API <type> ZR_CALL <name>(", possibly over two lines.
tr '\n' ' ' <"$header" |
  grep -o 'ZR_API[^;(]*ZR_CALL[[:space:]]*[A-Za-z_][A-Za-z0-9_]*[[:space:]]*(' |
  sed 's/.*ZR_CALL[[:space:]]*\([A-Za-z_][A-Za-z0-9_]*\).*/\1/' |
  sort -u >"$tmp.declared"

# Defined dynamic symbols; absolute symbols (version nodes) are no exports.
"$nm" -D --defined-only "$library" |
  awk 'NF >= 3 && $2 != "A" { sub(/@.*/, "", $3); print $3 }' |
  sort -u >"$tmp.exported"

status=0
count=$(wc -l <"$tmp.declared")
if [ "$count" -ne 21 ]; then
  echo "header declares $count entry points, not 21:"
  cat "$tmp.declared"
  status=1
fi
if ! cmp -s "$tmp.declared" "$tmp.exported"; then
  echo "declared (<) and exported (>) differ:"
  diff "$tmp.declared" "$tmp.exported" | grep '^[<>]' || true
  status=1
fi
soname=$(LC_ALL=C readelf -d "$library" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
case $soname in
  libzorvel2.so.*) ;;
  *) echo "no SONAME libzorvel2.so.N (found '$soname')"; status=1 ;;
esac
[ $status -eq 0 ] && echo "exports: the $count entry points of the header, SONAME $soname"
exit $status
