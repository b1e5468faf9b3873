#!/bin/sh
# run_zrsql.sh RUN-WINE ZRSQL-EXE - zrsql.exe under Wine on the SQLite DSN
# zrlite (the items table): statements from the command line and from
# standard input, the delimiter and header options, both catalogue listings,
# the CSV format, and the failures with their exit status and message.  Each
# case names its exit status and glob patterns for standard output and
# standard error.
set -u
run_wine=$1 zrsql=$2
failed=0 cases=0
nl='
'

# check NAME STATUS OUT-PATTERN ERR-PATTERN STDIN ARGS... - runs one case.
check() {
  name=$1 want_rc=$2 want_out=$3 want_err=$4 input=$5
  shift 5
  cases=$((cases + 1))
  out=$(printf '%s' "$input" | "$run_wine" "$zrsql" "$@" 2>err.$$)
  rc=$?
  err=$(cat err.$$)
  rm -f err.$$
  # shellcheck disable=SC2254 # the patterns are globs on purpose
  case $rc in $want_rc) ;; *) bad "$name" "exit status $rc" ;; esac
  case $out in $want_out) ;; *) bad "$name" "standard output: [$out]" ;; esac
  case $err in $want_err) ;; *) bad "$name" "standard error: [$err]" ;; esac
}
bad() {
  echo "FAILED: $1: $2"
  failed=1
}

check query 0 "id~name${nl}1~apple${nl}2~pear${nl}3~plum" "" "" \
  @zrlite "SELECT id, name FROM items ORDER BY id"
check two_statements 0 "n${nl}3${nl}name|note${nl}pear|" "" "" \
  -d "|" @zrlite "SELECT count(*) AS n FROM items" \
  "SELECT name, note FROM items WHERE id = 2"
check stdin_no_header 0 "apple${nl}plum" "" \
  "-- a comment;${nl}${nl}SELECT name${nl} FROM items WHERE id = 1;${nl}SELECT name FROM items WHERE id = 3${nl}" \
  -n @zrlite
# CSV records end with CR LF, written as they stand (not CR CR LF through the
# run time's text mode): run_wine.sh leaves LF of them.
check csv 0 "name,note${nl}\"a,b\"," "" "" \
  --format csv @zrlite "SELECT 'a,b' AS name, NULL AS note"
check list_dsn 0 "DSN Name~Description${nl}*zrlite~SQLite3*" "" "" --list-dsn
check list_drivers 0 "Driver Name|Description${nl}*SQLite3|*" "" "" \
  --list-drivers -d "|"
check version 0 "zrsql *, library zrl3B3intel_nt" "" "" --version
check failing_statement 1 "" \
  "zrsql: argument 1:1: zr_result failed: *no_such_table* (status -5)" "" \
  @zrlite "SELECT x FROM no_such_table"
check failing_connect 3 "" \
  "zrsql: zr_connect failed: *Data source name not found* (status -5)" "" \
  @nosuchdsn "SELECT 1"
check bad_option 2 "" "zrsql: bad option --bogus${nl}usage: zrsql *" "" \
  --bogus @zrlite
check no_hoststring 2 "" "zrsql: no HOSTSTRING${nl}usage: zrsql *" ""

[ $failed -eq 0 ] && echo "ok: zrsql.exe, $cases cases"
exit $failed
