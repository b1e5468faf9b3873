/*
 * run.h - the run of zrsql once its options are read: the listings, the
 * connect, then the statements of each source in turn.
 */
#ifndef ZRSQL_RUN_H
#define ZRSQL_RUN_H

#include "options.h"
#include "split.h"

struct run {
  int token;
  const struct options* o;
  int failed; /* a statement failed */
};

/* The whole run: the exit status (or, after Ctrl-C in a run that is not
 * interactive, no return: zrsql ends as killed by SIGINT). */
int zrsql_run(struct options* o);

/* Runs the statement that the splitter holds, from source (NULL at the
 * prompt), and writes out its answer: an enum outcome. */
int run_statement(struct run* r, const struct splitter* s, const char* source);

/* The meta-commands of a line of its own (blanks around it allowed). */
enum { LINE_SQL, LINE_QUIT, LINE_HELP };
int line_command(const char* line, size_t length);

#endif /* ZRSQL_RUN_H */
