#!/bin/sh
# Makes the database of the test DSN zrlite afresh: sqlite_setup.sh DB SQLFILE
# The new database is made beside DB and renamed over it, so that a second
# test run on the same tree, whose tests may be reading DB, sees either the
# old file or the new one, each whole.
set -e
new=$1.new.$$
trap 'rm -f "$new"' EXIT
sqlite3 "$new" < "$2"
mv -f "$new" "$1"
