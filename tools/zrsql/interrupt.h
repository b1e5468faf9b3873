/*
 * interrupt.h - Ctrl-C.  zrsql installs no signal handler: SIGINT is
 * blocked in every thread, and a watcher thread takes it with sigwait (on
 * Windows the console's own handler thread does), counts it, and wakes a
 * prompt, ends zrsql, or says what zrsql is waiting for; the run takes the
 * count at its own steps.  A SIGINT ignored when zrsql starts stays so.
 */
#ifndef ZRSQL_INTERRUPT_H
#define ZRSQL_INTERRUPT_H

enum interrupt_mode {
  /* zrsql's own work, or a library call: Ctrl-C is taken at the next step
   * of the run; a second one before that ends zrsql at once. */
  INTERRUPT_WORK,
  /* a line or a password read at a terminal: Ctrl-C wakes the reader. */
  INTERRUPT_PROMPT,
  /* waiting for statements in a run that is not interactive: Ctrl-C ends
   * zrsql at once. */
  INTERRUPT_INPUT
};

/* Before the library starts any thread: blocks SIGINT and starts the
 * watcher. */
void interrupt_start(void);

/* What zrsql does now; waiting_for (a static text, or NULL) names what a
 * library call waits for, said on standard error when a Ctrl-C is not taken
 * soon: "zrsql: waiting for <waiting_for> (Ctrl-C again ends zrsql)". */
void interrupt_mode(int mode, const char* waiting_for);

/* 1 when Ctrl-C came since the last call, else 0. */
int interrupt_take(void);

/* A descriptor that is readable once Ctrl-C came at a prompt, for poll
 * beside the terminal; -1 where there is none. */
int interrupt_fd(void);

/* For a reader that found interrupt_fd readable: clears it, and is 1 when
 * a Ctrl-C came, as interrupt_take. */
int interrupt_woken(void);

/* Ends zrsql as an unhandled Ctrl-C does: killed by SIGINT (status 130 in
 * the shell). */
void interrupt_end(void);

#endif /* ZRSQL_INTERRUPT_H */
