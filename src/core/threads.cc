// threads.cc - the library's locks, the wake-up of those waiting for
// zr_exit or a hand-out, and the barrier of zr_exit: POSIX threads and
// membarrier(2) on Linux, SRW locks and condition variables on Windows.
// All of them start in their static form, so no code runs at load.
#include "core/threads.h"

#if !defined(_WIN32)
#include <linux/membarrier.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace {

pthread_mutex_t library_lock = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t library_change = PTHREAD_COND_INITIALIZER;
pthread_mutex_t driver_tracing_lock = PTHREAD_MUTEX_INITIALIZER;
pthread_mutex_t streams_lock = PTHREAD_MUTEX_INITIALIZER;
pthread_mutex_t lines_lock = PTHREAD_MUTEX_INITIALIZER;
// Under the library lock: 0 until the first start-up, then 1 with the
// membarrier registered, 2 without it.
int barrier_kind = 0;

long membarrier(int command) { return syscall(__NR_membarrier, command, 0); }

}  // namespace

void zr_lock() { pthread_mutex_lock(&library_lock); }
void zr_unlock() { pthread_mutex_unlock(&library_lock); }
void zr_wait() { pthread_cond_wait(&library_change, &library_lock); }
void zr_wake_all() { pthread_cond_broadcast(&library_change); }
void zr_lock_driver_tracing() { pthread_mutex_lock(&driver_tracing_lock); }
void zr_unlock_driver_tracing() { pthread_mutex_unlock(&driver_tracing_lock); }
void zr_lock_streams() { pthread_mutex_lock(&streams_lock); }
void zr_unlock_streams() { pthread_mutex_unlock(&streams_lock); }
void zr_lock_lines() { pthread_mutex_lock(&lines_lock); }
void zr_unlock_lines() { pthread_mutex_unlock(&lines_lock); }

// The expedited private membarrier makes every running thread of the
// process pass a full memory barrier (a thread that is not running passed
// one when it was switched out).  It needs one registration per process;
// where the kernel or a seccomp filter refuses it, the calls fence
// themselves (PERIOD_FENCED).
int zr_prepare_barrier() {
  if (barrier_kind == 0)
    barrier_kind =
        membarrier(MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED) == 0 ? 1 : 2;
  return barrier_kind == 1 ? PERIOD_OPEN : PERIOD_FENCED;
}

void zr_barrier() {
  // In a fenced period the calls fence their marks; this side fences its
  // store of PERIOD_ENDING.  The global membarrier needs no registration:
  // should the expedited one fail after all, it does the same, only more
  // slowly.
  if (barrier_kind != 1 || (membarrier(MEMBARRIER_CMD_PRIVATE_EXPEDITED) != 0 &&
                            membarrier(MEMBARRIER_CMD_GLOBAL) != 0))
    zr_full_fence();
}

void zr_pause() {
  const timespec millisecond = {0, 1000000};
  nanosleep(&millisecond, nullptr);
}

#else

namespace {

SRWLOCK library_lock = SRWLOCK_INIT;
CONDITION_VARIABLE library_change = CONDITION_VARIABLE_INIT;
SRWLOCK driver_tracing_lock = SRWLOCK_INIT;
SRWLOCK streams_lock = SRWLOCK_INIT;
SRWLOCK lines_lock = SRWLOCK_INIT;

}  // namespace

void zr_lock() { AcquireSRWLockExclusive(&library_lock); }
void zr_unlock() { ReleaseSRWLockExclusive(&library_lock); }
void zr_wait() {
  SleepConditionVariableSRW(&library_change, &library_lock, INFINITE, 0);
}
void zr_wake_all() { WakeAllConditionVariable(&library_change); }
void zr_lock_driver_tracing() { AcquireSRWLockExclusive(&driver_tracing_lock); }
void zr_unlock_driver_tracing() {
  ReleaseSRWLockExclusive(&driver_tracing_lock);
}
void zr_lock_streams() { AcquireSRWLockExclusive(&streams_lock); }
void zr_unlock_streams() { ReleaseSRWLockExclusive(&streams_lock); }
void zr_lock_lines() { AcquireSRWLockExclusive(&lines_lock); }
void zr_unlock_lines() { ReleaseSRWLockExclusive(&lines_lock); }

// Windows: every call fences its mark, and so does zr_exit.
int zr_prepare_barrier() { return PERIOD_FENCED; }
void zr_barrier() { zr_full_fence(); }
void zr_pause() { Sleep(1); }

#endif
