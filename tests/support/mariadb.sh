#!/bin/sh
# mariadb.sh - the private MariaDB server of the test suite.
#
#   mariadb.sh start DIR USER PASSWORD DATABASE [SQL-FILE]
#   mariadb.sh stop DIR
#
# start makes a fresh server in DIR/data (whatever DIR held before, a server
# left running by a crashed run included, is stopped and removed first),
# listening on no network address, only on the Unix socket DIR/mysqld.sock;
# while another test run holds the server in DIR, start only shares it
# (lease.sh).
# The account USER@localhost logs in with PASSWORD, has every privilege on
# DATABASE and may make accounts of its own (for tests of their limits); the statements of SQL-FILE, when given, are run there as
# USER.  No option file is read (--no-defaults), so a system server,
# its /etc/mysql configuration and its socket take no part.  Run as root,
# the server runs as the user mysql, so DIR must be a directory that mysql
# can reach (under /tmp, not under /root).
# stop gives this run's share back; the last run's stop stops the server and
# removes DIR.
set -eu
. "$(dirname "$0")/lease.sh"

usage() {
  echo "usage: mariadb.sh start DIR USER PASSWORD DATABASE [SQL-FILE] |" \
       "mariadb.sh stop DIR" >&2
  exit 2
}

find_tool() {  # the first of the names on PATH or in /usr/sbin
  for name in "$@"; do
    for path in $(command -v "$name" 2>/dev/null) "/usr/sbin/$name" \
                "/usr/bin/$name"; do
      if [ -x "$path" ]; then echo "$path"; return 0; fi
    done
  done
  return 1
}

server=$(find_tool mariadbd mysqld) &&
  install_db=$(find_tool mariadb-install-db mysql_install_db) &&
  client=$(find_tool mariadb mysql) || {
  echo "mariadb.sh: no MariaDB server binaries (Debian: mariadb-server)" >&2
  exit 1
}

# Run as root, the server runs as mysql.
if [ "$(id -u)" = 0 ]; then
  server_user=mysql
  as_server() { runuser -u mysql -- "$@"; }
else
  server_user=$(id -un)
  as_server() { "$@"; }
fi
# The server's user may not be able to read the caller's directory.
caller_dir=$(pwd)
cd /

# The process id in DIR/mysqld.pid, when that process is a server of DIR.
server_pid() {
  dir=$1
  pid=$(head -n 1 "$dir/mysqld.pid" 2>/dev/null || true)
  case $pid in '' | *[!0-9]*) return 1 ;; esac
  tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null |
    grep -qF -- "--datadir=$dir/data " || return 1
  echo "$pid"
}

stop_server() {
  dir=$1
  pid=$(server_pid "$dir") || return 0
  kill -TERM "$pid" 2>/dev/null || return 0
  # A clean shutdown of a test server takes a second or two.
  i=0
  while [ $i -lt 300 ] && kill -0 "$pid" 2>/dev/null; do
    sleep 0.1
    i=$((i + 1))
  done
  kill -0 "$pid" 2>/dev/null || return 0
  kill -KILL "$pid" 2>/dev/null || true
  i=0
  while [ $i -lt 50 ] && kill -0 "$pid" 2>/dev/null; do
    sleep 0.1
    i=$((i + 1))
  done
}

# SQL text quoting: every ' doubled, every \ doubled.
quoted() {
  printf '%s' "$1" | sed -e 's/\\/\\\\/g' -e "s/'/''/g"
}

