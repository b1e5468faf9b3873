# lease.sh - the test runs that share a private server, for pg.sh and
# mariadb.sh (sourced).  Two ctest runs on one build tree share its servers:
# each run's start takes a lease in DIR/leases and its stop gives it back,
# and only the stop of the last run that holds a lease stops the server.
#
# A lease is named after its holder, the process that the run lives as long
# as: ZR_SERVER_HOLDER when set, else the script's parent (ctest, which runs
# the fixture's script itself).  The name holds the process's id and its
# start time, so a lease whose run has died (or whose id has been reused) is
# seen to be dead and dropped.  Every change is made under the lock DIR.lock
# (flock, on descriptor 9, which no server may inherit).

# The start time of process $1 in clock ticks ("" when there is none).
process_start() {
  sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -d' ' -f20
}

lease_name() {
  holder=${ZR_SERVER_HOLDER:-$PPID}
  echo "$holder.$(process_start "$holder")"
}

# Waits for the lock of DIR.  The stop that removes the server removes the
# lock file too (lease_unlock), so a lock taken on a file that is no longer
# DIR.lock is taken again on the new one.
lease_lock() {
  while :; do
    exec 9>"$1.lock"
    flock 9
    [ "$(stat -L -c %i /dev/fd/9)" = "$(stat -c %i "$1.lock" 2>/dev/null)" ] &&
      return
  done
}

# Removes the lock file of DIR, whose server is gone (the lock still held).
lease_unlock() {
  rm -f "$1.lock"
}

lease_take() {
  mkdir -p "$1/leases"
  : >"$1/leases/$(lease_name)"
}

lease_drop() {
  rm -f "$1/leases/$(lease_name)"
}

# The leases of DIR whose holders live, counted; the dead ones are removed.
leases_held() {
  held=0
  for lease in "$1"/leases/*; do
    [ -e "$lease" ] || continue
    name=${lease##*/}
    start=$(process_start "${name%%.*}")
    # A holder without a start time is gone (and a lease taken by one that
    # was already gone carries none): such a lease is dead too.
    if [ -n "$start" ] && [ "$start" = "${name#*.}" ]; then
      held=$((held + 1))
    else
      rm -f "$lease"
    fi
  done
  echo "$held"
}
