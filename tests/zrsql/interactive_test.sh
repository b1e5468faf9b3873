#!/bin/sh
# interactive_test.sh ZRSQL HISTORY - zrsql's interactive mode in a real
# terminal: tmux runs it in a session of its own (on a socket in the work
# directory), send-keys types, capture-pane reads the screen.  A statement
# over three lines shows the prompts of a continued statement and of an open
# quote; a failed statement prints its error and the session goes on; with
# HISTORY 1 (built with libedit) the up arrow brings back a line.
set -u
zrsql=$1 history=$2
work=${ZR_TEST_WORK_DIR:-$PWD}/interactive.$$
mkdir -p "$work"
sock=$work/tmux.sock
tm() { tmux -S "$sock" -f /dev/null "$@"; }
cleanup() { tm kill-server 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT

# The command of the session, with the test's ODBC configuration.
q() { printf "'%s'" "$(printf '%s' "$1" | sed "s/'/'\\\\''/g")"; }
cmd="exec env ODBCSYSINI=$(q "$ODBCSYSINI") ODBCINSTINI=$(q "$ODBCINSTINI")"
cmd="$cmd ODBCINI=$(q "$ODBCINI") HOME=$(q "$HOME") $(q "$zrsql") @zrlite"
tm new-session -d -x 80 -y 30 "$cmd" || { echo "FAILED: tmux"; exit 1; }

screen() { tm capture-pane -p | sed -e :a -e '/^\n*$/{$d;N;ba' -e '}'; }
# wait_for TEXT: until the last line of the screen is TEXT.
wait_for() {
  i=0
  while [ $i -lt 100 ]; do
    [ "$(screen | tail -n 1)" = "$1" ] && return 0
    sleep 0.1
    i=$((i + 1))
  done
  echo "FAILED: the screen does not end with '$1':"
  screen
  exit 1
}
# type LINE: the line and Enter (tmux reads a ';' at the end of an argument
# as its own command separator).
type_line() {
  tm send-keys -l "$(printf '%s' "$1" | sed 's/;/\\;/g')"
  tm send-keys Enter
}

wait_for "zrsql=>"
type_line "select id,"
wait_for "zrsql->"
type_line "  name from items where name = 'a;"
wait_for "zrsql'>"
type_line "' or id < 3;"
wait_for "zrsql=>"
type_line "select * from nosuch;"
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
zrsql=> select 42 as answer;
 answer
--------
 42
(1 row)

zrsql=>"
if [ "$history" = 1 ]; then
  tm send-keys Up Up Enter
  sleep 0.2
  wait_for "zrsql=>"
  expected="$expected select * from nosuch;
zrsql: zr_result failed: [SQLite]no such table: nosuch (1) (status -5)
zrsql=>"
fi
got=$(screen)
if [ "$got" != "$expected" ]; then
  printf 'FAILED: the screen differs\nexpected:\n%s\ngot:\n%s\n' "$expected" "$got"
  exit 1
fi

# Ctrl-D ends the session.
tm send-keys C-d
i=0
while tm has-session 2>/dev/null && [ $i -lt 50 ]; do sleep 0.1; i=$((i + 1)); done
if tm has-session 2>/dev/null; then echo "FAILED: zrsql did not end"; exit 1; fi
echo "ok: interactive zrsql (history: $history)"
