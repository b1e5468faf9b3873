/*
 * interactive.h - the session at a terminal: a prompt that tells whether
 * a statement goes on, line editing, the history, the meta-commands.
 */
#ifndef ZRSQL_INTERACTIVE_H
#define ZRSQL_INTERACTIVE_H

#include "run.h"

/* Reads statements from the terminal until \q, quit, exit or the end of
 * input; a failed statement is reported and the session goes on.  Returns
 * OUTCOME_DONE, or OUTCOME_NO_OUTPUT. */
int run_interactive(struct run* r);

#endif /* ZRSQL_INTERACTIVE_H */
