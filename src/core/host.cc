// host.cc - the standard descriptors and SIGPIPE: what the library owes the
// process it runs in.
#include "core/host.h"

#if !defined(_WIN32)
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <time.h>
#include <unistd.h>

namespace {

sigset_t pipe_signal() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  return set;
}

int pipe_pending() {
  sigset_t pending;
  sigemptyset(&pending);
  return sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
}

}  // namespace

void zr_keep_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor: fd itself, since those below it are open.
    int opened = open("/dev/null", O_RDWR);
    if (opened < 0) return;
    if (opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
}

void zr_quiet_pipe_begin(zr_quiet_pipe* quiet) {
  const sigset_t set = pipe_signal();
  quiet->was_pending = pipe_pending();
  quiet->blocked = pthread_sigmask(SIG_BLOCK, &set, &quiet->saved_mask) == 0;
}

void zr_quiet_pipe_end(zr_quiet_pipe* quiet) {
  if (!quiet->blocked) return;
  const sigset_t set = pipe_signal();
  if (!quiet->was_pending && pipe_pending()) {
    const timespec none = {0, 0};
    while (sigtimedwait(&set, nullptr, &none) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &quiet->saved_mask, nullptr);
}

#else

void zr_keep_standard_descriptors() {}
void zr_quiet_pipe_begin(zr_quiet_pipe*) {}
void zr_quiet_pipe_end(zr_quiet_pipe*) {}

#endif
