#!/bin/sh
# Makes the database of the test DSN zrlite afresh: sqlite_setup.sh DB SQLFILE
set -e
rm -f "$1"
sqlite3 "$1" < "$2"
