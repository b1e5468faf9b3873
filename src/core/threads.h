// threads.h - what keeps the shared state safe from threads: the library
// lock and its wake-up, the lock of the driver manager's process-wide
// tracing, and the barrier with which zr_exit meets the calls that other
// threads are making.  No lock of the library is held while the driver
// manager works on a token.
#ifndef ZORVEL_CORE_THREADS_H
#define ZORVEL_CORE_THREADS_H

#include "core/state.h"

// The library lock: the start-up, the hand-out of tokens, the beginning and
// end of zr_exit and the registers.  Never held across a call of the driver
// manager.
void zr_lock();
void zr_unlock();
// With the library lock held: gives it up until zr_wake_all, then holds it
// again.  The waiter tests its condition again on waking.
void zr_wait();
// With the library lock held: wakes every zr_wait.
void zr_wake_all();

// The driver manager's own tracing is one setting of the process: the
// library's flag (driver_tracing) and the driver manager's switch change
// together under this lock, which nothing else takes.  It is held across
// SQLSetConnectAttr on the null connection handle, which reaches no driver
// and no server.
void zr_lock_driver_tracing();
void zr_unlock_driver_tracing();

// The files that the host gave the library as its standard output and
// error (core/host.cc), compared and taken by one thread at a time.  Taken
// inside the library lock, never around it.
void zr_lock_streams();
void zr_unlock_streams();

// The output of trace and diagnostic lines: held from the first write of a
// line to its last, so that a line written in several writes (longer than
// the line's buffer) never meets another thread's lines.  Taken by line.cc
// only, around the writes and nothing else; the streams' lock is taken
// inside it.
void zr_lock_lines();
void zr_unlock_lines();

// At the start-up, with the library lock held: readies the barrier of
// zr_exit and answers the period to open, PERIOD_OPEN, or PERIOD_FENCED
// where the process has no such barrier and every call fences its own mark
// (state.h).
int zr_prepare_barrier();
// zr_exit, once it has set PERIOD_ENDING: after this every thread either
// shows the mark of its running call or sees PERIOD_ENDING in its next
// preamble.
void zr_barrier();
// A short sleep while zr_exit waits for running calls.
void zr_pause();

#endif  // ZORVEL_CORE_THREADS_H
