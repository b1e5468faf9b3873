// host.h - living inside the host process: the standard descriptors kept
// out of reach of the files and sockets that drivers open, and trace lines
// written without ever raising SIGPIPE.
#ifndef ZORVEL_CORE_HOST_H
#define ZORVEL_CORE_HOST_H

#if !defined(_WIN32)
#include <signal.h>
#endif

// Opens /dev/null on each of the descriptors 0, 1 and 2 that is closed, so
// that no socket or file opened later lands there and receives the trace.
void zr_keep_standard_descriptors();

// Around the writing of one trace or diagnostic line: SIGPIPE is blocked,
// and one that the write raised (its reader gone) is consumed before the
// caller's signal mask comes back.  A SIGPIPE that was pending before stays
// pending.  Nothing to do on Windows, which has no SIGPIPE.
struct zr_quiet_pipe {
#if !defined(_WIN32)
  sigset_t saved_mask;
  int was_pending;
  int blocked;
#endif
};
void zr_quiet_pipe_begin(zr_quiet_pipe* quiet);
void zr_quiet_pipe_end(zr_quiet_pipe* quiet);

#endif  // ZORVEL_CORE_HOST_H
