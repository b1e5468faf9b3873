// host.cc - the standard descriptors, and the write of every line the
// library prints: what the library owes the process it runs in.
//
// Which file is the host's standard error: the one on descriptor 2 at the
// start-up, or one the host put there since (it closed or redirected the
// descriptor).  The library keeps no descriptor of its own (a copy would keep
// a pipe open after the host closed its end, and a parent waiting for the
// end of it would wait for ever): once per call it looks at what descriptor
// 2 holds now, one fstat(2), and a changed file must look like a stream the
// host opened for output.  The same holds for standard output and
// descriptor 1.
#include "core/host.h"

#include <stdio.h>

#include "core/state.h"
#include "core/threads.h"

#if !defined(_WIN32)
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>
#else
#include <io.h>
#endif

namespace {

// How the current call writes to a stream.
enum {
  UNDECIDED = 0,  // its first line decides
  SKIP,           // not at all: closed, not the host's, or a write failed
  PLAIN,          // write(2) alone: no SIGPIPE can come of it
  GUARDED,        // a pipe: SIGPIPE blocked around each line
  CONSUMED,       // a pipe, SIGPIPE blocked by the host: ours is consumed
  SOCKET,         // sendmsg(2) with MSG_NOSIGNAL
};

// What the call decided, by descriptor: each thread's call its own, in the
// thread's call_state.
struct call_streams {
  signed char* how;
};
call_streams current_call() { return {zr_call.stream_how}; }

#if !defined(_WIN32)

// The file the host gave the library as the stream, by descriptor.
struct given_file {
  int taken;
  dev_t device;
  ino_t inode;
};
given_file given[3];

void take(int fd, const struct stat& st) {
  given[fd].taken = 1;
  given[fd].device = st.st_dev;
  given[fd].inode = st.st_ino;
}

// A file a host opens for output: a terminal or other character device, or
// a pipe or regular file opened for writing only.  Not a socket, and not a
// file that is read as well: a driver's connection or database.
int host_output(int fd, const struct stat& st) {
  if (S_ISCHR(st.st_mode)) return 1;
  if (!S_ISFIFO(st.st_mode) && !S_ISREG(st.st_mode)) return 0;
  int flags = fcntl(fd, F_GETFL);
  return flags != -1 && (flags & O_ACCMODE) == O_WRONLY;
}

sigset_t pipe_signal() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  return set;
}

// For a pipe: whether SIGPIPE needs keeping off, by what the host does
// with it.
int pipe_guard() {
  struct sigaction action;
  if (sigaction(SIGPIPE, nullptr, &action) == 0 && action.sa_handler == SIG_IGN)
    return PLAIN;
  sigset_t mask;
  if (pthread_sigmask(SIG_BLOCK, nullptr, &mask) != 0) return GUARDED;
  if (sigismember(&mask, SIGPIPE) != 1) return GUARDED;
  // Blocked by the host: one already pending is the host's and stays, and
  // one the library's write raises merges with it.
  sigset_t pending;
  sigemptyset(&pending);
  if (sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1)
    return PLAIN;
  return CONSUMED;
}

// fstat(2) of the descriptor.  glibc's fstat goes through fstatat with an
// empty path, which the kernel looks up as a name; the plain system call,
// where the kernel's record is glibc's, costs less.
int describe(int fd, struct stat* st) {
#if defined(__linux__) && defined(__x86_64__) && defined(SYS_fstat)
  return static_cast<int>(syscall(SYS_fstat, fd, st));
#else
  return fstat(fd, st);
#endif
}

int decide(int fd) {
  struct stat st;
  if (describe(fd, &st) != 0) return SKIP;
  // The files the host gave are the process's: threads compare and take
  // them one at a time.
  zr_lock_streams();
  given_file& file = given[fd];
  if (file.taken && (st.st_dev != file.device || st.st_ino != file.inode)) {
    if (!host_output(fd, st)) {
      zr_unlock_streams();
      return SKIP;
    }
    take(fd, st);
  }
  zr_unlock_streams();
  if (S_ISSOCK(st.st_mode)) return SOCKET;
  if (!S_ISFIFO(st.st_mode)) return PLAIN;
  return pipe_guard();
}

