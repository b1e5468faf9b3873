#!/bin/sh
# interactive_test.sh ZRSQL HISTORY PART [PG_USER PG_PASSWORD] - zrsql at a
# real terminal: tmux runs it in a session of its own (on a socket in the
# work directory), send-keys types, capture-pane reads the screen.
#
# PART sqlite: the prompts of a continued statement and of an open quote; a
# failed statement prints its error and the session goes on; Ctrl-C at the
# prompt throws away the line and the statement it went on; help, \?, \q,
# quit and exit; both listings as aligned tables; with HISTORY 1 (built with
# libedit) the history across sessions, in a file of mode 0600 without the
# lines that may hold a password.
# PART pg: Ctrl-C during a long fetch and while the server runs a
# statement, a second Ctrl-C, and -W.
#
# The screens of Ctrl-C are kept in ZR_TEST_WORK_DIR/zrsql-screens.
set -u
zrsql=$1 history=$2 part=$3
pg_user=${4:-} pg_password=${5:-}
base=${ZR_TEST_WORK_DIR:-$PWD}
work=$base/interactive.$part.$$
screens=$base/zrsql-screens
mkdir -p "$work" "$screens"
sock=$work/tmux.sock
tm() { tmux -S "$sock" -f /dev/null "$@"; }
cleanup() { tm kill-server 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
fail() {
  echo "FAILED: $*"
  screen
  exit 1
}

# start ARGS...: zrsql with the test's ODBC configuration in a new session;
# the shell around it prints zrsql's exit status and waits.
q() { printf "'%s'" "$(printf '%s' "$1" | sed "s/'/'\\\\''/g")"; }
start() {
  tm kill-server 2>/dev/null
  cmd="env ODBCSYSINI=$(q "$ODBCSYSINI") ODBCINSTINI=$(q "$ODBCINSTINI")"
  cmd="$cmd ODBCINI=$(q "$ODBCINI") HOME=$(q "$work") LC_ALL=C.UTF-8"
  cmd="$cmd ZRSQL_HISTORY=$(q "$work/history") $(q "$zrsql")"
  for arg in "$@"; do cmd="$cmd $(q "$arg")"; done
  # The shell lives on after zrsql, also after a Ctrl-C that ends it.
  tm new-session -d -x 160 -y 40 \
    "trap : INT; $cmd; echo \"[exit status \$?]\"; sleep 600" ||
    fail "tmux"
}

screen() { tm capture-pane -p | sed -e :a -e '/^\n*$/{$d;N;ba' -e '}'; }
# within FAILURE COMMAND...: COMMAND until it succeeds, every 0.1 s for at
# most 15 s; else the test fails with FAILURE and the screen.
within() {
  failure=$1
  shift
  i=0
  while [ $i -lt 150 ]; do
    "$@" && return 0
    sleep 0.1
    i=$((i + 1))
  done
  fail "$failure"
}
ends_with() { [ "$(screen | tail -n 1)" = "$1" ]; }
shows_line() { screen | grep -q -- "$1"; }
# The PostgreSQL server runs STATEMENT, perhaps inside the driver's cursor
# (asked on a connection of its own).
server_runs() {
  [ "$("$zrsql" -n "$host" "select count(*) from pg_stat_activity
       where state = 'active' and pid <> pg_backend_pid() and
       query like '%$1%'")" = 1 ]
}
# wait_for TEXT: until the last line of the screen is TEXT.
wait_for() { within "the screen does not end with '$1':" ends_with "$1"; }
# wait_line PATTERN: until a line of the screen matches the grep PATTERN.
wait_line() { within "no line matches '$1':" shows_line "$1"; }
# wait_server_runs STATEMENT: until the server runs STATEMENT, so that a
# Ctrl-C meets zrsql waiting for it, however slowly a loaded machine got
# the typed line to the server.
wait_server_runs() {
  within "the server does not run '$1':" server_runs "$1"
}
# type_line LINE: the line and Enter (tmux reads a ';' at the end of an
# argument as its own command separator).
type_line() {
  tm send-keys -l "$(printf '%s' "$1" | sed 's/;/\\;/g')"
  tm send-keys Enter
}
# expect_screen TEXT: the whole screen is TEXT.
expect_screen() {
  got=$(screen)
  [ "$got" = "$1" ] ||
    fail "the screen differs; expected:
$1
got:"
}
keep() { screen >"$screens/$1.txt"; }

if [ "$part" = sqlite ]; then
  start @zrlite
  wait_for "zrsql=>"
  type_line "select id,"
  wait_for "zrsql->"
  type_line "  name from items where name = 'a;"
  wait_for "zrsql'>"
  type_line "' or id < 3;"
  wait_for "zrsql=>"
  type_line "select * from nosuch;"
  wait_for "zrsql=>"
  # Ctrl-C at the prompt: the line and the statement it goes on are gone.
  type_line "select 'lost"
  wait_for "zrsql'>"
  tm send-keys -l "more"
  tm send-keys C-c
  wait_for "zrsql=>"
  tm send-keys -l "select 2"
  tm send-keys C-c
  wait_for "zrsql=>"
  type_line "select 42 as answer;"
  wait_for "zrsql=>"
  expected="zrsql=> select id,
zrsql->   name from items where name = 'a;
zrsql'> ' or id < 3;
 id | name
----+-------
 1  | apple
 2  | pear
(2 rows)

zrsql=> select * from nosuch;
zrsql: zr_result failed: [SQLite]no such table: nosuch (1) (status -5)
zrsql=> select 'lost
zrsql'> more^C
zrsql=> select 2^C
zrsql=> select 42 as answer;
 answer
--------
 42
(1 row)

zrsql=>"
  expect_screen "$expected"
  keep ctrl-c-at-the-prompt
  if [ "$history" = 1 ]; then
    # Up three times: over the answer and the first line of the statement
    # thrown away, to the failed one.
    tm send-keys Up Up Up Enter
    wait_line "^zrsql=> select \* from nosuch;$"
    wait_for "zrsql=>"
    [ "$(screen | grep -c 'no such table')" = 2 ] || fail "no recalled line"
  fi

  # help and \? print the short help; nothing reaches the server.
  tm send-keys C-l
  type_line "help"
  wait_for "zrsql=>"
  type_line '\?'
  wait_for "zrsql=>"
  [ "$(screen | grep -c '^  \\q, quit, exit   end the session')" = 2 ] ||
    fail "no help"
  # A password never goes into the history; a plain line does.
  type_line "select 'PWD=Hx9-never' as pwd;"
  wait_for "zrsql=>"
  type_line "select 7/7 as one;"
  wait_for "zrsql=>"
  type_line "select 'kept' as k;"
  wait_for "zrsql=>"
  type_line "quit"
  wait_for "[exit status 0]"

  # The other words of leaving, and the listings at a terminal (aligned).
  for leave in exit '\q' 'quit;'; do
    start @zrlite
    wait_for "zrsql=>"
    type_line "$leave"
    wait_for "[exit status 0]"
  done
  start --list-dsn
  wait_for "[exit status 0]"
  screen | grep -q '^ DSN Name *| *Description$' || fail "no DSN table"
  screen | grep -q '^ zrlite *| SQLite3$' || fail "no zrlite row"
  screen | grep -q '^([0-9]* rows)$' || fail "no row count"
  start --list-drivers
  wait_for "[exit status 0]"
  screen | grep -q '^ Driver Name *| *Description *$' || fail "no driver table"
  screen | grep -q '^ SQLite3 *| Description=SQLite3 ODBC Driver *+$' ||
    fail "no driver row"
  screen | grep -q '^ *| Driver=.*libsqlite3odbc.so *+$' ||
    fail "no attribute line"

  if [ "$history" = 1 ]; then
    # The history of the last session, in a file only its owner reads.
    mode=$(stat -c %a "$work/history")
    [ "$mode" = 600 ] || fail "the history file has mode $mode"
    # libedit's file: blanks written as \040.
    grep -qF "select\\040'kept'\\040as\\040k;" "$work/history" ||
      fail "no kept line"
    ! grep -q -e "Hx9-never" -e "7/7" "$work/history" ||
      fail "a line that may hold a password is in the history"
    # A new session recalls the lines of the sessions before, newest first,
    # without the two that may hold a password.
    start @zrlite
    wait_for "zrsql=>"
    for line in "quit;" '\q' exit quit "select 'kept' as k;" '\?'; do
      tm send-keys Up
      wait_for "zrsql=> $line"
    done
    tm send-keys C-c
    wait_for "zrsql=>"
    tm send-keys C-d
    wait_for "[exit status 0]"
  fi
  echo "ok: zrsql at a terminal on SQLite (history: $history)"
  exit 0
fi

# ---- PostgreSQL ----
host="DSN=zrpg;UID=$pg_user;PWD=$pg_password;UseDeclareFetch=1;Fetch=1000"
# Ctrl-C during a long fetch: the rows stop, the session goes on.
start "$host"
wait_for "zrsql=>"
type_line "select a.i * 100000 + b.i as n from generate_series(0, 99999) a(i), generate_series(1, 100000) b(i);"
# The whole line read (a Ctrl-C throws away typed keys not yet read), then
# a second for the rows to start.
wait_line "generate_series(1, 100000) b(i);$"
sleep 1
tm send-keys C-c
wait_for "zrsql=>"
screen | grep -q "^[\^C]*zrsql: interrupted after [0-9]* rows, not shown as a table; the rest of the result is dropped$" ||
  fail "no interrupted fetch"
type_line "select 1 as after;"
wait_for "zrsql=>"
screen | grep -q "^ 1$" || fail "no statement after the interrupted fetch"
keep ctrl-c-during-a-fetch
type_line '\q'
wait_for "[exit status 0]"

# The same in delimited format: the rows shown end with the last one read.
start --format delimited "$host"
wait_for "zrsql=>"
type_line "select a.i * 100000 + b.i as n from generate_series(0, 99999) a(i), generate_series(1, 100000) b(i);"
# Rows on the screen first: a Ctrl-C before the first row would stop none.
wait_line "^[0-9][0-9]*$"
tm send-keys C-c
wait_for "zrsql=>"
rows=$(screen | sed -n 's/^^*C*zrsql: interrupted after \([0-9]*\) rows; the rest of the result is dropped$/\1/p')
[ -n "$rows" ] || fail "no interrupted delimited fetch"
# The terminal's echo of Ctrl-C (^C) may stand anywhere among the rows.
last=$(screen | grep -B1 "interrupted after" | head -n 1 | sed 's/\^C//g')
[ "$last" = "$rows" ] || fail "the last row shown is $last, not $rows"
type_line '\q'
wait_for "[exit status 0]"

# Ctrl-C while the server runs a statement: zrsql says what it waits for,
# and a second Ctrl-C ends it.
start "$host"
wait_for "zrsql=>"
type_line "select pg_sleep(30);"
wait_server_runs "select pg_sleep(30)"
tm send-keys C-c
wait_line "zrsql: waiting for the server to end the statement (Ctrl-C again ends zrsql)$"
tm send-keys C-c
wait_line "^[\^C]*\[exit status 130\]$"
keep ctrl-c-twice-while-the-server-runs

# -W: the password asked for with echo off, nowhere on the screen, in the
# process list or the history.
start -W "DSN=zrpg;UID=$pg_user"
wait_for "Password:"
pid=$(tm list-panes -F '#{pane_pid}')
tm send-keys -l "$pg_password"
tm send-keys Enter
wait_for "zrsql=>"
type_line "select current_user as who;"
wait_for "zrsql=>"
screen | grep -q "^ $pg_user$" || fail "-W did not connect"
zpid=$(pgrep -P "$pid" | head -n 1)
[ -n "$zpid" ] && ! tr '\0' ' ' <"/proc/$zpid/cmdline" | grep -q "$pg_password" ||
  fail "the password in the process list"
! screen | grep -q "$pg_password" || fail "the password on the screen"
type_line '\q'
wait_for "[exit status 0]"
! grep -q "$pg_password" "$work/history" 2>/dev/null ||
  fail "the password in the history"
# Without a password at a terminal the server's refusal points to -W.
start "DSN=zrpg;UID=$pg_user"
wait_for "[exit status 3]"
screen | grep -q "^zrsql: -W (--password) asks for the password$" ||
  fail "no hint of -W"
echo "ok: zrsql at a terminal on PostgreSQL"
