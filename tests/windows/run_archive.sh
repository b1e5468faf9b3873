#!/bin/sh
# run_archive.sh ZIP WORK-DIR CC FC RUN-WINE PE-CHECK... - the release archive
# as a user meets it: unpacked into WORK-DIR, its listing checked, its
# zorvel2.dll read back as the built one is (PE-CHECK: the command that runs
# pe_check.py, then objdump), a C caller linked
# against its MSVC-style zorvel2.lib and another against its MinGW
# libzorvel2.dll.a (CC), the Fortran example compiled with the module it
# ships (FC), and all of them, and its zrsql.exe, run under Wine from the
# unpacked folder, beside the zorvel2.dll it holds; then the steps of its
# README-windows.txt for Wine, as printed (readme_steps.py).
set -u
zip=$1 work=$2 cc=$3 fc=$4 run_wine=$5
shift 5
here=$(cd "$(dirname "$0")" && pwd -P)
root=$(cd "$here/../.." && pwd -P)
name=$(basename "$zip" .zip)
pkg=$work/$name
failed=0
bad() {
  echo "FAILED: $*"
  failed=1
}

rm -rf "$work"
mkdir -p "$work"
unzip -q "$zip" -d "$work" || { echo "FAILED: unzip $zip"; exit 1; }

# One folder named after the archive, holding exactly these files.
want="$name/ $name/LICENSE $name/README-windows.txt $name/libzorvel2.dll.a"
want="$want $name/query.c $name/query.f90"
want="$want $name/zorvel2.dll $name/zorvel2.f90 $name/zorvel2.h"
want="$want $name/zorvel2.lib $name/zrsql.exe"
got=$(unzip -Z1 "$zip" | LC_ALL=C sort | tr '\n' ' ')
[ "$got" = "$want " ] || bad "archive listing: $got, expected: $want"

# The shipped DLL and zrsql.exe (stripped) keep exports, imports and the
# version resource.  "$@" is the interpreter, pe_check.py and objdump.
pe_python=$1 pe_check=$2 objdump=$3
"$pe_python" "$pe_check" exports "$objdump" "$pkg/zorvel2.dll" "$pkg/zorvel2.h" &&
  "$pe_python" "$pe_check" imports "$objdump" "$pkg/zorvel2.dll" odbc32.dll &&
  "$pe_python" "$pe_check" version "$pkg/zorvel2.dll" &&
  "$pe_python" "$pe_check" imports "$objdump" "$pkg/zrsql.exe" zorvel2.dll ||
  bad "the archive's zorvel2.dll or zrsql.exe"

# The caller of the import-library test, linked against zorvel2.lib by
# name, and with -lzorvel2 as README-windows.txt says for MinGW (ld takes
# libzorvel2.dll.a for it); the header comes from the archive only.
link() {
  "$cc" -Wall -Wextra -Werror -I"$pkg" "$here/wine_linked.c" "$@"
}
link "$pkg/zorvel2.lib" -o "$pkg/linked_msvc_lib.exe" ||
  bad "linking against zorvel2.lib"
trace=$(link -L"$pkg" -lzorvel2 -Wl,--trace -o "$pkg/linked_mingw.exe") ||
  bad "linking with -lzorvel2"
case $trace in
  *"/libzorvel2.dll.a"*) ;;
  *) bad "-lzorvel2 did not take libzorvel2.dll.a: $trace" ;;
esac
for exe in linked_msvc_lib.exe linked_mingw.exe; do
  out=$(cd "$pkg" && "$run_wine" "./$exe")
  case $out in
    *"the query ran through the import library") ;;
    *) bad "$exe: $out" ;;
  esac
done

mkdir -p "$work/modules"
if "$fc" -J "$work/modules" "$pkg/zorvel2.f90" "$pkg/query.f90" \
  -L"$pkg" -lzorvel2 -static -o "$pkg/query_f90.exe"; then
  out=$(cd "$pkg" && "$run_wine" ./query_f90.exe @zrlite "select * from items")
  [ "$out" = "$(cat "$root/tests/examples/expected_items.txt")" ] ||
    bad "query_f90.exe: [$out]"
else
  bad "compiling query.f90 with the archive's zorvel2.f90"
fi

out=$(cd "$pkg" && "$run_wine" ./zrsql.exe @zrlite "SELECT name FROM items WHERE id = 2")
[ "$out" = "name
pear" ] || bad "zrsql.exe: [$out]"

# README-windows.txt: CR LF, and its Wine steps run as printed.
"$pe_python" "$here/readme_steps.py" "$pkg/README-windows.txt" "$pkg" \
  "$work/home" || bad "README-windows.txt"

[ $failed -eq 0 ] && echo "ok: $name unpacked, linked and run"
exit $failed
