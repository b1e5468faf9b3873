#!/bin/sh
# install_test.sh BUILD WORK CC CFLAGS ROOT - installs the build tree BUILD
# into a fresh prefix in a directory of this run's own under WORK (removed
# when every check passed), checks what lands where, and builds the
# consumer of the source tree ROOT against it through pkg-config and through
# find_package (and in Fortran with the installed module source), and runs
# each.  CFLAGS are the build's own (the sanitizers).
set -u
build=$1 work=$2 cc=$3 cflags=$4 root=$5
source=$root/tests/install/consumer
status=0
fail() { echo "FAILED: $*"; status=1; }

mkdir -p "$work"
work=$(mktemp -d "$work/run.XXXXXX") || exit 1
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || {
  cat "$work/install.log"
  echo "FAILED: cmake --install"
  exit 1
}

# The library with its SONAME links, the header, zrsql, the package files.
lib=$prefix/lib
[ "$(readlink "$lib/libzorvel2.so")" = libzorvel2.so.1 ] ||
  fail "libzorvel2.so is no link to libzorvel2.so.1"
[ -f "$lib/$(readlink "$lib/libzorvel2.so.1")" ] ||
  fail "libzorvel2.so.1 is no link to the library"
soname=$(readelf -d "$lib/libzorvel2.so.1" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
[ "$soname" = libzorvel2.so.1 ] || fail "SONAME is '$soname'"
for file in include/zorvel2.h bin/zrsql lib/pkgconfig/zorvel2.pc \
            lib/cmake/zorvel2/zorvel2Config.cmake \
            lib/cmake/zorvel2/zorvel2ConfigVersion.cmake; do
  [ -f "$prefix/$file" ] || fail "$file not installed"
done
cmp -s "$root/include/zorvel2.h" "$prefix/include/zorvel2.h" ||
  fail "the installed header differs"
if [ -f "$root/include/zorvel2.f90" ]; then
  [ -f "$prefix/include/zorvel2.f90" ] || fail "zorvel2.f90 not installed"
fi

# The manual pages, when the build made them.
for page in man1/zrsql.1 man3/zorvel2.3; do
  if [ -f "$build/doc/$(basename "$page")" ]; then
    [ -f "$prefix/share/man/$page" ] || fail "share/man/$page not installed"
  fi
done

# A link page per entry point of the header, so that `man zr_fetch` finds
# zorvel2(3).
if [ -f "$build/doc/zorvel2.3" ]; then
  calls=$(tr '\n' ' ' <"$root/include/zorvel2.h" |
    grep -o 'ZR_CALL[[:space:]]*[A-Za-z_][A-Za-z0-9_]*[[:space:]]*(' |
    sed 's/ZR_CALL[[:space:]]*\([A-Za-z0-9_]*\).*/\1/')
  [ "$(printf '%s\n' $calls | wc -l)" -eq 21 ] || fail "calls in the header: $calls"
  for call in $calls; do
    [ "$(readlink "$prefix/share/man/man3/$call.3")" = zorvel2.3 ] ||
      fail "share/man/man3/$call.3 is no link to zorvel2.3"
  done
  found=$(MANPATH=$prefix/share/man man -w zr_fetch 2>&1)
  [ "$found" = "$prefix/share/man/man3/zorvel2.3" ] ||
    fail "man -w zr_fetch: $found"
fi

# The installed zrsql finds the installed library by itself.
out=$(env -u LD_LIBRARY_PATH "$prefix/bin/zrsql" --version 2>&1)
[ "$out" = "zrsql 1.2.1.1, library zrl3B3intel_nt" ] || fail "zrsql: $out"
ldd "$prefix/bin/zrsql" | grep -q "libzorvel2.so.1 => $prefix/" ||
  fail "zrsql does not load the installed library: $(ldd "$prefix/bin/zrsql")"

expected="version zrl3B3intel_nt
token 1: OK"

# pkg-config.
export PKG_CONFIG_PATH=$lib/pkgconfig
version=$(pkg-config --modversion zorvel2) || fail "pkg-config knows no zorvel2"
[ "$version" = 1.2.1.1 ] || fail "pkg-config version '$version'"
# shellcheck disable=SC2046,SC2086
if $cc $cflags -Wall -Wextra -Werror $(pkg-config --cflags zorvel2) \
     -o "$work/consumer_pc" "$source/consumer.c" $(pkg-config --libs zorvel2) \
     -Wl,-rpath,"$(pkg-config --variable=libdir zorvel2)"; then
  out=$("$work/consumer_pc" 2>&1)
  [ "$out" = "$expected" ] && echo "ok: pkg-config consumer" ||
    fail "pkg-config consumer: $out"
else
  fail "pkg-config consumer does not build"
fi

# Fortran, with the installed module source, through pkg-config.
if [ -f "$prefix/include/zorvel2.f90" ] && command -v gfortran >/dev/null; then
  module=$(pkg-config --variable=fortran_module_source zorvel2)
  mkdir -p "$work/fortran"
  # shellcheck disable=SC2046,SC2086
  if (cd "$work/fortran" &&
      gfortran $cflags -Wall -Wextra -Werror -o consumer_f90 "$module" \
        "$source/consumer.f90" $(pkg-config --libs zorvel2) \
        -Wl,-rpath,"$(pkg-config --variable=libdir zorvel2)"); then
    out=$("$work/fortran/consumer_f90" 2>&1)
    [ "$out" = "$expected" ] && echo "ok: Fortran consumer" ||
      fail "Fortran consumer: $out"
  else
    fail "Fortran consumer does not build"
  fi
fi

# find_package.
if cmake -S "$source" -B "$work/consumer" -DCMAKE_PREFIX_PATH="$prefix" \
     -DCMAKE_C_COMPILER="$cc" -DCMAKE_C_FLAGS="$cflags" \
     >"$work/consumer.log" 2>&1 &&
   cmake --build "$work/consumer" >>"$work/consumer.log" 2>&1; then
  out=$("$work/consumer/consumer" 2>&1)
  [ "$out" = "$expected" ] && echo "ok: find_package consumer" ||
    fail "find_package consumer: $out"
  grep -q "$lib/libzorvel2.so" "$work/consumer/CMakeFiles/consumer.dir/link.txt" ||
    fail "find_package consumer is not linked to the installed library"
else
  cat "$work/consumer.log"
  fail "find_package consumer does not build"
fi
[ $status -ne 0 ] || rm -rf "$work"
exit $status
