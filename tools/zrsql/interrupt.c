/*
 * interrupt.c - the watcher of Ctrl-C.  It never calls the library, and it
 * shares only three words with the run, read and written atomically: the
 * mode, what a library call waits for, and the count of Ctrl-C not yet
 * taken.
 */
#define _POSIX_C_SOURCE 200809L

#include "interrupt.h"

#include <stddef.h>

static int mode;                /* enum interrupt_mode */
static const char* waiting_for; /* a static text, or NULL */
static int pending;             /* Ctrl-C not yet taken */
static int wake[2] = {-1, -1};  /* readable after Ctrl-C at a prompt */

#define LOAD(x) __atomic_load_n(&(x), __ATOMIC_SEQ_CST)
#define STORE(x, v) __atomic_store_n(&(x), (v), __ATOMIC_SEQ_CST)

void interrupt_mode(int new_mode, const char* what) {
  STORE(waiting_for, what);
  STORE(mode, new_mode);
}

int interrupt_fd(void) { return wake[0]; }

#ifdef _WIN32
#include <windows.h>

/* The console runs this in a thread of its own.  FALSE hands Ctrl-C on to
 * the default handler, which ends the process. */
static BOOL WINAPI on_control(DWORD event) {
  int count;
  int i;
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  count = __atomic_add_fetch(&pending, 1, __ATOMIC_SEQ_CST);
  if (LOAD(mode) == INTERRUPT_PROMPT) return TRUE;
  if (LOAD(mode) == INTERRUPT_INPUT || count > 1) return FALSE;
  for (i = 0; i < 25 && LOAD(pending) > 0; i++) Sleep(10);
  if (LOAD(pending) > 0 && LOAD(waiting_for) != NULL) {
    static char line[160];
    DWORD written;
    const char* what = LOAD(waiting_for);
    lstrcpynA(line, "zrsql: waiting for ", sizeof line);
    lstrcatA(line, what);
    lstrcatA(line, " (Ctrl-C again ends zrsql)\r\n");
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), line, (DWORD)lstrlenA(line),
              &written, NULL);
  }
  return TRUE;
}

void interrupt_start(void) { SetConsoleCtrlHandler(on_control, TRUE); }

int interrupt_take(void) {
  if (LOAD(pending) == 0) return 0;
  return __atomic_exchange_n(&pending, 0, __ATOMIC_SEQ_CST) > 0;
}

int interrupt_woken(void) { return interrupt_take(); }

void interrupt_end(void) {
  ExitProcess(0xC000013AU); /* STATUS_CONTROL_C_EXIT */
}

#else
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static void sigint_set(sigset_t* set) {
  sigemptyset(set);
  sigaddset(set, SIGINT);
}

void interrupt_end(void) {
  struct sigaction action;
  sigset_t set;
  memset(&action, 0, sizeof action);
  action.sa_handler = SIG_DFL;
  sigaction(SIGINT, &action, NULL);
  sigint_set(&set);
  pthread_sigmask(SIG_UNBLOCK, &set, NULL);
  raise(SIGINT);
  _exit(130);
}

static void say_waiting(const char* what) {
  static const char head[] = "zrsql: waiting for ";
  static const char tail[] = " (Ctrl-C again ends zrsql)\n";
  ssize_t ignored;
  ignored = write(2, head, sizeof head - 1);
  ignored = write(2, what, strlen(what));
  ignored = write(2, tail, sizeof tail - 1);
  (void)ignored;
}

/* One Ctrl-C; later ones that come while the run has not taken it are
 * waited for here too, so that the second ends zrsql at once. */
static void on_interrupt(const sigset_t* set) {
  int count = __atomic_add_fetch(&pending, 1, __ATOMIC_SEQ_CST);
  int current = LOAD(mode);
  struct timespec step = {0, 10 * 1000 * 1000};
  int i;
  if (current == INTERRUPT_PROMPT) {
    char byte = 0;
    ssize_t ignored = write(wake[1], &byte, 1);
    (void)ignored;
    return;
  }
  if (current == INTERRUPT_INPUT || count > 1) interrupt_end();
  /* The run takes it within a row or two, unless a call blocks it: then
   * say what for, after a quarter of a second. */
  for (i = 0; i < 25; i++) {
    if (sigtimedwait(set, NULL, &step) == SIGINT) {
      if (LOAD(pending) > 0) interrupt_end();
      on_interrupt(set);
      return;
    }
    if (LOAD(pending) == 0) return;
  }
  if (LOAD(waiting_for) != NULL) say_waiting(LOAD(waiting_for));
}

static void* watch(void* unused) {
  sigset_t set;
  (void)unused;
  sigint_set(&set);
  for (;;) {
    int signal_number = 0;
    if (sigwait(&set, &signal_number) == 0 && signal_number == SIGINT) {
      on_interrupt(&set);
    }
  }
  return NULL;
}

void interrupt_start(void) {
  struct sigaction old;
  sigset_t set;
  pthread_t watcher;
  int i;
  if (sigaction(SIGINT, NULL, &old) == 0 && old.sa_handler == SIG_IGN) return;
  if (pipe(wake) != 0) {
    wake[0] = wake[1] = -1;
    return;
  }
  for (i = 0; i < 2; i++) {
    fcntl(wake[i], F_SETFD, FD_CLOEXEC);
    fcntl(wake[i], F_SETFL, O_NONBLOCK);
  }
  sigint_set(&set);
  pthread_sigmask(SIG_BLOCK, &set, NULL);
  if (pthread_create(&watcher, NULL, watch, NULL) != 0) {
    pthread_sigmask(SIG_UNBLOCK, &set, NULL);
    return;
  }
  pthread_detach(watcher);
}

static void drain(void) {
  char bytes[16];
  if (wake[0] >= 0) {
    while (read(wake[0], bytes, sizeof bytes) > 0) continue;
  }
}

int interrupt_take(void) {
  if (LOAD(pending) == 0) return 0; /* the common case, once a row */
  drain();
  return __atomic_exchange_n(&pending, 0, __ATOMIC_SEQ_CST) > 0;
}

int interrupt_woken(void) {
  drain();
  return __atomic_exchange_n(&pending, 0, __ATOMIC_SEQ_CST) > 0;
}
#endif
