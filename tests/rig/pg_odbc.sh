#!/bin/sh
# pg_odbc.sh DIR USER PASSWORD DATABASE - connects through the driver manager
# and psqlODBC to the private server: by the DSN zrpg with UID/PWD, by a
# DSN-less string, and is refused with a wrong password.
set -u
dir=$1 user=$2 password=$3 database=$4
status=0

# query CONNECTION-ARGS... : runs "select current_user" through isql.
query() {
  echo "select current_user, current_database()" | isql -b -v "$@" 2>&1
}

out=$(query zrpg "$user" "$password")
case $out in
  *"$user"*"$database"*) echo "ok: DSN zrpg with UID/PWD" ;;
  *) echo "FAILED: DSN zrpg: $out"; status=1 ;;
esac

dsnless="DRIVER=PostgreSQL;Servername=$dir;Port=5432;Database=$database;UID=$user;PWD=$password"
out=$(query -k "$dsnless")
case $out in
  *"$user"*"$database"*) echo "ok: DSN-less" ;;
  *) echo "FAILED: DSN-less: $out"; status=1 ;;
esac

out=$(query zrpg "$user" "not-$password")
case $out in
  *"password authentication failed"*) echo "ok: a wrong password is refused" ;;
  *) echo "FAILED: wrong password: $out"; status=1 ;;
esac
exit $status
