#!/bin/sh
# check_pages.sh ZRSQL HEADER ZRSQL_PAGE LIBRARY_PAGE - the pages render with
# `man -l`; every option that `ZRSQL --help` lists (short and long form)
# appears in ZRSQL_PAGE, and so does every environment variable of its help
# and of HEADER, with the words of HEADER for ODBC_TIMEOUT_VALUE (also in
# the help); every entry point that HEADER declares with ZR_API appears in
# LIBRARY_PAGE.
set -u
zrsql=$1 header=$2 zrsql_page=$3 library_page=$4
status=0

# The page as a reader sees it: no hyphenation, no justification, wide lines.
render() {
  MANWIDTH=200 MANPAGER=cat PAGER=cat man --nh --nj -l "$1" 2>&1 | col -b
}
# has TEXT WORD: WORD stands in TEXT, not as a part of a longer name.
has() {
  printf '%s\n' "$1" | grep -qE -- "(^|[^A-Za-z0-9_-])$2([^A-Za-z0-9_-]|\$)"
}

zrsql_text=$(render "$zrsql_page")
library_text=$(render "$library_page")
for text in "$zrsql_text" "$library_text"; do
  printf '%s\n' "$text" | grep -q '^NAME' || {
    echo "FAILED: a page does not render: $(printf '%s' "$text" | head -n 3)"
    status=1
  }
done

help=$("$zrsql" --help) || { echo "FAILED: zrsql --help"; exit 1; }
# Option lines start with a dash after their indentation.
options=$(printf '%s\n' "$help" | grep -E '^[[:space:]]+-' |
          grep -oE '(^|[[:space:],])--?[A-Za-z0-9][A-Za-z0-9-]*' |
          sed 's/^[[:space:],]*//' | sort -u)
[ -n "$options" ] || { echo "FAILED: no options in zrsql --help"; status=1; }
count=0
for option in $options; do
  count=$((count + 1))
  has "$zrsql_text" "$option" || { echo "FAILED: zrsql(1) lacks $option"; status=1; }
done

# The environment variables: the help's (its Environment: lines) and the
# header's, each in zrsql(1).
flat() { tr '\n' ' ' | sed 's/[[:space:]*]\{1,\}/ /g'; }
variables=$( (printf '%s\n' "$help" |
  sed -n '/^Environment:/,/^$/s/^  \([A-Z][A-Z_]*\) .*/\1/p'
  sed -n 's/^ \*   \(ODBC_[A-Z_]*\) .*/\1/p' "$header") | sort -u)
nvariables=0
for variable in $variables; do
  nvariables=$((nvariables + 1))
  has "$zrsql_text" "$variable" || { echo "FAILED: zrsql(1) lacks $variable"; status=1; }
done
# What ODBC_TIMEOUT_VALUE bounds, in the header's words, up to its ';'.
timeout=$(flat <"$header" | sed -n 's/.* ODBC_TIMEOUT_VALUE \([^;]*\);.*/\1/p')
[ -n "$timeout" ] || { echo "FAILED: no ODBC_TIMEOUT_VALUE in the header"; status=1; }
for where in "zrsql --help" "zrsql(1)"; do
  case $where in
  zrsql\(1\)) text=$zrsql_text ;;
  *) text=$help ;;
  esac
  printf '%s' "$text" | flat | grep -qiF "ODBC_TIMEOUT_VALUE $timeout" ||
    { echo "FAILED: $where does not say of ODBC_TIMEOUT_VALUE: $timeout"; status=1; }
done

calls=$(tr '\n' ' ' <"$header" |
  grep -o 'ZR_API[^;(]*ZR_CALL[[:space:]]*[A-Za-z_][A-Za-z0-9_]*[[:space:]]*(' |
  sed 's/.*ZR_CALL[[:space:]]*\([A-Za-z_][A-Za-z0-9_]*\).*/\1/' | sort -u)
ncalls=0
for call in $calls; do
  ncalls=$((ncalls + 1))
  has "$library_text" "$call" || { echo "FAILED: zorvel2(3) lacks $call"; status=1; }
done
[ "$ncalls" -eq 21 ] || { echo "FAILED: $ncalls entry points in the header"; status=1; }

[ $status -eq 0 ] && echo "ok: $count options and $nvariables variables in zrsql(1), $ncalls calls in zorvel2(3)"
exit $status
