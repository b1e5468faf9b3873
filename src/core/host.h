// host.h - living inside the host process: the standard descriptors kept
// out of reach of the files and sockets that drivers open, and the one way
// the library writes to standard output and standard error.
#ifndef ZORVEL_CORE_HOST_H
#define ZORVEL_CORE_HOST_H

#include <stddef.h>

#if !defined(_WIN32)
#include <sys/uio.h>
typedef struct iovec zr_piece;
#else
struct zr_piece {
  void* iov_base;
  size_t iov_len;
};
#endif

// The two streams, by their descriptors.
enum { ZR_STDOUT = 1, ZR_STDERR = 2 };

// The start-up: opens /dev/null on each of the descriptors 0, 1 and 2 that
// is closed, so that no socket or file opened later lands there, and takes
// the files then open on 1 and 2 as the standard output and error that the
// host gave the library.
void zr_keep_standard_descriptors();

// A new call of the library: each stream is looked at afresh by the first
// line that the call writes to it.
void zr_streams_afresh();

// Writes the pieces of one line to stream, whole, by one writev(2) (or
// sendmsg(2)).  Once per call and stream, the first line decides where the
// call's lines go: nowhere when the descriptor is closed, or when it no
// longer refers to the file the host gave the library and the file now
// there is not one a host opens for output (a terminal or other character
// device, or a pipe or regular file opened for writing only): a socket or a
// file opened for reading too is what a driver opens for its connection or
// its database, and never receives a line.  The host's own stdio buffer of
// the stream is flushed first, so that the host's text and the library's
// lines keep their order.  SIGPIPE is kept off only where a write can raise
// it (a pipe; a socket is written with MSG_NOSIGNAL) and only when the host
// neither ignores nor blocks it; one that the library's write raised is
// consumed.  After a failed write the call writes no more to the stream.
void zr_write_line(int stream, zr_piece* pieces, int count);

#endif  // ZORVEL_CORE_HOST_H
