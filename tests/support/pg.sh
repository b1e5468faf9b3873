#!/bin/sh
# pg.sh - the private PostgreSQL server of the test suite.
#
#   pg.sh start DIR USER PASSWORD DATABASE
#   pg.sh stop DIR
#
# start makes a fresh cluster in DIR/data (whatever DIR held before, a server
# left running by a crashed run included, is stopped and removed first),
# listening on no network address, only on the Unix socket DIR/.s.PGSQL.5432;
# with ZR_PG_TCP_PORT set, on that port of 127.0.0.1 as well (the socket then
# takes the port's number), for a client that connects over TCP;
# while another test run holds the server in DIR, start only shares it
# (lease.sh).
# The role USER logs in with PASSWORD (scram-sha-256) and owns DATABASE; only
# the cluster's superuser gets in without a password, for the set-up.  Run as
# root, the server runs as the user postgres, so DIR must be a directory that
# postgres can reach (under /tmp, not under /root).
# stop gives this run's share back; the last run's stop stops the server and
# removes DIR.
set -eu
. "$(dirname "$0")/lease.sh"

PORT=${ZR_PG_TCP_PORT:-5432}
listen=
[ -n "${ZR_PG_TCP_PORT:-}" ] && listen=127.0.0.1

usage() {
  echo "usage: pg.sh start DIR USER PASSWORD DATABASE | pg.sh stop DIR" >&2
  exit 2
}

# The server binaries: PG_BINDIR, else the newest installed major version.
bindir=${PG_BINDIR:-}
if [ -z "$bindir" ]; then
  for candidate in /usr/lib/postgresql/15/bin $(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -t/ -k4 -n -r); do
    if [ -x "$candidate/initdb" ]; then bindir=$candidate; break; fi
  done
fi
[ -n "$bindir" ] && [ -x "$bindir/pg_ctl" ] || {
  echo "pg.sh: no PostgreSQL server binaries (Debian: postgresql)" >&2
  exit 1
}

# Run as root, everything of the server's runs as postgres.
if [ "$(id -u)" = 0 ]; then
  server_user=postgres
  as_server() { runuser -u postgres -- "$@"; }
else
  server_user=$(id -un)
  as_server() { "$@"; }
fi
# The server's user may not be able to read the caller's directory.
cd /

stop_server() {
  dir=$1
  [ -f "$dir/data/postmaster.pid" ] || return 0
  as_server "$bindir/pg_ctl" -D "$dir/data" -m fast -w -t 30 stop \
    >/dev/null 2>&1 && return 0
  as_server "$bindir/pg_ctl" -D "$dir/data" -m immediate -w -t 10 stop \
    >/dev/null 2>&1 && return 0
  # Last resort: the postmaster this script started, by the id it wrote.
  pid=$(head -n 1 "$dir/data/postmaster.pid" 2>/dev/null || true)
  case $pid in
    '' | *[!0-9]*) ;;
    *) kill -9 "$pid" 2>/dev/null || true ;;
  esac
}

# Whether the server of DIR answers.
server_running() {
  [ -f "$1/data/postmaster.pid" ] &&
    as_server "$bindir/pg_ctl" -D "$1/data" status >/dev/null 2>&1
}

start() {
  dir=$1 user=$2 password=$3 database=$4
  case $dir in /*) ;; *) echo "pg.sh: DIR must be absolute" >&2; exit 2 ;; esac

  lease_lock "$dir"
  if [ "$(leases_held "$dir")" -gt 0 ] && server_running "$dir"; then
    lease_take "$dir"
    echo "pg.sh: server on $dir/.s.PGSQL.$PORT shared with another run"
    return
  fi
  stop_server "$dir"
  rm -rf "$dir"
  mkdir -p "$dir"
  chmod 700 "$dir"
  if [ "$server_user" = postgres ]; then chown postgres:postgres "$dir"; fi

  as_server "$bindir/initdb" -D "$dir/data" -U "$server_user" -A trust \
    -E UTF8 --locale=C --no-sync --no-instructions >"$dir/initdb.log" 2>&1 || {
    cat "$dir/initdb.log" >&2
    exit 1
  }

  # Only the socket in DIR; a server for tests, so no durability.
  cat >>"$dir/data/postgresql.conf" <<CONF
listen_addresses = '$listen'
unix_socket_directories = '$dir'
port = $PORT
password_encryption = scram-sha-256
fsync = off
synchronous_commit = off
full_page_writes = off
shared_buffers = 16MB
dynamic_shared_memory_type = mmap
max_connections = 100
CONF
  # The superuser without a password (set-up only); everyone else by password.
  cat >"$dir/data/pg_hba.conf" <<HBA
local all $server_user trust
local all all scram-sha-256
HBA
  [ -z "$listen" ] ||
    echo "host all all 127.0.0.1/32 scram-sha-256" >>"$dir/data/pg_hba.conf"

  as_server "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
    start >/dev/null 9>&- || {
    cat "$dir/server.log" >&2 || true
    exit 1
  }

  as_server "$bindir/psql" -X -q -h "$dir" -p "$PORT" -U "$server_user" \
    -d postgres -v ON_ERROR_STOP=1 -v user="$user" -v password="$password" \
    -v database="$database" <<SQL
CREATE ROLE :"user" LOGIN PASSWORD :'password';
CREATE DATABASE :"database" OWNER :"user";
SQL
  lease_take "$dir"
  echo "pg.sh: server ready on $dir/.s.PGSQL.$PORT"
}

stop() {
  dir=$1
  lease_lock "$dir"
  lease_drop "$dir"
  if [ "$(leases_held "$dir")" -gt 0 ]; then
    echo "pg.sh: server on $dir left to the other run that holds it"
    return
  fi
  stop_server "$dir"
  rm -rf "$dir"
  lease_unlock "$dir"
  echo "pg.sh: server on $dir stopped"
}

[ $# -ge 1 ] || usage
command=$1
shift
case $command in
  start) [ $# -eq 4 ] || usage; start "$@" ;;
  stop) [ $# -eq 1 ] || usage; stop "$@" ;;
  *) usage ;;
esac