// The SIGPIPE that a write to a pipe without a reader raised, pending now.
void consume_pipe_signal() {
  const sigset_t set = pipe_signal();
  const timespec none = {0, 0};
  while (sigtimedwait(&set, nullptr, &none) < 0 && errno == EINTR) {
  }
}

// Writes every piece, going on after a partial write; 0 when all of it was
// written, else the errno of the failed write.
int write_all(int fd, zr_piece* pieces, int count, int socket) {
  while (count > 0) {
    ssize_t n;
    if (socket) {
      struct msghdr message = {};
      message.msg_iov = pieces;
      message.msg_iovlen = static_cast<size_t>(count);
      n = sendmsg(fd, &message, MSG_NOSIGNAL);
    } else if (count == 1) {
      n = write(fd, pieces->iov_base, pieces->iov_len);  // cheaper than writev
    } else {
      n = writev(fd, pieces, count);
    }
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    size_t written = static_cast<size_t>(n);
    while (count > 0 && written >= pieces->iov_len) {
      written -= pieces->iov_len;
      ++pieces;
      --count;
    }
    if (count > 0) {
      pieces->iov_base = static_cast<char*>(pieces->iov_base) + written;
      pieces->iov_len -= written;
    }
  }
  return 0;
}

#endif

}  // namespace

void zr_streams_afresh() {
  call_streams call = current_call();
  call.how[ZR_STDOUT] = UNDECIDED;
  call.how[ZR_STDERR] = UNDECIDED;
}

#if !defined(_WIN32)

void zr_keep_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor: fd itself, since those below it are open.
    int opened = open("/dev/null", O_RDWR);
    if (opened < 0) break;
    if (opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
  zr_lock_streams();
  for (int fd = ZR_STDOUT; fd <= ZR_STDERR; ++fd) {
    struct stat st;
    if (fstat(fd, &st) == 0)
      take(fd, st);
    else
      given[fd].taken = 0;
  }
  zr_unlock_streams();
  zr_streams_afresh();
}

void zr_write_line(int stream, zr_piece* pieces, int count) {
  call_streams call = current_call();
  int how = call.how[stream];
  const int first = how == UNDECIDED;
  if (first) how = call.how[stream] = decide(stream);
  if (how == SKIP) return;
  // The host's own output still in its stdio buffer goes first, so that
  // its lines and the library's keep their order.  stdio writes a socket
  // with write(2) too, which a reader that has gone answers with SIGPIPE.
  const int flush_guard = !first ? PLAIN : how == SOCKET ? pipe_guard() : how;
  sigset_t saved;
  const sigset_t set = pipe_signal();
  const int guarded = (how == GUARDED || flush_guard == GUARDED) &&
                      pthread_sigmask(SIG_BLOCK, &set, &saved) == 0;
  if (first) {
    fflush(stream == ZR_STDOUT ? stdout : stderr);
    if (guarded || flush_guard == CONSUMED) consume_pipe_signal();
  }
  const int failed = write_all(stream, pieces, count, how == SOCKET);
  if (failed == EPIPE && (guarded || how == CONSUMED)) consume_pipe_signal();
  if (guarded) pthread_sigmask(SIG_SETMASK, &saved, nullptr);
  if (failed != 0) call.how[stream] = SKIP;
}

#else

void zr_keep_standard_descriptors() { zr_streams_afresh(); }

void zr_write_line(int stream, zr_piece* pieces, int count) {
  call_streams call = current_call();
  if (call.how[stream] == UNDECIDED) {
    fflush(stream == ZR_STDOUT ? stdout : stderr);
    call.how[stream] = PLAIN;
  }
  if (call.how[stream] == SKIP) return;
  for (int i = 0; i < count; ++i) {
    const char* at = static_cast<const char*>(pieces[i].iov_base);
    size_t left = pieces[i].iov_len;
    while (left > 0) {
      int n = _write(stream, at, static_cast<unsigned>(left));
      if (n <= 0) {
        call.how[stream] = SKIP;
        return;
      }
      at += n;
      left -= static_cast<size_t>(n);
    }
  }
}

#endif
