/*
 * answer.h - one statement: sent, its answer printed, its failure
 * reported, Ctrl-C honoured after each row.
 */
#ifndef ZRSQL_ANSWER_H
#define ZRSQL_ANSWER_H

#include "options.h"
#include "report.h"

enum outcome {
  OUTCOME_DONE,
  OUTCOME_FAILED,      /* reported */
  OUTCOME_INTERRUPTED, /* Ctrl-C; reported, the rest of the result dropped */
  OUTCOME_QUIT,        /* \q */
  OUTCOME_NO_OUTPUT    /* standard output failed; reported */
};

/* Sends one statement, or catalogue command when listing, and prints its
 * answer. */
int answer(int token, const char* sql, const struct options* o,
           const struct place* at, int listing);

#endif /* ZRSQL_ANSWER_H */