start() {
  dir=$1 user=$2 password=$3 database=$4 sql_file=${5:-}
  case $sql_file in '' | /*) ;; *) sql_file=$caller_dir/$sql_file ;; esac
  case $dir in /*) ;; *) echo "mariadb.sh: DIR must be absolute" >&2; exit 2 ;; esac
  case $database in *[!A-Za-z0-9_]* | '')
    echo "mariadb.sh: DATABASE must be a plain name" >&2; exit 2 ;; esac

  lease_lock "$dir"
  if [ "$(leases_held "$dir")" -gt 0 ] && server_pid "$dir" >/dev/null; then
    lease_take "$dir"
    echo "mariadb.sh: server on $dir/mysqld.sock shared with another run"
    return
  fi
  stop_server "$dir"
  rm -rf "$dir"
  # Temporary tables in DIR/tmp, not /tmp: two servers set up at once (two
  # build trees, or a crashed run's leftovers) never meet in one directory.
  mkdir -p "$dir/tmp"
  chmod 700 "$dir" "$dir/tmp"
  if [ "$server_user" = mysql ]; then chown mysql:mysql "$dir" "$dir/tmp"; fi

  as_server "$install_db" --no-defaults --datadir="$dir/data" \
    --tmpdir="$dir/tmp" \
    --user="$server_user" --auth-root-authentication-method=socket \
    --skip-test-db --skip-name-resolve >"$dir/install.log" 2>&1 || {
    cat "$dir/install.log" >&2
    exit 1
  }

  # The account and the database, made by the server itself as it starts.
  (
    umask 077
    cat >"$dir/init.sql" <<SQL
CREATE USER IF NOT EXISTS '$(quoted "$user")'@'localhost'
  IDENTIFIED BY '$(quoted "$password")';
CREATE DATABASE IF NOT EXISTS \`$database\` CHARACTER SET utf8mb4;
GRANT ALL ON \`$database\`.* TO '$(quoted "$user")'@'localhost';
GRANT CREATE USER ON *.* TO '$(quoted "$user")'@'localhost';
SQL
  )
  if [ "$server_user" = mysql ]; then chown mysql:mysql "$dir/init.sql"; fi

  # Only the socket in DIR; a server for tests, so no durability.  Started
  # by root, the server takes the user mysql itself.  It keeps none of this
  # script's descriptors, so that whoever reads the script's output sees its
  # end when the script ends.
  (
    exec </dev/null >/dev/null 2>&1 9>&-
    exec "$server" --no-defaults --datadir="$dir/data" --tmpdir="$dir/tmp" \
      --socket="$dir/mysqld.sock" --pid-file="$dir/mysqld.pid" \
      --log-error="$dir/server.log" --skip-networking --skip-name-resolve \
      --init-file="$dir/init.sql" --character-set-server=utf8mb4 \
      --collation-server=utf8mb4_general_ci --innodb-buffer-pool-size=32M \
      --innodb-log-file-size=16M --innodb-flush-log-at-trx-commit=0 \
      --innodb-doublewrite=0 --skip-log-bin --max-connections=300 \
      --performance-schema=0 --user="$server_user"
  ) &

  # Ready when the test account gets in.
  i=0
  until MYSQL_PWD=$password "$client" --no-defaults \
      --socket="$dir/mysqld.sock" -u "$user" -D "$database" -N -B \
      -e 'SELECT 1' >/dev/null 2>&1; do
    i=$((i + 1))
    if [ $i -ge 600 ] || ! kill -0 $! 2>/dev/null; then
      echo "mariadb.sh: the server did not come up" >&2
      cat "$dir/server.log" >&2 || true
      stop_server "$dir"
      exit 1
    fi
    sleep 0.1
  done
  rm -f "$dir/init.sql"
  if [ -n "$sql_file" ]; then
    MYSQL_PWD=$password "$client" --no-defaults --socket="$dir/mysqld.sock" \
      -u "$user" -D "$database" <"$sql_file" || {
      echo "mariadb.sh: $sql_file failed" >&2
      stop_server "$dir"
      exit 1
    }
  fi
  lease_take "$dir"
  echo "mariadb.sh: server ready on $dir/mysqld.sock"
}

stop() {
  dir=$1
  lease_lock "$dir"
  lease_drop "$dir"
  if [ "$(leases_held "$dir")" -gt 0 ]; then
    echo "mariadb.sh: server on $dir left to the other run that holds it"
    return
  fi
  stop_server "$dir"
  rm -rf "$dir"
  lease_unlock "$dir"
  echo "mariadb.sh: server on $dir stopped"
}

[ $# -ge 1 ] || usage
command=$1
shift
case $command in
  start) [ $# -eq 4 ] || [ $# -eq 5 ] || usage; start "$@" ;;
  stop) [ $# -eq 1 ] || usage; stop "$@" ;;
  *) usage ;;
esac
