#!/bin/sh
# subproject_test.sh WAY WORK CC CFLAGS ROOT - builds the consumer of the
# source tree ROOT with the library taken in as a subproject, WAY
# add_subdirectory (the tree itself) or FetchContent (an archive of its
# files, as a release would be), in a directory of this run's own under WORK
# (removed when the check passed), and runs it.  CFLAGS are the build's own
# (the sanitizers).
set -u
way=$1 work=$2 cc=$3 cflags=$4 root=$5
mkdir -p "$work"
work=$(mktemp -d "$work/$way.XXXXXX") || exit 1
case $way in
  add_subdirectory) source="-DZORVEL_SOURCE_DIR=$root" ;;
  FetchContent)
    # The files of the tree as they stand, committed or not, without build
    # trees.
    (cd "$root" && git ls-files -z -co --exclude-standard |
      tar --null --ignore-failed-read -T - -czf "$work/zorvel2.tar.gz") || {
      echo "FAILED: no archive of $root"
      exit 1
    }
    source="-DZORVEL_SOURCE_URL=file://$work/zorvel2.tar.gz" ;;
  *) echo "subproject_test.sh: WAY is add_subdirectory or FetchContent" >&2
     exit 2 ;;
esac
if cmake -S "$root/tests/install/consumer" -B "$work/build" \
     -DZORVEL_CONSUME="$way" "$source" -DCMAKE_C_COMPILER="$cc" \
     -DCMAKE_C_FLAGS="$cflags" -DCMAKE_CXX_FLAGS="$cflags" \
     >"$work/build.log" 2>&1 &&
   cmake --build "$work/build" --parallel 4 >>"$work/build.log" 2>&1; then
  :
else
  cat "$work/build.log"
  echo "FAILED: the $way consumer does not build"
  exit 1
fi
# Taken in as a subproject, the library builds nothing but itself.
for part in zrsql query_c zr_bench; do
  if [ -n "$(find "$work/build" -name "$part" -type f)" ]; then
    echo "FAILED: the $way build made $part"
    exit 1
  fi
done
out=$("$work/build/consumer" 2>&1)
expected="version zrl3B3intel_nt
token 1: OK"
if [ "$out" != "$expected" ]; then
  echo "FAILED: the $way consumer: $out"
  exit 1
fi
echo "ok: $way consumer"
rm -rf "$work"
